// The page in real Chromium, used with the mouse as a person would: a short
// game by clicks, an illegal move refused, set-ups from FENs (a refused one
// leaves the board as it was), game ends, and the analysis with its bar.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startServer, launchBrowser, distDir } from './harness.mjs';

let server, browser, closeBrowser, page;
const consoleErrors = [];

before(async () => {
  server = await startServer();
  ({ browser, close: closeBrowser } = await launchBrowser());
  page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 720 });
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(e.message));
  await page.goto(`${server.url}/index.html`);
  await idle();
});
after(async () => {
  await closeBrowser();
  await server.close();
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page has shown its position and waits for the person.
function idle(timeout = 20000) {
  return page.waitForFunction(() => window.tavik && !window.tavik.game.busy && /Your move|Analysing|wins|draw|Draw/.test(document.getElementById('status').textContent), { timeout });
}

const state = () => page.evaluate(() => ({
  moves: [...window.tavik.game.moves],
  fen: window.tavik.game.fen,
  boardFen: window.tavik.board.getPosition(),
  status: document.getElementById('status').textContent,
  fenError: document.getElementById('fen-error').textContent,
}));

// The piece shown on a square ('wp', 'bk', ...) or null.
const pieceOn = (square) => page.evaluate((sq) => {
  const g = document.querySelector(`#board g[data-piece][data-square="${sq}"]`);
  return g ? g.getAttribute('data-piece') : null;
}, square);

async function clickSquare(square) {
  const rect = await page.$(`#board rect[data-square="${square}"]`);
  const box = await rect.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await sleep(60);
}

// Waits for a status text; a time-out reports what the page showed instead.
async function waitStatus(re, timeout = 10000) {
  try {
    await page.waitForFunction((src) => new RegExp(src).test(document.getElementById('status').textContent), { timeout }, re.source);
  } catch (e) {
    throw new Error(`status never matched ${re}: ${JSON.stringify(await state())}`);
  }
}

async function setFen(fen) {
  await page.$eval('#fen', (el) => { el.value = ''; });
  await page.type('#fen', fen);
  await page.click('#set-fen');
  await sleep(100);
  await page.waitForFunction(() => !window.tavik.game.busy);
}

test('a short game by clicks: legal moves accepted, an illegal one refused, Tavik replies', async () => {
  await page.select('#movetime', '300');
  await clickSquare('e2');
  await clickSquare('e4');
  await page.waitForFunction(() => window.tavik.game.moves.length === 2, { timeout: 20000 });
  await idle();
  let s = await state();
  assert.equal(s.moves[0], 'e2e4');
  assert.equal(await pieceOn('e4'), 'wp');
  // Tavik's reply is on the board: its target square holds a black piece.
  const reply = s.moves[1];
  assert.match(await pieceOn(reply.slice(2, 4)), /^b/);
  assert.equal(s.boardFen, s.fen.split(' ')[0]);

  // A knight cannot go straight ahead: refused, nothing changes.
  await clickSquare('g1');
  await clickSquare('g3');
  await sleep(300);
  const after = await state();
  assert.deepEqual(after.moves, s.moves);
  assert.equal(after.boardFen, s.boardFen);
  assert.match(after.status, /not a legal move/);
  assert.equal(await pieceOn('g1'), 'wn');

  await clickSquare('g1');
  await clickSquare('f3');
  await page.waitForFunction(() => window.tavik.game.moves.length === 4, { timeout: 20000 });
  await idle();
  await page.screenshot({ path: path.join(distDir, 'screenshot.png') });

  // Take back: Tavik's reply and the person's move go.
  await page.click('#takeback');
  await idle();
  s = await state();
  assert.deepEqual(s.moves, after.moves);
  assert.equal(s.boardFen, after.boardFen);
});

test('a refused FEN shows the engine\'s error and leaves the board; a good one is set up', async () => {
  const before = await state();
  await setFen('8/8/8/8/8/8/8/8 w - - 0 1');
  let s = await state();
  assert.match(s.fenError, /illegal FEN/);
  assert.equal(s.boardFen, before.boardFen);
  assert.deepEqual(s.moves, before.moves);

  await setFen('r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4');
  await idle();
  s = await state();
  assert.equal(s.fenError, '');
  assert.equal(s.boardFen, 'r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR');
  assert.match(s.status, /Your move \(White\)/);
  // Mate in one on the board, by clicks, and the end is shown.
  await clickSquare('f3');
  await clickSquare('f7');
  await waitStatus(/Checkmate/);
  assert.match((await state()).status, /Checkmate: White wins/);
});

test('stalemate, repetition and the 50-move rule end the game', async () => {
  await setFen('7k/5Q2/6K1/8/8/8/8/8 b - - 0 1');
  await idle();
  assert.match((await state()).status, /Stalemate/);
  await setFen('7k/8/8/8/8/8/8/R6K w - - 99 80');
  await idle();
  await clickSquare('a1');
  await clickSquare('a2');
  await waitStatus(/50-move/);
  // Knights back and forth: the start position comes back a third time.
  await page.select('#variant', 'standard');
  await page.select('#colour', 'w');
  await page.click('#new-game');
  await waitStatus(/Your move \(White\)/);
  await page.click('#analyse'); // both sides by hand
  for (let i = 0; i < 2; i++) {
    for (const [from, to] of [['g1', 'f3'], ['g8', 'f6'], ['f3', 'g1'], ['f6', 'g8']]) {
      await clickSquare(from);
      await clickSquare(to);
      await page.waitForFunction(() => !window.tavik.game.busy);
      await sleep(200);
    }
  }
  await waitStatus(/repetition/);
  await page.click('#analyse');
  await sleep(100);
});

test('analysis: the bar moves and up to three lines are shown as the engine reports', async () => {
  await setFen('4k3/8/8/8/8/8/8/3QK3 w - - 0 1');
  await idle();
  const barHeight = () => page.$eval('#evalbar-black', (el) => parseFloat(el.style.height));
  const start = await barHeight();
  await page.select('#multipv', '3');
  await page.click('#analyse');
  await page.waitForFunction(() => document.querySelectorAll('#pv > div').length === 3, { timeout: 10000 });
  const seen = new Set([start]);
  for (let i = 0; i < 20; i++) { seen.add(await barHeight()); await sleep(50); }
  const now = await barHeight();
  assert.ok(now < 20, `a queen up for White, but the bar's dark part is ${now}%`);
  assert.ok(seen.size >= 2, 'the bar never moved');
  const lines = await page.$$eval('#pv > div', (els) => els.map((e) => e.textContent));
  for (const l of lines) assert.match(l, /^[+-]?(\d+\.\d\d|M\d+)d\d+ {2}[a-h][1-8][a-h][1-8]/);
  await page.click('#analyse');
  await waitStatus(/Your move/);
  assert.equal(await page.$eval('#pv', (el) => el.textContent), '');
});

test('a Chess960 game starts from a shuffled back rank, Tavik playing White', async () => {
  await page.select('#variant', 'chess960');
  await page.select('#colour', 'b');
  await page.click('#new-game');
  await page.waitForFunction(() => window.tavik.game.moves.length === 1, { timeout: 20000 });
  await idle();
  const s = await state();
  const start = await page.evaluate(() => window.tavik.game.startFen);
  assert.match(start.split(' ')[2], /^[A-H]{2}[a-h]{2}$/);
  assert.equal(s.boardFen, s.fen.split(' ')[0]);
  assert.match(s.status, /Your move \(Black\)/);
});

test('Chess960 castling by moving the king onto its rook or its castled square; promotion by the dialog', async () => {
  await page.click('#analyse'); // both sides by hand
  await setFen('r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w HAha - 0 1');
  await waitStatus(/Analysing/);
  await clickSquare('e1');
  await clickSquare('h1');
  await page.waitForFunction(() => window.tavik.game.moves.length === 1 && !window.tavik.game.busy);
  await sleep(200);
  await clickSquare('e8');
  await clickSquare('c8');
  await page.waitForFunction(() => window.tavik.game.moves.length === 2 && !window.tavik.game.busy);
  assert.equal((await state()).boardFen, '2kr3r/pppppppp/8/8/8/8/PPPPPPPP/R4RK1');

  await setFen('8/P6k/8/8/8/8/8/K7 w - - 0 1');
  await waitStatus(/Analysing/);
  await clickSquare('a7');
  await clickSquare('a8');
  await page.waitForSelector('.promotion-dialog-button[data-piece="wn"]', { visible: true });
  await sleep(300);
  await page.click('.promotion-dialog-button[data-piece="wn"]');
  await page.waitForFunction(() => window.tavik.game.moves.length === 1 && !window.tavik.game.busy);
  assert.deepEqual((await state()).moves, ['a7a8n']);
  assert.equal(await pieceOn('a8'), 'wn');
  await page.click('#analyse');
  await waitStatus(/Your move/);
});

test('the browser console shows no error', () => {
  assert.deepEqual(consoleErrors, []);
});
