// The page people come back to, in Chromium as a person uses it: a game
// kept across a reload (and a damaged record refused), no go without a
// clock, Tavik asked at once in a hidden tab, one engine queue (superseded
// searches, a dead worker replaced), a new version offered, PGN files of
// several games with comments, variations, glyphs and clocks, plain
// words, the status of the position shown, and the place to play (tabs,
// the first-visit dialog, sounds, premoves, auto-queen, themes, the
// board's size) with axe-core in each state.
import { test, before, after, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { startServer, launchBrowser, clickThroughTabs, distDir } from './harness.mjs';

const require = createRequire(import.meta.url);
const here = path.dirname(fileURLToPath(import.meta.url));
const fixture = (name) => path.resolve(here, '../../tests/data/web', name);
let server, browser, closeBrowser;
const consoleErrors = [];

before(async () => {
  server = await startServer();
  ({ browser, close: closeBrowser } = await launchBrowser());
});
// A test's pages close after it, passed or failed: an open page would go on
// saving its game over the next test's.
const opened = [];
afterEach(async () => {
  for (const p of opened.splice(0)) if (!p.isClosed()) await p.close();
});
after(async () => {
  await closeBrowser();
  await server.close();
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A page of the site; fresh: with no saved game (the first-visit dialog
// then shows). Every line sent to the engine is kept in window.sent, also
// across a fresh worker.
async function openPage({ width = 1280, height = 800, url = `${server.url}/index.html`, fresh = true, dialog = 'play' } = {}) {
  const p = clickThroughTabs(await browser.newPage());
  opened.push(p);
  await p.setViewport({ width, height });
  p.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  p.on('pageerror', (e) => consoleErrors.push(e.message));
  await p.evaluateOnNewDocument(() => {
    window.sent = [];
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (line) { window.sent.push(line); return post.call(this, line); };
  });
  if (fresh) {
    await p.goto(`${server.url}/blank.html`);
    await p.evaluate(() => localStorage.clear());
  }
  await p.goto(url);
  await p.waitForFunction(() => window.tavik && window.tavik.studio.restored, { timeout: 20000 });
  if (dialog === 'play' && await p.$eval('#new-game-dialog', (d) => d.open).catch(() => false)) await p.click('#new-game');
  await p.waitForFunction(() => !window.tavik.app.busy);
  return p;
}

async function startGame(p, { colour = 'white', level = '0', time = 'move:300' } = {}) {
  // (A page without the dialog, as before it, has the choices in the page.)
  if (await p.$('#new-game-open')) {
    await p.click('#new-game-open');
    await p.waitForFunction(() => document.getElementById('new-game-dialog').open);
  }
  await p.select('#colour', colour);
  await p.select('#variant', 'standard');
  await p.select('#level', level);
  await p.select('#time-control', time);
  await p.click('#new-game');
  await p.waitForFunction(() => !window.tavik.app.busy && !document.getElementById('new-game-dialog')?.open);
}

const plies = (p, n, timeout = 20000) => p.waitForFunction((k) => window.tavik.app.game.plies.length === k, { timeout }, n);
const status = (p) => p.$eval('#status', (el) => el.textContent);

// A move by two clicks on the board, once it takes pieces again.
async function move(p, from, to) {
  for (let tries = 0; ; tries++) {
    await (await p.$(`#board rect[data-square="${from}"]`)).click();
    try {
      await p.waitForFunction(() => window.tavik.board.getMarkers().some((m) => m.type.class === 'marker-dot'), { timeout: 1000 });
      break;
    } catch (e) {
      if (tries === 4) throw e;
    }
  }
  await (await p.$(`#board rect[data-square="${to}"]`)).click();
}

// Sets a FEN up in the box and says who moves first ('you' or 'tavik').
async function setUp(p, fen, first) {
  await p.click('#fen', { clickCount: 3 });
  await p.keyboard.press('Backspace');
  await p.type('#fen', fen);
  await p.keyboard.press('Enter');
  await p.waitForFunction(() => !document.getElementById('who-moves').hidden);
  await p.click(`#first-${first}`);
}

// The go lines sent, each checked: a clock form has both clocks above zero.
async function goLines(p) {
  const gos = (await p.evaluate(() => window.sent)).filter((l) => l.startsWith('go'));
  for (const g of gos) {
    assert.match(g, /^go (infinite|nodes \d+|depth \d+|movetime [1-9]\d*|wtime [1-9]\d* btime [1-9]\d* winc \d+ binc \d+)$/, `a go without time: ${g}`);
  }
  return gos;
}

async function axe(p, state) {
  await p.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  const result = await p.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const bad = result.violations.filter((v) => ['moderate', 'serious', 'critical'].includes(v.impact));
  assert.deepEqual(bad.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 4).join(', ')}`), [], `axe in ${state}`);
}

test('a reload brings the game against Tavik back: moves, level, colour, control and clocks as they stood; its go keeps both clocks', async () => {
  const p = await openPage({ fresh: true, dialog: 'none' });
  // A first visit asks before any game starts.
  assert.equal(await p.$eval('#new-game-dialog', (d) => d.open), true);
  assert.match(await status(p), /Choose your colour/);
  await p.select('#level', '7');
  await p.select('#time-control', '3+2');
  await p.click('#new-game');
  await move(p, 'g1', 'f3');
  await plies(p, 2);
  await p.waitForFunction(() => /Your move/.test(document.getElementById('status').textContent));
  const before = await p.evaluate(() => ({ sans: window.tavik.app.game.plies.map((x) => x.san), black: window.tavik.clocks.remaining('black'), white: window.tavik.clocks.remaining('white') }));
  await p.reload();
  await p.waitForFunction(() => window.tavik && window.tavik.studio.restored && !window.tavik.app.busy);
  const after = await p.evaluate(() => ({
    sans: window.tavik.app.game.plies.map((x) => x.san), analysing: window.tavik.app.analysing, level: window.tavik.app.level,
    tc: window.tavik.app.tc, black: window.tavik.clocks.remaining('black'), white: window.tavik.clocks.remaining('white'),
    dialog: document.getElementById('new-game-dialog').open, clock: document.querySelector('#clock-bottom .clock-time').textContent,
  }));
  assert.deepEqual(after.sans, before.sans);
  assert.equal(after.analysing, false);
  assert.equal(after.dialog, false);
  assert.equal(after.level, 7);
  assert.equal(after.tc.base, 180000);
  assert.ok(Math.abs(after.black - before.black) <= 1, `Tavik's clock stood still: ${before.black} -> ${after.black}`);
  assert.ok(after.white <= before.white && after.white > before.white - 5000, `White's clock ${before.white} -> ${after.white}`);
  assert.match(after.clock, /^(2|3):\d\d$/);
  await move(p, 'e2', 'e4');
  await plies(p, 4, 60000);
  const gos = await goLines(p);
  assert.match(gos.at(-1), /^go wtime \d+ btime \d+ winc 2000 binc 2000$/);
  const sent = await p.evaluate(() => window.sent);
  assert.ok(sent.includes('setoption name UCI_LimitStrength value false'), 'Level 8 is full strength after the reload');
  await p.close();
});

test('a damaged saved game is refused with its reason and a fresh start', async () => {
  const cases = [
    ['not JSON', '{"format":1,', /not readable/],
    ['an older format', JSON.stringify({ moves: ['e2e4'] }), /older version/],
    ['an illegal move', JSON.stringify({ format: 1, startFen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', chess960: false, tree: [['e2e5', []]], path: [0], cursor: 1 }), /"e2e5" is not legal/],
    ['a bad clock', null, /clocks are damaged/],
  ];
  const p = await openPage();
  await move(p, 'e2', 'e4');
  await p.waitForFunction(() => window.tavik.app.game.plies.length >= 1);
  const good = await p.evaluate(() => { window.tavik.save(); return localStorage.getItem('tavik.current'); });
  cases[3][1] = JSON.stringify({ ...JSON.parse(good), clocks: { white: -5, black: 'x', running: null } });
  for (const [name, text, reason] of cases) {
    await p.evaluate((t) => { localStorage.setItem('tavik.current', t); }, text);
    // The page is reloaded with the edited record; the saving on leaving is kept from overwriting it.
    await p.evaluate(() => { window.tavik.app.waiting = true; history.replaceState(null, '', location.pathname); });
    await p.reload();
    // The fresh start opens its dialog once the refusal is shown; on a loaded machine a moment after the restore.
    await p.waitForFunction(() => window.tavik && window.tavik.studio.restored && document.getElementById('new-game-dialog').open, { timeout: 10000 })
      .catch(() => {});
    const seen = await p.evaluate(() => ({ message: document.getElementById('link-error').textContent, dialog: document.getElementById('new-game-dialog').open, plies: window.tavik.app.game.plies.length }));
    assert.match(seen.message, /saved game could not be restored/, name);
    assert.match(seen.message, reason, name);
    assert.equal(seen.dialog, true, `${name}: the new-game dialog`);
    assert.equal(seen.plies, 0, name);
  }
  await p.close();
});

test('a link and a PGN open in analysis; playing on asks for level and clock, and no go is sent without time', async () => {
  for (const way of ['link', 'pgn', 'stop-analysis']) {
    const url = way === 'pgn' ? `${server.url}/index.html` : `${server.url}/index.html#moves=e4_e5`;
    const p = await openPage({ url });
    if (way === 'pgn') {
      await p.click('#pgn-text');
      await p.type('#pgn-text', '[Event "x"]\n\n1. e4 e5 *');
      await p.click('#pgn-import');
    }
    await p.waitForFunction(() => window.tavik.app.analysing && window.tavik.app.game.plies.length === 2 && !window.tavik.app.busy);
    // No clocks in analysis.
    assert.deepEqual(await p.$$eval('.clock-time', (els) => els.map((e) => e.textContent)), ['', '']);
    await p.click(way === 'stop-analysis' ? '#analyse' : '#play-on');
    await p.waitForFunction(() => document.getElementById('new-game-dialog').open);
    assert.match(await p.$eval('#new-game-title', (e) => e.textContent), /Play on against Tavik from here/);
    await p.select('#colour', 'white');
    await p.select('#level', '2');
    await p.select('#time-control', '3+2');
    await p.click('#new-game');
    await p.waitForFunction(() => !window.tavik.app.analysing && !window.tavik.app.busy);
    await move(p, 'g1', 'f3');
    await plies(p, 4);
    const gos = await goLines(p);
    assert.match(gos.at(-1), /^go wtime 1[78]\d{4} btime 1[78]\d{4} winc 2000 binc 2000$/, way);
    await p.close();
  }
});

test('a hidden tab: Tavik gets its go at once after the move and answers; the clock is fair', async () => {
  const p = await openPage();
  await startGame(p, { time: '1+0' });
  const from = await p.evaluate(() => window.sent.length);
  await move(p, 'e2', 'e4');
  // The tab goes to the background within the move's animation: it is
  // hidden, and a hidden tab runs no animation frame.
  await p.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    window.requestAnimationFrame = () => 0;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await p.waitForFunction((n) => window.sent.slice(n).some((l) => l.startsWith('go wtime')), { timeout: 5000 }, from);
  // Polled by a timer: the hidden tab's page runs no animation frame.
  await p.waitForFunction(() => window.tavik.app.game.plies.length === 2, { timeout: 30000, polling: 100 });
  assert.equal(await p.evaluate(() => window.tavik.clocks.flagged), null);
});

test('one engine queue: a waiting search is superseded, the next starts after the bestmove, and lines belong to their position', async () => {
  const p = await openPage();
  const result = await p.evaluate(async () => {
    const { engine } = window.tavik;
    const stamp = [];
    engine.listeners.add((t) => { if (t.startsWith('bestmove')) stamp.push(`best:${t}`); });
    const knight = 'position fen 8/8/8/4k3/8/8/8/4KN2 w - - 0 1';
    const rook = 'position fen 8/8/8/4k3/8/8/8/4KR2 w - - 0 1';
    const infinite = engine.search(['position startpos'], 'go infinite');
    await new Promise((r) => setTimeout(r, 200));
    const lines = { knight: [], rook: [] };
    const a = engine.search([knight], 'go depth 6', (t) => lines.knight.push(t));
    const b = engine.search([rook], 'go depth 6', (t) => { stamp.push('rook-info'); lines.rook.push(t); });
    const [first, second, third] = await Promise.all([infinite, a, b]);
    return { first, second, third, stamp, rookPvs: lines.rook.filter((l) => / pv /.test(l)).map((l) => l.split(' pv ')[1].split(' ')[0]), knightLines: lines.knight.length, sent: window.sent.filter((l) => l.startsWith('go') || l.startsWith('position fen 8')) };
  });
  assert.equal(result.second.superseded, true);
  assert.equal(result.knightLines, 0);
  assert.ok(!result.sent.includes('position fen 8/8/8/4k3/8/8/8/4KN2 w - - 0 1'), 'the superseded search never reached the engine');
  assert.ok(result.first.best, 'the infinite search ended with its own bestmove');
  // The rook's lines start after the infinite search's bestmove, and move a piece that is there.
  assert.ok(result.stamp.indexOf('rook-info') > result.stamp.findIndex((s) => s.startsWith('best:')));
  assert.ok(result.rookPvs.length > 0 && result.rookPvs.every((m) => /^(e1|f1)/.test(m)), result.rookPvs.join(' '));
  assert.match(result.third.best, /^(e1|f1)/);
  await p.close();
});

test('a dead worker: what is pending is rejected, the clock stops, the person is told, and a fresh worker plays on', async () => {
  const p = await openPage();
  await startGame(p, { time: '3+2' });
  // A middlegame out of the book, Tavik to move: it thinks for seconds.
  await setUp(p, 'r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9', 'tavik');
  await plies(p, 1, 30000);
  await move(p, 'a7', 'a6');
  await plies(p, 2, 30000);
  await p.waitForFunction(() => window.tavik.clocks.running === 'white' && /thinking/.test(document.getElementById('status').textContent));
  const old = await p.evaluate(() => {
    window.oldWorker = window.tavik.engine.worker;
    window.tavik.engine.worker.dispatchEvent(new ErrorEvent('error', { message: 'out of memory' }));
    return { running: window.tavik.clocks.running, status: document.getElementById('status').textContent, plies: window.tavik.app.game.plies.length };
  });
  assert.equal(old.plies, 2);
  assert.equal(old.running, null);
  assert.match(old.status, /Tavik stopped working \(out of memory\)/);
  await plies(p, 3, 30000);
  assert.equal(await p.evaluate(() => window.tavik.engine.worker !== window.oldWorker), true);
  await p.waitForFunction(() => /Your move/.test(document.getElementById('status').textContent));
});

test('updates reach people: a rebuilt page is offered with "A new version is ready — reload" and shown after it', async () => {
  // A copy of the build on a server that lets browsers keep files for an hour.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tavik-update-'));
  fs.cpSync(distDir, dir, { recursive: true });
  const cached = http.createServer((req, res) => {
    let file = path.join(dir, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (file.endsWith('/')) file += 'index.html';
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      const type = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm', '.json': 'application/json', '.svg': 'image/svg+xml' }[path.extname(file)] || 'application/octet-stream';
      res.writeHead(200, { 'content-type': type, 'cache-control': file.endsWith('sw.js') ? 'no-cache' : 'max-age=3600' });
      res.end(data);
    });
  });
  await new Promise((r) => cached.listen(0, '127.0.0.1', r));
  const url = `http://127.0.0.1:${cached.address().port}/`;
  const p = await openPage({ url });
  await p.waitForFunction(() => navigator.serviceWorker.controller, { timeout: 20000 });
  // The rebuild: a changed page and a new cache name.
  const index = path.join(dir, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>', '<meta name="tavik-build" content="2"><title>'));
  const sw = path.join(dir, 'sw.js');
  fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/const VERSION = '[^']*'/, "const VERSION = 'rebuilt'"));
  await p.reload();
  await p.waitForFunction(() => window.tavik && !document.getElementById('update').hidden, { timeout: 20000 });
  assert.match(await p.$eval('#update', (e) => e.textContent), /A new version is ready — reload/);
  assert.equal(await p.$('meta[name="tavik-build"]'), null, 'the old page is still shown until the person agrees');
  await Promise.all([p.waitForNavigation(), p.click('#update-reload')]);
  await p.waitForFunction(() => window.tavik, { timeout: 20000 });
  assert.notEqual(await p.$('meta[name="tavik-build"]'), null, 'the new page after the reload');
  await p.close();
  await new Promise((r) => cached.close(r));
  fs.rmSync(dir, { recursive: true, force: true });
});

test('a PGN file of several games opens a list; comments, variations, glyphs and clocks are shown and exported; a variation made in analysis', async () => {
  const p = await openPage();
  await (await p.$('#pgn-file')).uploadFile(fixture('three-games.pgn'));
  await p.waitForFunction(() => document.querySelectorAll('#game-list tbody tr').length === 3);
  const rows = await p.$$eval('#game-list tbody tr', (trs) => trs.map((tr) => [...tr.cells].slice(1).map((c) => c.textContent)));
  assert.deepEqual(rows[0], ['Ada', 'Ben', '1-0', '2026.11.02', "C20 King's pawn game", '4']);
  assert.deepEqual(rows[2].slice(0, 3), ['Ben', 'Cleo', '0-1']);
  await p.click('#game-list button[data-game="0"]');
  await p.waitForFunction(() => window.tavik.app.game.plies.length === 7 && !window.tavik.app.busy);
  const list = await p.$eval('#moves', (el) => ({
    text: el.textContent,
    variation: el.querySelector('.variation')?.textContent,
    comments: [...el.querySelectorAll('.comment')].map((c) => c.textContent),
    qh5: el.querySelector('button[data-ply="3"]').getAttribute('aria-label'),
    nf6: el.querySelector('button[data-ply="6"]').textContent,
  }));
  assert.equal(list.variation, '2.Nf3the usual2…Nc6');
  assert.deepEqual(list.comments, ['Early.', 'the usual']);
  assert.match(list.qh5, /^Qh5\? \(2: queen h5, mistake\)$/);
  assert.equal(list.nf6, 'Nf6??');
  await p.click('#pgn-export');
  const pgn = await p.$eval('#pgn-text', (el) => el.value);
  assert.match(pgn, /2\. Qh5 \$2 \{ Early\. \[%clk 0:02:58\] \} \( 2\. Nf3 \{ the usual \} (2\.\.\. )?Nc6 \)/);
  assert.match(pgn, /Nf6 \$4/);
  // A move from an earlier position in analysis is a new variation, the game stays.
  await p.click('#moves button[data-ply="2"]');
  await p.waitForFunction(() => window.tavik.app.cursor === 2);
  await move(p, 'd2', 'd4');
  await p.waitForFunction(() => window.tavik.app.game.plies.length === 3 && window.tavik.app.cursor === 3);
  const tree = await p.evaluate(() => ({ main: window.tavik.rules.mainline(window.tavik.app.game).length, variations: [...document.querySelectorAll('#moves .variation')].map((v) => v.textContent) }));
  assert.equal(tree.main, 7);
  assert.ok(tree.variations.includes('2.d4'), JSON.stringify(tree.variations));
  await p.close();
});

test('a clocked game writes [%clk] after each move', async () => {
  const p = await openPage();
  await startGame(p, { time: '5+0' });
  await move(p, 'e2', 'e4');
  await plies(p, 2);
  await p.click('#pgn-export');
  const pgn = await p.$eval('#pgn-text', (el) => el.value);
  assert.match(pgn, /1\. e4 \{ \[%clk 0:0[45]:\d\d(\.\d)?\] \} (1\.\.\. )?\S+ \{ \[%clk 0:0[45]:\d\d(\.\d)?\] \}/);
  assert.match(pgn, /\[TimeControl "300\+0"\]/);
  await p.close();
});

test('5,000 games load into the list while the page keeps drawing', async () => {
  const p = await openPage();
  const game = (i) => `[Event "Big file"]\n[Site "?"]\n[Date "2025.01.01"]\n[Round "${i}"]\n[White "White ${i}"]\n[Black "Black ${i}"]\n[Result "*"]\n\n`
    + `1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 { ${'a long comment, as annotated files have them, to make the file as large as real ones are. '.repeat(9)}} 11. c4 c6 12. cxb5 axb5 13. Nc3 Bb7 14. Bg5 b4 15. Nb1 h6 *\n\n`;
  const text = Array.from({ length: 5000 }, (_, i) => game(i + 1)).join('');
  assert.ok(text.length > 5e6, `${text.length} characters`);
  const seen = await p.evaluate(async (t) => {
    let last = performance.now(), longest = 0, frames = 0, run = true;
    const frame = () => { const now = performance.now(); longest = Math.max(longest, now - last); last = now; frames++; if (run) requestAnimationFrame(frame); };
    requestAnimationFrame(frame);
    const start = performance.now();
    await window.tavik.studio.importText(t);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    run = false;
    return { longest, frames, rows: document.querySelectorAll('#game-list tbody tr').length, caption: document.querySelector('#game-list caption').textContent, took: performance.now() - start };
  }, text);
  // The figure for the log; the test asks only that the page drew while it read.
  console.log(`5000 games (${(text.length / 1e6).toFixed(1)} MB): listed in ${Math.round(seen.took)} ms, ${seen.frames} frames, longest gap ${Math.round(seen.longest)} ms`);
  assert.ok(seen.frames >= 3, `${seen.frames} frames while loading`);
  assert.equal(seen.caption, '5000 games in the file: pick one');
  // A page of rows at a time; the last game opens from the last page.
  assert.equal(seen.rows, 200);
  assert.equal(await p.$eval('#game-list-more', (b) => b.textContent), 'Show 200 more (200 of 5000 shown)');
  await p.evaluate(() => { for (let i = 0; i < 24; i++) document.getElementById('game-list-more').click(); });
  assert.equal(await p.$$eval('#game-list tbody tr', (r) => r.length), 5000);
  assert.equal(await p.$eval('#game-list-more', (b) => b.hidden), true);
  await p.click('#game-list button[data-game="4999"]');
  await p.waitForFunction(() => window.tavik.app.game.plies.length === 30 && !window.tavik.app.busy);
  assert.equal(await p.evaluate(() => window.tavik.studio.headers.get('White')), 'White 5000');
  await p.close();
});

test('plain words: no library code in a refusal, and the status line describes the position shown', async () => {
  const p = await openPage();
  // Refusals of a FEN, a PGN and a link.
  for (const [fen, reason] of [['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 x', /counters at its end/], ['8/8/8/8/8/8/8/8 w - - 0 1', /board is empty/]]) {
    await p.click('#fen', { clickCount: 3 });
    await p.keyboard.press('Backspace');
    await p.type('#fen', fen);
    await p.keyboard.press('Enter');
    await p.waitForFunction(() => document.getElementById('fen-error').textContent);
    const text = await p.$eval('#fen-error', (e) => e.textContent);
    assert.match(text, reason);
    assert.doesNotMatch(text, /ERR_/);
  }
  await p.click('#pgn-text');
  await p.type('#pgn-text', '[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]\n[SetUp "1"]\n\n*');
  await p.click('#pgn-import');
  await p.waitForFunction(() => document.getElementById('pgn-error').textContent);
  assert.match(await p.$eval('#pgn-error', (e) => e.textContent), /cannot be played: the board is empty/);
  const link = await openPage({ url: `${server.url}/index.html#fen=4k3/8/8/8/8/8/8/8_w_-_-_0_1`, dialog: 'none' });
  await link.waitForFunction(() => !document.getElementById('link-error').hidden);
  const linkText = await link.$eval('#link-error', (e) => e.textContent);
  assert.match(linkText, /each side needs exactly one king/);
  assert.doesNotMatch(linkText, /ERR_/);
  assert.equal(await link.evaluate(() => window.tavik.rules.fenOf(window.tavik.app.game.start)), 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1');
  await link.close();

  // A declined draw, then a take-back: the line says whose move it is.
  await startGame(p, { time: 'move:300' });
  await move(p, 'e2', 'e4');
  await plies(p, 2);
  await p.waitForFunction(() => !window.tavik.app.busy && /Your move/.test(document.getElementById('status').textContent));
  await p.click('#offer-draw');
  assert.match(await status(p), /declines/);
  await p.click('#takeback');
  await plies(p, 0);
  await p.waitForFunction(() => /Your move/.test(document.getElementById('status').textContent));
  // A mated game looked at from an earlier move.
  await p.click('#pgn-text');
  await p.evaluate(() => { document.getElementById('pgn-text').value = ''; });
  await p.type('#pgn-text', '1. f3 e5 2. g4 Qh4# 0-1');
  await p.click('#pgn-import');
  await p.waitForFunction(() => window.tavik.app.game.plies.length === 4 && !window.tavik.app.busy);
  assert.match(await status(p), /Checkmate/);
  await p.click('#moves button[data-ply="2"]');
  await p.waitForFunction(() => /Analysing \(White to move\)/.test(document.getElementById('status').textContent));
  // Move buttons are named in words.
  assert.equal(await p.$eval('#moves button[data-ply="4"]', (b) => b.getAttribute('aria-label')), 'Qh4# (2, Black: queen h4, checkmate)');
  await p.close();
});

test('the place to play: the board grows with the screen, tools in tabs that do not move it, one-line speed, the promotion dialog on its square; axe in each state', async () => {
  const p = await openPage({ width: 1920, height: 1080 });
  const board = () => p.$eval('#board', (el) => { const r = el.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, width: r.width }; });
  assert.ok((await board()).width >= 900, `the board at 1920 × 1080: ${(await board()).width}`);
  await p.setViewport({ width: 1280, height: 800 });
  await p.waitForFunction(() => document.getElementById('board').getBoundingClientRect().width < 700);
  const small = await board();
  assert.ok(small.width >= 540 && small.bottom <= 800, JSON.stringify(small));
  await axe(p, 'a game');
  for (const tab of ['#tab-games', '#tab-review', '#tab-settings', '#tab-analyse', '#tab-play']) {
    await p.click(tab);
    await p.click('#tab-games');
    await p.click('#pgn-import');
    assert.deepEqual(await board(), small, `the board moved after ${tab}`);
    assert.equal(await p.evaluate(() => window.scrollY), 0);
  }
  // The analysis: no clocks, and the speed on one line.
  await p.click('#analyse');
  await p.click('#tab-analyse');
  await p.waitForFunction(() => /nodes\/s/.test(document.getElementById('pv-speed').textContent), { timeout: 20000 });
  const speed = await p.$eval('#pv-speed', (el) => ({ lines: Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight)), text: el.textContent }));
  assert.equal(speed.lines, 1, speed.text);
  assert.deepEqual(await p.$$eval('.clock-time', (els) => els.map((e) => e.textContent)), ['', '']);
  await axe(p, 'analysis');
  await p.click('#analyse');
  await p.waitForFunction(() => !window.tavik.app.analysing && !window.tavik.app.busy);
  // The promotion dialog: not in the accessibility tree while closed, on the promotion square when open.
  const closed = await p.evaluate(() => document.querySelector('#board [role="dialog"]'));
  assert.equal(closed, null);
  await p.click('#tab-play');
  await setUp(p, '7k/1P6/8/8/8/8/8/K7 w - - 0 1', 'you');
  await p.waitForFunction(() => !window.tavik.app.busy && /Your move/.test(document.getElementById('status').textContent));
  await move(p, 'b7', 'b8');
  await p.waitForFunction(() => document.querySelector('#board [role="dialog"] .promotion-dialog'));
  const placed = await p.evaluate(() => {
    const sq = document.querySelector('#board rect[data-square="b8"]').getBoundingClientRect();
    const dlg = document.querySelector('#board .promotion-dialog').getBoundingClientRect();
    return { dx: Math.round(dlg.left - sq.left), dy: Math.round(dlg.top - sq.top), w: Math.round(dlg.width - sq.width) };
  });
  assert.deepEqual(placed, { dx: 0, dy: 0, w: 0 });
  await axe(p, 'the promotion dialog');
  await p.click('#board .promotion-dialog-button-group[data-piece="wn"]');
  await p.waitForFunction(() => window.tavik.app.game.plies.length >= 1);
  assert.equal(await p.evaluate(() => window.tavik.app.game.plies[0].san), 'b8=N');
  // The new-game dialog and dark mode.
  await p.click('#new-game-open');
  await p.waitForFunction(() => document.getElementById('new-game-dialog').open);
  await axe(p, 'the new-game dialog');
  await p.keyboard.press('Escape');
  await p.click('#theme');
  await axe(p, 'dark mode');
  await p.click('#theme');
  await p.close();
});

test('sounds with a mute switch, premoves, auto-queen, board themes and size kept across visits', async () => {
  const p = await openPage();
  await startGame(p, { time: 'move:3000' });
  // Out of the book, so that Tavik thinks its 3 s a move (time to premove);
  // White castled, so that no reply of Black's gives check and voids the premove.
  await setUp(p, 'r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2Q1RK1 w - - 0 9', 'you');
  await p.waitForFunction(() => !window.tavik.app.busy && /Your move/.test(document.getElementById('status').textContent));
  await move(p, 'c4', 'd5');
  await p.waitForFunction(() => window.tavik.app.game.plies.length === 1);
  assert.equal(await p.evaluate(() => window.tavik.sound.played[0]), 'capture');
  // Tavik takes back at once (a recapture is played quickly at every level);
  // after a quiet move of ours it thinks its 3 s: time to premove.
  await move(p, 'a2', 'a3');
  await p.waitForFunction(() => window.tavik.app.game.plies.length === 3);
  // A premove during Tavik's turn, played the moment Tavik has moved.
  // (On a loaded machine Tavik may have answered before the click: then it
  // is a plain move, and the premove is not what was tried this time.)
  await move(p, 'h2', 'h3');
  await p.waitForFunction(() => window.tavik.board.getMarkers().some((m) => m.type.class === 'marker-frame-primary') || window.tavik.app.game.plies.length >= 5);
  await plies(p, 5);
  assert.equal(await p.evaluate(() => window.tavik.app.game.plies[4].san), 'h3');
  assert.ok((await p.evaluate(() => window.tavik.sound.played)).length >= 5);
  // Mute while Tavik thinks: its move makes no sound.
  await p.click('#sound');
  const count = await p.evaluate(() => window.tavik.sound.played.length);
  await plies(p, 6);
  assert.equal(await p.evaluate(() => window.tavik.sound.played.length), count);
  // Auto-queen: no dialog.
  await p.click('#auto-queen');
  await setUp(p, '7k/1P6/8/8/8/8/8/K7 w - - 0 1', 'you');
  await p.waitForFunction(() => !window.tavik.app.busy && /Your move/.test(document.getElementById('status').textContent));
  await move(p, 'b7', 'b8');
  await p.waitForFunction(() => window.tavik.app.game.plies.length >= 1);
  assert.equal(await p.evaluate(() => window.tavik.app.game.plies[0].san), 'b8=Q+');
  // A theme and a dragged size, kept after a reload.
  await p.select('#board-theme', 'blue');
  const handle = await (await p.$('#board-size')).boundingBox();
  await p.mouse.move(handle.x + 9, handle.y + 9);
  await p.mouse.down();
  await p.mouse.move(handle.x - 100, handle.y - 100, { steps: 5 });
  await p.mouse.up();
  const dragged = await p.$eval('#board', (el) => Math.round(el.getBoundingClientRect().width));
  await p.reload();
  await p.waitForFunction(() => window.tavik && window.tavik.studio.restored);
  const kept = await p.evaluate(() => ({
    muted: window.tavik.sound.muted, autoQueen: document.getElementById('auto-queen').checked, theme: document.getElementById('board-theme').value,
    blue: document.querySelector('#board svg').classList.contains('blue'), width: Math.round(document.getElementById('board').getBoundingClientRect().width),
  }));
  assert.deepEqual(kept, { muted: true, autoQueen: true, theme: 'blue', blue: true, width: dragged });
  assert.ok(dragged < 520, `dragged to ${dragged}`);
  await p.close();
});

test('the browser console shows no error', () => {
  assert.deepEqual(consoleErrors.filter((e) => !/ERR_CONNECTION_REFUSED|Failed to load resource/.test(e)), []);
});
