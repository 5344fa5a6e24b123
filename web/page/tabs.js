// The side panel's tabs (Play, Analyse, Review, Games, Settings): one
// panel shown at a time, the arrow keys move between tabs (the ARIA tabs
// pattern). addPanel() gives a new tab and its empty panel, for tools that
// come later (a library of games, puzzles).
const $ = (id) => document.getElementById(id);

export function showPanel(name) {
  const tab = $(`tab-${name}`);
  if (!tab) return;
  for (const t of document.querySelectorAll('.tabs [role="tab"]')) {
    const on = t === tab;
    t.setAttribute('aria-selected', String(on));
    t.tabIndex = on ? 0 : -1;
    $(t.getAttribute('aria-controls')).hidden = !on;
  }
  try { localStorage.setItem('tavik.panel', name); } catch { /* this visit only */ }
}

export function initTabs() {
  const list = document.querySelector('.tabs');
  list.addEventListener('click', (event) => {
    const tab = event.target.closest('[role="tab"]');
    if (tab) showPanel(tab.id.slice(4));
  });
  list.addEventListener('keydown', (event) => {
    const tabs = [...list.querySelectorAll('[role="tab"]')];
    const i = tabs.indexOf(document.activeElement);
    if (i < 0) return;
    const to = { ArrowRight: i + 1, ArrowLeft: i - 1, Home: 0, End: tabs.length - 1 }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    const tab = tabs[(to + tabs.length) % tabs.length];
    showPanel(tab.id.slice(4));
    tab.focus();
  });
  let saved = null;
  try { saved = localStorage.getItem('tavik.panel'); } catch { /* none */ }
  if (saved) showPanel(saved);
}

// A new tab after the others: returns its panel (a div to fill).
export function addPanel(name, label) {
  const tab = document.createElement('button');
  tab.type = 'button';
  tab.id = `tab-${name}`;
  tab.setAttribute('role', 'tab');
  tab.setAttribute('aria-controls', `panel-${name}`);
  tab.setAttribute('aria-selected', 'false');
  tab.tabIndex = -1;
  tab.textContent = label;
  document.querySelector('.tabs').append(tab);
  const panel = document.createElement('div');
  panel.className = 'tab-panel';
  panel.id = `panel-${name}`;
  panel.setAttribute('role', 'tabpanel');
  panel.setAttribute('aria-labelledby', tab.id);
  panel.hidden = true;
  document.querySelector('.panel').append(panel);
  return panel;
}
