// The page as a place to look back at games, in Chromium by clicks and keys:
// the review of a game with a known blunder (marks, graph, counts, better
// move, cancel and resume), PGN out and in (Chess960 from a file, a bad PGN
// refused), links restored in a new page, the opening's name, the analysis
// lines, dark mode and the offline cache.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { startServer, launchBrowser, clickThroughTabs, forgetGame, answerFirstDialog, outputDir } from './harness.mjs';

const require = createRequire(import.meta.url);
const here = path.dirname(fileURLToPath(import.meta.url));
const fixture = (name) => path.resolve(here, '../../tests/data/web', name);
const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

let server, browser, closeBrowser, page;
const consoleErrors = [];

async function openPage(url = `${server.url}/index.html`) {
  const p = clickThroughTabs(await browser.newPage());
  await forgetGame(p);
  await p.setViewport({ width: 1200, height: 900 });
  p.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  p.on('pageerror', (e) => consoleErrors.push(e.message));
  await p.goto(url);
  await answerFirstDialog(p);
  await p.waitForFunction(() => window.tavik && window.tavik.studio.restored && !window.tavik.app.busy, { timeout: 20000 });
  return p;
}

before(async () => {
  server = await startServer();
  ({ browser, close: closeBrowser } = await launchBrowser());
  fs.mkdirSync(outputDir, { recursive: true });
  page = await openPage();
});
after(async () => {
  await closeBrowser();
  await server.close();
});

const state = (p = page) => p.evaluate(() => {
  const { app, rules } = window.tavik;
  return {
    sans: app.game.plies.map((x) => x.san),
    cursor: app.cursor,
    chess960: app.game.chess960,
    fen: rules.fenOf(rules.positionAt(app.game, app.cursor)),
    pgnError: document.getElementById('pgn-error').textContent,
  };
});

const plies = (n, p = page) => p.waitForFunction((k) => !window.tavik.app.busy && window.tavik.app.game.plies.length === k, { timeout: 10000 }, n);

