// Learning from one's games in Chromium, by clicks as a person does it: the
// sentences of a review under the moves, in the review and in the PGN;
// "Practise your mistakes" solved, hinted and revealed; "Play on from here"
// at the game's level and clock; the library of finished games migrated
// from an older version, kept across a reload and an update of the page,
// with its statistics and rating estimate against a hand count.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { startServer, launchBrowser, clickThroughTabs, forgetGame, answerFirstDialog, distDir } from './harness.mjs';

const require = createRequire(import.meta.url);
const here = path.dirname(fileURLToPath(import.meta.url));
const fixture = (name) => fs.readFileSync(path.resolve(here, '../../tests/data/web', name), 'utf8');

let server, browser, closeBrowser, page;
const consoleErrors = [];
const swOverride = new Map();

// A library as the first version kept it: a game as its text, with the
// colour and level it was played at. Seven games that replay, one whose
// moves do not (kept as text), and two records no version could read.
const V1_RECORDS = [
  { pgn: '[Result "1-0"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0', date: '2026-12-20T10:00:00Z', colour: 'white', level: 1 },
  { pgn: '[Result "0-1"]\n\n1. f3 e5 2. g4 Qh4# 0-1', date: '2026-12-21T10:00:00Z', colour: 'black', level: 1 },
  { pgn: '[Result "0-1"]\n\n1. d4 d5 2. c4 e6 0-1', date: '2026-12-22T10:00:00Z', colour: 'white', level: 3 },
  { pgn: '[Result "1/2-1/2"]\n\n1. e4 c5 2. Nf3 d6 1/2-1/2', date: '2026-12-23T10:00:00Z', colour: 'black', level: 3 },
  { pgn: '[Result "1-0"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1-0', date: '2026-12-24T10:00:00Z', colour: 'white', level: 3 },
  { pgn: '[Result "0-1"]\n\n1. d4 Nf6 2. c4 g6 0-1', date: '2026-12-25T10:00:00Z', colour: 'white', level: 4 },
  { pgn: '[Result "0-1"]\n\n1. e4 e6 2. d4 d5 0-1', date: '2026-12-26T10:00:00Z', colour: 'black', level: 2 },
  { pgn: '[Result "1-0"]\n\n1. e4 e5 2. Ke3 Nc6 1-0', date: '2026-12-27T10:00:00Z', colour: 'white' },
  { pgn: '1. e4 *', date: '2026-12-28T10:00:00Z', colour: 'green', level: 1 },
  'a line typed into the store by hand',
];

