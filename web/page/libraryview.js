// The library drawn into its panel: the rating estimate and the level it
// suggests, the tables per level and per opening, the list of games with
// what can be done with each, and a line for every entry that was refused.
import { personScore } from './library.js';

// An element with its attributes (on… ones as listeners) and children.
export function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) {
    if (k === 'class') node.className = v;
    else if (k.startsWith('on')) node.addEventListener(k.slice(2), v);
    else if (v !== undefined && v !== null && v !== false) node.setAttribute(k, v === true ? '' : v);
  }
  for (const c of children.flat()) if (c !== null && c !== undefined) node.append(c instanceof Node ? c : String(c));
  return node;
}

const percent = (x) => (x === null ? '–' : `${Math.round(100 * x)} %`);
const accuracyText = (x) => (x === null || x === undefined ? '–' : `${x.toFixed(1)} %`);
const clockName = (tc) => (tc.startsWith('move:') ? `${Number(tc.slice(5)) / 1000} s a move` : tc);
const pointsText = (p) => (Number.isInteger(p) ? String(p) : `${Math.floor(p) || ''}½`);

// The estimate in words: "about 1190 ± 120 from 12 games".
export function estimateText(estimate) {
  if (!estimate) return 'No finished games against a level yet.';
  const games = `${estimate.games} game${estimate.games === 1 ? '' : 's'}`;
  if (estimate.above !== undefined) return `Above ${estimate.above}: every one of ${games} won.`;
  if (estimate.below !== undefined) return `Below ${estimate.below}: every one of ${games} lost.`;
  return `About ${Math.round(estimate.rating)} ± ${Math.round(estimate.error)} from ${games}.`;
}

function table(caption, head, rows) {
  return el('table', { class: 'library-table' },
    el('caption', {}, caption),
    el('thead', {}, el('tr', {}, head.map((h) => el('th', { scope: 'col' }, h)))),
    el('tbody', {}, rows));
}

// data: { entries, refused, stats, levels (with label), fullElo };
// actions: { open(entry), review(entry), remove(entry), exportAll(), playLevel(i) }.
export function renderLibrary(root, data, actions) {
  const { entries, refused, stats, levels } = data;
  const levelName = (i) => (i !== null && levels[i] ? levels[i].label : '–');
  root.replaceChildren();
  const suggested = stats.suggested;
  root.append(el('p', { class: 'library-estimate', id: 'library-estimate' }, el('strong', {}, 'Your rating: '), estimateText(stats.estimate)));
  if (suggested !== null) {
    root.append(el('p', { id: 'library-suggested' }, 'Suggested next level: ',
      el('button', { type: 'button', class: 'link', id: 'library-play-suggested', onclick: () => actions.playLevel(suggested) }, levelName(suggested))));
  }
  if (refused.length) {
    root.append(el('div', { role: 'status' }, el('ul', { class: 'library-refused', id: 'library-refused' },
      refused.map((r) => el('li', {}, `Entry ${r.id ?? '?'} was not read: ${r.reason}.`)))));
  }
  if (stats.levels.length) {
    root.append(table('By level', ['Level', 'Games', 'Score', 'Accuracy'], stats.levels.map((g) =>
      el('tr', { 'data-level': g.key }, el('td', {}, levelName(g.key)), el('td', {}, g.games), el('td', {}, `${pointsText(g.points)} · ${percent(g.score)}`), el('td', {}, accuracyText(g.accuracy))))));
  }
  if (stats.openings.length) {
    root.append(table('By opening', ['Opening', 'Games', 'Score', 'Accuracy'], stats.openings.map((g) =>
      el('tr', {}, el('td', {}, g.key), el('td', {}, g.games), el('td', {}, `${pointsText(g.points)} · ${percent(g.score)}`), el('td', {}, accuracyText(g.accuracy))))));
  }
  root.append(el('p', {},
    el('button', { type: 'button', id: 'library-export', disabled: entries.length ? undefined : true, onclick: () => actions.exportAll() }, 'Export all as PGN'),
    ` ${entries.length} game${entries.length === 1 ? '' : 's'} kept in this browser only.`));
  if (!entries.length) return;
  const resultText = (e) => {
    const s = personScore(e);
    return s === null ? 'unfinished' : s === 1 ? 'won' : s === 0 ? 'lost' : 'drawn';
  };
  root.append(table('Games', ['Date', 'Colour', 'Level', 'Clock', 'Result', 'Opening', 'Accuracy', ''], entries.map((e) =>
    el('tr', { 'data-id': e.id, class: e.unplayable ? 'unplayable' : undefined },
      el('td', {}, e.date.slice(0, 10)),
      el('td', {}, e.colour),
      el('td', {}, e.elo !== null && (e.level === null || !levels[e.level]) ? String(e.elo) : levelName(e.level)),
      el('td', {}, e.timeControl ? clockName(e.timeControl) : '–'),
      el('td', {}, `${e.result} (${resultText(e)})`),
      el('td', {}, e.unplayable ? `Kept as text: ${e.unplayable}` : e.opening || '–'),
      el('td', {}, accuracyText(e.accuracy)),
      el('td', { class: 'library-actions' },
        el('button', { type: 'button', class: 'library-open', disabled: e.unplayable ? true : undefined, onclick: () => actions.open(e) }, 'Open'),
        el('button', { type: 'button', class: 'library-review', disabled: e.unplayable ? true : undefined, onclick: () => actions.review(e) }, 'Review'),
        el('button', { type: 'button', class: 'library-delete', 'aria-label': `Delete the game of ${e.date.slice(0, 10)}`, onclick: () => actions.remove(e) }, 'Delete'))))));
}