async function clickSquare(square, p = page) {
  await p.$eval('#board', (el) => el.scrollIntoView({ block: 'nearest' }));
  const box = await (await p.$(`#board rect[data-square="${square}"]`)).boundingBox();
  await p.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

// The board shows the game's position and takes moves.
const settled = (p = page) => p.waitForFunction(() => {
  const { app, rules, board } = window.tavik;
  return !app.busy && board.getPosition() === rules.fenOf(rules.positionAt(app.game, app.cursor)).split(' ')[0];
}, { timeout: 10000 });

async function move(from, to, p = page) {
  await settled(p);
  const n = await p.evaluate(() => window.tavik.app.game.plies.length);
  // The board takes a piece once its last animation is over: the dots of
  // the picked piece's squares say it has.
  for (let tries = 0; ; tries++) {
    await clickSquare(from, p);
    try {
      await p.waitForFunction(() => window.tavik.board.getMarkers().some((m) => m.type.class === 'marker-dot'), { timeout: 1000 });
      break;
    } catch (e) {
      if (tries === 4) throw e;
    }
  }
  await clickSquare(to, p);
  // Tavik is asked at once and may answer from its book before this looks.
  await p.waitForFunction((k) => !window.tavik.app.busy && window.tavik.app.game.plies.length > k, { timeout: 10000 }, n);
}

// The README's pictures: the page at a desktop's width, from its top.
async function readmeShot(name) {
  await page.setViewport({ width: 1440, height: 820 });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.waitForFunction(() => !window.tavik.app.drawing);
  await page.screenshot({ path: path.join(outputDir, name) });
  await page.setViewport({ width: 1200, height: 900 });
}

// A click on the move list's nth move (the list may be redrawn meanwhile).
async function clickMove(n) {
  const at = await page.$eval(`#moves button[data-ply="${n}"]`, (el) => {
    el.scrollIntoView({ block: 'nearest' });
    const r = el.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction((k) => window.tavik.app.cursor === k, {}, n);
}

// Replaces the PGN box's text by typing it, as a paste would.
async function typePgn(text) {
  await page.click('#pgn-text', { clickCount: 3 });
  await page.keyboard.down('Control');
  await page.keyboard.press('a');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  await page.type('#pgn-text', text);
}

// The FEN after every ply, stepped through with Home and the right arrow.
async function fensByKeys() {
  await page.click('#moves');
  await page.keyboard.press('Home');
  const n = await page.evaluate(() => window.tavik.app.game.plies.length);
  const fens = [];
  for (let i = 0; i <= n; i++) {
    await page.waitForFunction((k) => window.tavik.app.cursor === k, {}, i);
    fens.push((await state()).fen);
    await page.keyboard.press('ArrowRight');
  }
  return fens;
}

async function review() {
  await page.waitForFunction(() => !document.getElementById('review').disabled);
  await page.click('#review');
}

const reviewDone = () => page.waitForFunction(() => !window.tavik.app.reviewing && document.querySelector('#review-summary table')
  && document.getElementById('review').textContent === 'Review the game', { timeout: 120000 });

test('review of a game with a blunder: ?? in the list, the graph, the counts, the better move; cancel keeps and resume finishes', async () => {
  await typePgn(fs.readFileSync(fixture('review-blunder.pgn'), 'utf8'));
  await page.click('#pgn-import');
  await plies(7);
  await review();
  await page.waitForFunction(() => Number(document.getElementById('review-progress').value) >= 1, { timeout: 60000 });
  // What would change the game under the review waits for it.
  assert.deepEqual(await page.$$eval('#new-game, #analyse, #pgn-import', (els) => els.map((el) => el.disabled)), [true, true, true]);
  await page.click('#review-cancel');
  await page.waitForFunction(() => !window.tavik.app.reviewing, { timeout: 60000 });
  const paused = await page.$eval('#review', (el) => el.textContent);
  assert.match(paused, /^Resume the review \([1-7] of 8\)$/);
  await review();
  await reviewDone();

  assert.equal(await page.$eval('#moves button[data-ply="6"]', (el) => el.textContent), 'Nf6??');
  const black = await page.$eval('#review-summary tr[data-side="black"]', (el) => [...el.cells].map((c) => c.textContent));
  assert.equal(black[3], '1', `Black's blunders: ${black}`);
  assert.match(black[4], /^\d+ %$/);
  // The graph: one point per position, the blunder as a dot.
  const points = await page.$eval('#evalgraph path.evalgraph-line', (el) => el.getAttribute('d').split('L').length);
  assert.equal(points, 8);
  assert.deepEqual(await page.$$eval('#evalgraph .evalgraph-blunder', (els) => els.map((e) => e.textContent)), ['3… Nf6?? Blunder']);
  // A click on the graph goes to the move under it.
  const box = await (await page.$('#evalgraph svg')).boundingBox();
  await page.mouse.click(box.x + (box.width * 2) / 7, box.y + box.height / 2);
  await page.waitForFunction(() => window.tavik.app.cursor === 2);
  // At the blunder: the better move as an arrow and its line.
  await clickMove(6);
  await page.waitForFunction(() => /Blunder\. Better was 3\.\.\. \S+/.test(document.getElementById('review-better').textContent));
  assert.ok(await page.evaluate(() => window.tavik.board.getArrows().some((a) => a.type.class === 'arrow-info')));
  // The evaluations go into the PGN.
  await page.click('#pgn-export');
  const pgn = await page.$eval('#pgn-text', (el) => el.value);
  // The comment says why (the line shows the mate) and what was better.
  assert.match(pgn, /Nf6 \$4 \{ Blunder: allows mate in 1: Qxf7#\. \S+ was best\. \[%eval #1\] \}/);
  assert.match(pgn, /e4 \{ \[%eval -?\d+\.\d\d\] \}/);
  await readmeShot('review.png');
  // The table of each side fits its panel, here, on a laptop beside the
  // board and on a phone, and the page keeps the screen's width. (The board
  // follows a new width a moment later.)
  for (const [width, height] of [[1200, 900], [1280, 800], [390, 844]]) {
    await page.setViewport({ width, height });
    await page.waitForFunction(() => document.documentElement.scrollWidth <= window.innerWidth, { timeout: 5000 })
      .catch(() => assert.fail(`the review widens the page at ${width} px`));
    assert.ok(await page.$eval('#review-summary', (el) => el.scrollWidth <= el.clientWidth), `the review table is wider than its panel at ${width} px`);
  }
  await page.setViewport({ width: 1200, height: 900 });
});

test('PGN round trip of a Chess960 game opened from a file: the same position at every move; a bad PGN is refused with its line and the game stays', async () => {
  await (await page.$('#pgn-file')).uploadFile(fixture('chess960.pgn'));
  await plies(24);
  assert.match(await page.$eval('#pgn-headers', (el) => el.textContent), /VariantChess960/);
  assert.equal((await state()).chess960, true);
  const fens = await fensByKeys();
  await page.click('#pgn-export');
  const pgn = await page.$eval('#pgn-text', (el) => el.value);
  for (const tag of ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result']) assert.match(pgn, new RegExp(`^\\[${tag} "`, 'm'));
  assert.match(pgn, /^\[Variant "Chess960"\]$/m);
  assert.match(pgn, /^\[SetUp "1"\]$/m);
  assert.match(pgn, /^1\. O-O O-O /m);
  await page.click('#new-game');
  await plies(0);
  await page.click('#pgn-import');
  await plies(24);
  assert.deepEqual(await fensByKeys(), fens);

  const before = await state();
  // On a phone's width, where a long reason has to wrap.
  await page.setViewport({ width: 390, height: 844 });
  for (const [text, error] of [
    ['[Event "x"]\n\n1. e4 e5\n2. Ke3 Nc6 *', /^Not loaded: line 4: illegal move Ke3/],
    ['[Event "x"]\n[White "no end\n\n1. e4 *', /^Not loaded: line 2: broken tag/],
    ['just words', /^Not loaded: line 1: "just" is not a move/],
  ]) {
    await typePgn(text);
    await page.click('#pgn-import');
    await page.waitForFunction(() => document.getElementById('pgn-error').textContent !== '');
    const after = await state();
    assert.match(after.pgnError, error);
    // A long reason (a FEN has no space to break at) wraps inside the panel.
    assert.ok(await page.$eval('#pgn-error', (el) => el.scrollWidth <= el.clientWidth), 'the reason runs out of its panel');
    assert.deepEqual({ ...after, pgnError: '' }, { ...before, pgnError: '' });
  }
  // The phone's move list has room for two lines of the 24 plies: the move
  // shown is scrolled into view, the first and the last alike.
  for (const button of ['#nav-first', '#nav-next', '#nav-last']) {
    await page.click(button);
    await page.waitForFunction(() => !window.tavik.app.busy);
    const seen = await page.$eval('#moves', (list) => {
      const mark = list.querySelector('[aria-current]') || list.firstElementChild;
      const a = mark.getBoundingClientRect(), b = list.getBoundingClientRect();
      return a.top >= b.top && a.bottom <= b.bottom;
    });
    assert.ok(seen, `after ${button} the move shown is out of the list's view`);
  }
  await page.setViewport({ width: 1200, height: 900 });
});

test('a link restores the game and the move shown in a new page; a bad link opens the start with a message', async () => {
  await clickMove(10);
  await page.waitForFunction(() => /ply=10/.test(location.hash));
  const origin = new URL(server.url).origin;
  await browser.defaultBrowserContext().overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await page.click('#copy-link');
  const link = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(link, await page.evaluate(() => location.href));
  const want = { ...(await state()), pgnError: '' };
  const other = await openPage(link);
  assert.deepEqual(await state(other), want);
  await other.close();

  for (const [hash, reason] of [['#moves=e4_e5_Ke3', /move 3, "Ke3", is not legal/], ['#fen=8/8/8/8/8/8/8/8_w_-_-_0_1', /FEN .* cannot be played/]]) {
    const bad = await openPage(`${server.url}/index.html${hash}`);
    assert.match(await bad.$eval('#link-error', (el) => (el.hidden ? '' : el.textContent)), reason);
    const s = await state(bad);
    assert.deepEqual([s.sans, s.fen], [[], START]);
    await bad.close();
  }
});

test('the opening after 1. e4 c5 played by clicks is the Sicilian Defence, shown above the moves and in the PGN', async () => {
  await page.click('#new-game');
  await plies(0);
  if (await page.$eval('#analyse', (el) => el.getAttribute('aria-pressed')) === 'false') await page.click('#analyse');
  await page.waitForFunction(() => window.tavik.app.analysing && !window.tavik.app.busy);
  await move('e2', 'e4');
  await move('c7', 'c5');
  await page.waitForFunction(() => /^B20 · Sicilian Defen[cs]e$/.test(document.getElementById('opening').textContent));
  await page.click('#pgn-export');
  const pgn = await page.$eval('#pgn-text', (el) => el.value);
  assert.match(pgn, /^\[ECO "B20"\]$/m);
  assert.match(pgn, /^\[Opening "Sicilian Defen[cs]e"\]$/m);
});

test('analysis board: five lines in SAN with arrows, depth and speed; the lines hold still under the pointer, and a click on a move plays the line to it', async () => {
  await page.click('#tab-analyse'); // the lines' tab
  await page.select('#multipv', '5');
  await page.waitForFunction(() => document.querySelectorAll('#pv .pv-line').length === 5 && window.tavik.board.getArrows().length === 5, { timeout: 20000 });
  assert.match(await page.$eval('#pv-speed', (el) => el.textContent), /^depth\u00a0\d+ · [\d.]+\u00a0[kM]\u00a0nodes\/s/);
  // Each score is drawn inside the panel, at the head of its line (its text,
  // not only its box: an inherited indent once pushed it onto the move list).
  const scores = await page.evaluate(() => [...document.querySelectorAll('#pv .score')].map((el) => {
    const range = document.createRange();
    range.selectNodeContents(el);
    return { text: range.getBoundingClientRect().left, panel: document.getElementById('pv').getBoundingClientRect().left };
  }));
  for (const { text, panel } of scores) assert.ok(text >= panel - 1, `a score drawn at x ${text}, left of the lines at ${panel}`);
  await page.waitForFunction(() => {
    const second = document.querySelectorAll('#pv .pv-line')[1];
    return second && second.querySelectorAll('.pv-move').length >= 3;
  }, { timeout: 20000 });
  // The mouse rests on the third move of the second line: the deeper lines
  // that come meanwhile wait, so the move stays under the pointer, and the
  // click plays the line as it was shown. (Until the pointer is on it, a
  // redraw may still move it: then the pointer is moved onto it again.)
  const centre = (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  };
  let hovered = null;
  for (let attempt = 0; attempt < 5 && !hovered; ++attempt) {
    const at = await page.$eval('#pv .pv-line:nth-child(2) .pv-move:nth-of-type(3)', centre).catch(() => null);
    if (!at) continue; // redrawn just then
    await page.mouse.move(at.x, at.y);
    hovered = await page.$('#pv .pv-move:hover');
  }
  assert.ok(hovered, 'the pointer never rested on a move of the lines');
  const clicked = await hovered.evaluate((el) =>
    [...el.parentElement.querySelectorAll('.pv-move')].slice(0, Number(el.dataset.upto)).map((b) => b.textContent));
  await page.waitForFunction(() => window.tavik.app.linesStale, { timeout: 30000 });
  assert.ok(await hovered.evaluate((el) => el.isConnected), 'a newer depth redrew the move under the pointer');
  const at = await hovered.evaluate(centre);
  await page.mouse.click(at.x, at.y);
  await plies(2 + clicked.length);
  assert.deepEqual((await state()).sans, ['e4', 'c5', ...clicked]);
  await page.mouse.move(1, 1);
  await page.waitForFunction(() => !window.tavik.app.linesStale, { timeout: 5000 });
});

test('dark mode follows the system and the toggle, keeps the choice, and stays readable (axe-core)', async () => {
  const background = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const light = await background();
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  await page.waitForFunction((l) => getComputedStyle(document.body).backgroundColor !== l, {}, light);
  assert.equal(await page.$eval('#theme', (el) => el.getAttribute('aria-pressed')), 'true');
  const dark = await background();
  await page.click('#theme');
  assert.equal(await background(), light);
  await page.click('#theme');
  assert.equal(await background(), dark);
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
  await page.reload();
  await answerFirstDialog(page);
  await page.waitForFunction(() => window.tavik && window.tavik.studio.restored && !window.tavik.app.busy, { timeout: 20000 });
  assert.equal(await background(), dark, 'the toggle outlives a reload and the system setting');
  // The review's parts drawn in the dark, then the accessibility rules.
  await typePgn(fs.readFileSync(fixture('review-blunder.pgn'), 'utf8'));
  await page.click('#pgn-import');
  await plies(7);
  await review();
  await reviewDone();
  await clickMove(6);
  await readmeShot('dark.png');
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  const found = await page.evaluate(async () => (await window.axe.run(document)).violations
    .filter((v) => v.impact === 'moderate' || v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
  assert.deepEqual(found, []);
  await page.click('#theme');
});

test('installable, and offline: after one visit the page opens and plays with the server stopped', async () => {
  const own = await startServer();
  const p = await openPage(`${own.url}/index.html`);
  await p.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  // The manifest, its icons and the worker make it an app the browser installs.
  const cdp = await p.createCDPSession();
  assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
  await own.close();
  await p.reload();
  await answerFirstDialog(p);
  await p.waitForFunction(() => window.tavik && /Your move/.test(document.getElementById('status').textContent), { timeout: 30000 });
  await p.select('#time-control', 'move:300');
  await p.click('#new-game');
  await settled(p);
  await move('e2', 'e4', p);
  await p.waitForFunction(() => window.tavik.app.game.plies.length === 2 && document.getElementById('opening').textContent !== '', { timeout: 30000 });
  // A game against Tavik goes out with who played, the level and the clock.
  await p.click('#pgn-export');
  const pgn = await p.$eval('#pgn-text', (el) => el.value);
  assert.match(pgn, /^\[White "You"\]$/m);
  assert.match(pgn, /^\[Black "Tavik \(Level \d · \d+\)"\]$/m);
  assert.match(pgn, /^\[BlackElo "\d+"\]$/m);
  assert.match(pgn, /^\[TimeControl "-"\]$/m);
  assert.match(pgn, /^1\. e4 \S+ \*$/m);
  await p.close();
});

test('the browser console shows no error', () => {
  assert.deepEqual(consoleErrors, []);
});