async function seedOldLibrary(p) {
  await p.goto(`${server.url}/blank.html`);
  await p.evaluate((records) => new Promise((resolve, reject) => {
    const open = indexedDB.open('tavik-library', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('games', { keyPath: 'id', autoIncrement: true });
    open.onsuccess = () => {
      const tx = open.result.transaction('games', 'readwrite');
      // A record that is not an object cannot hold its key: it goes in
      // under an explicit one, as a hand edit would put it.
      records.forEach((r, i) => (typeof r === 'object' ? tx.objectStore('games').put(r) : tx.objectStore('games').put({ id: 100 + i, text: r })));
      tx.oncomplete = () => { open.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
    open.onerror = () => reject(open.error);
  }), V1_RECORDS);
}

async function openPage(p) {
  await p.goto(`${server.url}/index.html`);
  await pageReady(p);
}

async function pageReady(p) {
  await answerFirstDialog(p);
  await p.waitForFunction(() => window.tavik && window.tavik.studio.restored && window.tavik.learn && !window.tavik.app.busy, { timeout: 30000 });
  // The library drawn with the engine's levels.
  await p.evaluate(() => window.tavik.learn.ready);
}

before(async () => {
  server = await startServer(distDir, swOverride);
  ({ browser, close: closeBrowser } = await launchBrowser());
  page = clickThroughTabs(await browser.newPage());
  await forgetGame(page);
  await page.setViewport({ width: 1200, height: 900 });
  // (The blank page used to seed the old library has no icon.)
  page.on('console', (m) => { if (m.type() === 'error' && !/favicon\.ico$/.test(m.location()?.url || '')) consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(e.message));
  await seedOldLibrary(page);
  await openPage(page);
});
after(async () => {
  await closeBrowser();
  await server.close();
});

async function loadPgn(text) {
  await page.click('#pgn-text');
  await page.$eval('#pgn-text', (el) => { el.value = ''; });
  await page.type('#pgn-text', text, { delay: 0 });
  await page.click('#pgn-import');
  await page.waitForFunction(() => !window.tavik.app.busy && window.tavik.app.game.plies.length > 0);
}

async function reviewGame() {
  await page.waitForFunction(() => !document.getElementById('review').disabled);
  await page.click('#review');
  await page.waitForFunction(() => !window.tavik.app.reviewing && document.querySelector('#review-summary table') && document.getElementById('review').textContent === 'Review the game', { timeout: 180000 });
}

async function clickMove(n) {
  const at = await page.$eval(`#moves button[data-ply="${n}"]`, (el) => {
    el.scrollIntoView({ block: 'nearest' });
    const r = el.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction((k) => window.tavik.app.cursor === k, {}, n);
}

async function clickSquare(square) {
  await page.$eval('#board', (el) => el.scrollIntoView({ block: 'nearest' }));
  const box = await (await page.$(`#board rect[data-square="${square}"]`)).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

// A move on the board by two clicks, once the board takes the piece.
async function boardMove(from, to) {
  for (let tries = 0; ; tries++) {
    await clickSquare(from);
    try {
      await page.waitForFunction(() => window.tavik.board.getMarkers().some((m) => m.type.class === 'marker-dot'), { timeout: 1000 });
      break;
    } catch (e) {
      if (tries === 4) throw e;
    }
  }
  await clickSquare(to);
}

const text = (selector) => page.$eval(selector, (el) => el.textContent);

// axe-core's findings over what is shown, all but the minor ones (as the
// page's other checks).
async function accessibilityProblems() {
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  return page.evaluate(async () => (await window.axe.run(document)).violations
    .filter((v) => v.impact !== 'minor')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
}

test('a review explains each mistake with what its line shows, under the move, in the review and in the PGN', async () => {
  await loadPgn(fixture('learn-mistakes.pgn'));
  await reviewGame();
  // ply, the sentence under the move. The engine's lines depend a little on
  // what its table held before the review: where they may end one capture
  // later, the sentence may too.
  const expected = [
    [9, /^Loses a rook (and a pawn )?after 5\.Nxf7 Qxg2 6\.d3 Qxh1\+( 7\.Kd2 Bb4\+ 8\.c3 Qxh2)?$/],
    [14, /^Missed mate in 1 with Nf3#$/],
    [18, /^Leaves the rook on h8 to Nxh8$/],
    [25, /^Allows Nf4\+, a knight fork of the king and the rook on g2$/],
  ];
  const shown = await page.$$eval('#moves .why', (els) => els.map((el) => [Number(el.dataset.ply), el.textContent]));
  for (const [ply, sentence] of expected) assert.match(shown.find(([p]) => p === ply)?.[1] ?? '', sentence, `ply ${ply}: ${JSON.stringify(shown)}`);
  // Only marked moves carry one.
  const marked = await page.$$eval('#moves button[data-ply] .mark', (els) => els.map((el) => Number(el.closest('button').dataset.ply)));
  for (const [ply] of shown) assert.ok(marked.includes(ply), `ply ${ply} has a sentence but no mark`);
  // 8.Qxe2+? is marked, but it was the engine's own move (its next search
  // saw further): nothing to say.
  assert.ok(marked.includes(15) && !shown.some(([p]) => p === 15), JSON.stringify(shown));
  await clickMove(18);
  assert.match(await text('#review-why'), /^Leaves the rook on h8 to Nxh8\.$/);
  await clickMove(16);
  assert.equal(await text('#review-why'), '');
  await page.click('#pgn-export');
  const pgn = await page.$eval('#pgn-text', (el) => el.value);
  assert.match(pgn, /Nf6 \$4 \{ Blunder: leaves the rook on h8 to Nxh8\. Kxf7 was best\. \[%eval [\d.]+\] \}/);
  assert.match(pgn, /Qxe2\+ \$4 \{ Blunder: missed mate in 1 with Nf3#\. Nf3# was best\. \[%eval [\d.]+\] \}/);

  await loadPgn(fixture('learn-exchange.pgn'));
  await reviewGame();
  assert.equal(await page.$eval('#moves .why[data-ply="1"]', (el) => el.textContent), 'Loses the exchange after 30.Rxd4 exd4');
});

test('practise the mistakes: a puzzle hinted and solved, a wrong try refused, one revealed on the board', async () => {
  await loadPgn(fixture('learn-mistakes.pgn'));
  await reviewGame();
  await page.click('#practice-start');
  await page.waitForFunction(() => !document.getElementById('practice-area').hidden);
  // The first mistake: 5.Nxf7?? (after 4…Qg5), White to find Bxf7+.
  assert.match(await text('#practice-title'), /^Puzzle 1 of \d+: move 5\., where Nxf7 was played$/);
  assert.equal(await text('#practice-prompt'), 'Find a better move for White');
  assert.equal(await page.evaluate(() => window.tavik.app.cursor), 8);
  await page.click('#practice-hint');
  assert.equal(await text('#practice-feedback'), 'Move the bishop on c4.');
  assert.deepEqual(await accessibilityProblems(), []);
  await boardMove('e5', 'f7');
  await page.waitForFunction(() => /move of the game/.test(document.getElementById('practice-feedback').textContent));
  await boardMove('a2', 'a3');
  await page.waitForFunction(() => /not good enough/.test(document.getElementById('practice-feedback').textContent), { timeout: 60000 });
  // The board keeps the puzzle's position after a wrong try.
  assert.equal(await page.evaluate(() => window.tavik.board.getPosition()), 'r1b1kbnr/pppp1ppp/8/4N1q1/2BnP3/8/PPPP1PPP/RNBQK2R');
  await boardMove('c4', 'f7');
  await page.waitForFunction(() => /^Solved: Bxf7\+ is the engine's move/.test(document.getElementById('practice-feedback').textContent), { timeout: 60000 });
  // The next one, 7…Qxe2+??: revealed, the line played on the board to its mate.
  await page.click('#practice-next');
  await page.waitForFunction(() => /^Puzzle 2 of/.test(document.getElementById('practice-title').textContent));
  assert.equal(await text('#practice-prompt'), 'Find a better move for Black');
  await page.click('#practice-reveal');
  assert.match(await text('#practice-feedback'), /^The engine's line: 7\.\.\. Nf3#$/);
  await page.waitForFunction(() => window.tavik.board.getPosition() === 'r1b1kbnr/pppp1Npp/8/8/4q3/5n2/PPPPBP1P/RNBQKR2');
  await page.click('#practice-stop');
  await page.waitForFunction(() => document.getElementById('practice-area').hidden && !document.getElementById('practice-start').hidden);
});

// The statistics of the library by hand: the seeded games plus the two
// played below, both lost at the level the page starts at (index 3).
// level index: [games, points]
const BY_LEVEL = { 1: [2, 2], 2: [1, 1], 3: [5, 1.5], 4: [1, 0] };

test('play on from a move of a finished game: the position, level and clock of that game, kept as a new game', async () => {
  await page.evaluate(() => { document.getElementById('level').value = '3'; document.getElementById('time-control').value = '3+2'; document.getElementById('colour').value = 'white'; });
  await page.click('#new-game');
  try {
    await page.waitForFunction(() => !window.tavik.app.busy && /Your move/.test(document.getElementById('status').textContent));
  } catch (e) {
    throw new Error(`no game started: ${await text('#status')} ${await page.evaluate(() => JSON.stringify({ busy: window.tavik.app.busy, dialog: document.getElementById('new-game-dialog').open, over: window.tavik.app.over, analysing: window.tavik.app.analysing }))}`);
  }
  await boardMove('e2', 'e4');
  await page.waitForFunction(() => window.tavik.app.game.plies.length === 2, { timeout: 30000 });
  const before = await page.evaluate(() => window.tavik.learn.entries.length);
  await page.click('#resign');
  if (await page.$eval('#confirm', (d) => d.open)) await page.click('#confirm-yes');
  await page.waitForFunction((n) => window.tavik.app.over && window.tavik.learn.entries.length === n + 1, {}, before);
  await clickMove(1);
  await page.click('#play-on');
  await page.waitForFunction(() => document.getElementById('new-game-dialog').open);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('level').value, document.getElementById('time-control').value]), ['3', '3+2']);
  await page.click('#new-game');
  await page.waitForFunction(() => !window.tavik.app.busy && !window.tavik.app.over && window.tavik.app.tc);
  const s = await page.evaluate(() => ({ sans: window.tavik.app.game.plies.map((p) => p.san), level: window.tavik.app.level, tc: window.tavik.app.tc, user: window.tavik.app.user }));
  assert.deepEqual(s.sans.slice(0, 1), ['e4']);
  assert.equal(s.level, 3);
  assert.deepEqual([s.tc.base, s.tc.inc], [180000, 2000]);
  assert.equal(s.user, 'black');
  await page.waitForFunction(() => !window.tavik.app.busy);
  await page.click('#resign');
  if (await page.$eval('#confirm', (d) => d.open)) await page.click('#confirm-yes');
  await page.waitForFunction((n) => window.tavik.app.over && window.tavik.learn.entries.length === n + 2, {}, before);
  const last = await page.evaluate(() => window.tavik.learn.entries[0]);
  assert.deepEqual([last.colour, last.level, last.timeControl, last.result], ['black', 3, '3+2', '1-0']);
});

// The rating that makes the expected points equal the points scored, by
// bisection (the page solves it by Newton's method).
function handRating(games) {
  const points = games.reduce((a, [, s]) => a + s, 0);
  let lo = 0, hi = 3000;
  for (let i = 0; i < 100; i++) {
    const mid = (lo + hi) / 2;
    const e = games.reduce((a, [opp]) => a + 1 / (1 + 10 ** ((opp - mid) / 400)), 0);
    if (e < points) lo = mid; else hi = mid;
  }
  const r = lo;
  const info = games.reduce((a, [opp]) => { const e = 1 / (1 + 10 ** ((opp - r) / 400)); return a + (Math.log(10) / 400) ** 2 * e * (1 - e); }, 0);
  return [Math.round(r), Math.round(1 / Math.sqrt(info))];
}

test('the library: ten games migrated and played, kept across a reload and an update, its statistics by hand', async () => {
  const check = async () => {
    await page.click('#tab-library');
    await page.waitForFunction(() => document.querySelectorAll('#panel-library tr[data-id]').length === 10, { timeout: 20000 });
    const levels = await page.evaluate(() => window.tavik.app.levels.map((l) => l.elo));
    const rows = await page.$$eval('#panel-library tr[data-level]', (trs) => trs.map((tr) => [Number(tr.dataset.level), Number(tr.cells[1].textContent), tr.cells[2].textContent]));
    const expectRows = Object.entries(BY_LEVEL).map(([lvl, [games, points]]) => [Number(lvl), games, `${Number.isInteger(points) ? points : `${Math.floor(points) || ''}½`} · ${Math.round((100 * points) / games)} %`]);
    assert.deepEqual(rows, expectRows);
    const games = Object.entries(BY_LEVEL).flatMap(([lvl, [n, points]]) => {
      // The likelihood's root depends only on the games and points against
      // each rating: each game counts the level's mean score.
      const out = [];
      for (let i = 0; i < n; i++) out.push([levels[Number(lvl)], points / n]);
      return out;
    });
    // Nine of the ten are rated: the one kept as text has no level.
    const [rating, error] = handRating(games);
    assert.equal(await text('#library-estimate'), `Your rating: About ${rating} ± ${error} from 9 games.`);
    // The level nearest the estimate, to play next.
    const nearest = levels.reduce((best, elo, i) => (elo !== null && Math.abs(elo - rating) < Math.abs(levels[best] - rating) ? i : best), 0);
    assert.equal(await text('#library-play-suggested'), await page.evaluate((i) => window.tavik.app.levels[i].label, nearest));
    // The game whose moves do not replay is listed, marked, kept as its text;
    // the two records nobody could read are named, the rest is not lost.
    assert.match(await page.$eval('#panel-library tr.unplayable', (tr) => tr.textContent), /Kept as text: its moves do not replay \(line 3: illegal move Ke3 /);
    const refused = await page.$$eval('#library-refused li', (lis) => lis.map((li) => li.textContent));
    assert.equal(refused.length, 2);
    assert.deepEqual(refused.sort(), ['Entry 109 was not read: it has no valid date.', 'Entry 9 was not read: the colour played is neither white nor black.']);
  };
  await check();
  await page.reload();
  await pageReady(page);
  await check();
  // An update: a new build's service worker installs, the person accepts
  // it, it takes over and the page reloads.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  swOverride.set('/sw.js', fs.readFileSync(path.join(distDir, 'sw.js'), 'utf8').replace(/const VERSION = '([^']*)'/, "const VERSION = '$1-next'"));
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
  await page.waitForFunction(() => !document.getElementById('update').hidden, { timeout: 30000 });
  await Promise.all([page.waitForNavigation(), page.click('#update-reload')]);
  swOverride.clear();
  await pageReady(page);
  assert.ok((await page.evaluate(() => caches.keys())).some((name) => name.endsWith('-next')), 'the new build serves the page');
  await check();
  assert.deepEqual(await accessibilityProblems(), []);
  // A kept game reviewed from the list (the first one played above, where
  // the person made a move): its row gets the person's accuracy.
  const newest = await page.$$eval('#panel-library tr[data-id]', (trs) => trs[1].dataset.id);
  await page.click(`#panel-library tr[data-id="${newest}"] .library-review`);
  await page.waitForFunction((id) => /\d+\.\d %/.test(document.querySelector(`#panel-library tr[data-id="${id}"]`)?.cells[6].textContent || ''), { timeout: 60000 }, newest);
  await page.click('#tab-library');
  // Export all: one PGN with every game's text.
  await page.click('#library-export');
  const exported = await page.evaluate(() => window.tavik.learn.lastExport);
  assert.equal((exported.match(/^\[Result /gm) || []).length, 10);
  // Delete asks once more, then the game goes.
  const id = await page.$eval('#panel-library tr.unplayable', (tr) => tr.dataset.id);
  await page.click(`#panel-library tr[data-id="${id}"] .library-delete`);
  assert.equal(await text(`#panel-library tr[data-id="${id}"] .library-delete`), 'Delete for good?');
  await page.click(`#panel-library tr[data-id="${id}"] .library-delete`);
  await page.waitForFunction(() => document.querySelectorAll('#panel-library tr[data-id]').length === 9);
  assert.deepEqual(consoleErrors, []);
});
