// Light or dark: the system's setting, until the person picks one with the
// toggle (kept in localStorage, so a reload keeps it). The colours are CSS
// variables in style.css; html[data-theme] overrides the media query.
const KEY = 'tavik-theme';
const systemDark = () => window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches;

function stored() {
  try { return localStorage.getItem(KEY); } catch { return null; }
}

export function isDark() {
  const theme = document.documentElement.dataset.theme;
  return theme ? theme === 'dark' : systemDark();
}

// Wires the toggle button: aria-pressed says whether the page is dark.
export function initTheme(button) {
  const saved = stored();
  if (saved === 'dark' || saved === 'light') document.documentElement.dataset.theme = saved;
  const show = () => button.setAttribute('aria-pressed', String(isDark()));
  show();
  if (window.matchMedia) window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', show);
  button.addEventListener('click', () => {
    const theme = isDark() ? 'light' : 'dark';
    document.documentElement.dataset.theme = theme;
    try { localStorage.setItem(KEY, theme); } catch { /* private mode: this visit only */ }
    show();
  });
}
