// The page in real Chromium, used with the mouse and the keyboard as a
// person would: games against Tavik with the SAN move list, stepping
// through it, take-backs, set-ups from FENs (with the reason of a refusal),
// game ends, Chess960 castling, levels and clocks, the evaluation bar, the
// phone layout, keyboard play, and axe-core's accessibility rules.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { startServer, launchBrowser, clickThroughTabs, forgetGame, answerFirstDialog, outputDir, distDir } from './harness.mjs';

const require = createRequire(import.meta.url);
let server, browser, closeBrowser, page;
const consoleErrors = [];
const wasmRequests = [];

async function openPage(width, height) {
  const p = clickThroughTabs(await browser.newPage());
  await forgetGame(p);
  await p.setViewport({ width, height });
  p.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  p.on('pageerror', (e) => consoleErrors.push(e.message));
  p.on('request', (r) => { if (r.url().endsWith('.wasm')) wasmRequests.push(r.url()); });
  await p.goto(`${server.url}/index.html`);
  await answerFirstDialog(p);
  await p.waitForFunction(() => window.tavik && /Your move/.test(document.getElementById('status').textContent), { timeout: 20000 });
  // Every line the page sends to the engine, in order.
  await p.evaluate(() => {
    const w = window.tavik.engine.worker;
    const post = w.postMessage.bind(w);
    window.sent = [];
    w.postMessage = (line) => { window.sent.push(line); post(line); };
  });
  return p;
}

before(async () => {
  server = await startServer();
  ({ browser, close: closeBrowser } = await launchBrowser());
  fs.mkdirSync(outputDir, { recursive: true });
  page = await openPage(1100, 720);
  await newGame();
});
after(async () => {
  await closeBrowser();
  await server.close();
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const state = (p = page) => p.evaluate(() => {
  const { app, rules, board } = window.tavik;
  return {
    sans: app.game.plies.map((x) => x.san),
    ucis: app.game.plies.map((x) => x.uci),
    cursor: app.cursor,
    fen: rules.fenOf(rules.positionAt(app.game, app.cursor)),
    boardFen: board.getPosition(),
    status: document.getElementById('status').textContent,
    fenError: document.getElementById('fen-error').textContent,
    list: document.getElementById('moves').textContent,
    current: document.querySelector('#moves [aria-current]')?.textContent ?? null,
  };
});

// The page has drawn its position and waits for the person (or has ended).
function idle(p = page, timeout = 20000) {
  return p.waitForFunction(() => !window.tavik.app.busy && !window.tavik.app.drawing && /Your move|Analysing|wins|draw|Draw|who plays|Showing|not a legal move/.test(document.getElementById('status').textContent)
    && window.tavik.board.getPosition() === window.tavik.rules.fenOf(window.tavik.rules.positionAt(window.tavik.app.game, window.tavik.app.cursor)).split(' ')[0], { timeout });
}

async function waitStatus(re, p = page, timeout = 15000) {
  try {
    await p.waitForFunction((src) => new RegExp(src).test(document.getElementById('status').textContent), { timeout }, re.source);
  } catch (e) {
    throw new Error(`status never matched ${re}: ${JSON.stringify(await state(p))}`);
  }
}

const pieceOn = (square, p = page) => p.evaluate((sq) => window.tavik.board.getPiece(sq) || null, square);

// The squares marked with a cm-chessboard marker class ('marker-dot', ...).
const markers = (cls, p = page) => p.evaluate((c) => window.tavik.board.getMarkers().filter((m) => m.type.class === c).map((m) => m.square).sort(), cls);

// A click in the middle of a square, scrolled into view first as a person would.
async function clickSquare(square, p = page) {
  await (await p.$(`#board rect[data-square="${square}"]`)).click();
}

// A move by two clicks; waits until the page has taken it (or refused it).
async function move(from, to, p = page) {
  const before = await p.evaluate(() => window.tavik.app.game.plies.length);
  await clickSquare(from, p);
  await clickSquare(to, p);
  try {
    await p.waitForFunction((n) => window.tavik.app.game.plies.length !== n || /not a legal move/.test(document.getElementById('status').textContent)
      || document.getElementById('confirm').open || document.querySelector('.promotion-dialog-button'), { timeout: 5000 }, before);
  } catch (e) {
    throw new Error(`the move ${from}-${to} was neither taken nor refused: ${JSON.stringify(await state(p))}`);
  }
}

// Types a FEN into the box and presses Enter; answers "who moves" when asked.
async function setFen(fen, first = 'you', p = page) {
  await p.click('#fen', { clickCount: 3 });
  await p.keyboard.press('Backspace');
  await p.type('#fen', fen);
  await p.keyboard.press('Enter');
  await p.waitForFunction(() => !window.tavik.app.busy && (document.getElementById('fen-error').textContent || !document.getElementById('who-moves').hidden
    || /Analysing|Your move|Tavik is thinking|draw|Draw|wins/.test(document.getElementById('status').textContent)));
  if (first && await p.$eval('#who-moves', (el) => !el.hidden)) {
    await p.click(first === 'you' ? '#first-you' : '#first-tavik');
  }
}

// The value an option had for the engine when the n-th line was sent.
const optionAt = (sent, name, n = sent.length) => {
  const line = sent.slice(0, n).filter((l) => l.startsWith(`setoption name ${name} value `)).pop();
  return line && line.slice(`setoption name ${name} value `.length);
};
const sentSince = async (from, p = page) => (await p.evaluate(() => window.sent)).slice(from);
const sentCount = (p = page) => p.evaluate(() => window.sent.length);

async function newGame({ colour = 'white', variant = 'standard', time = 'move:300' } = {}, p = page) {
  await p.select('#colour', colour);
  await p.select('#variant', variant);
  await p.select('#time-control', time);
  await p.click('#new-game');
  await p.waitForFunction(() => !window.tavik.app.busy);
}

test('a short game by clicks: dots for the picked piece, SAN list, Tavik replies, an illegal move refused, take back', async () => {
  await clickSquare('g1');
  await page.waitForFunction(() => window.tavik.board.getMarkers().length >= 2);
  assert.deepEqual(await markers('marker-dot'), ['f3', 'h3']);
  await clickSquare('g1'); // put it back
  await move('e2', 'e4');
  await page.waitForFunction(() => window.tavik.app.game.plies.length === 2, { timeout: 20000 });
  await idle();
  let s = await state();
  assert.equal(s.sans[0], 'e4');
  assert.match(s.list, /^1\.e4\S+$/);
  assert.equal(s.current, s.sans[1]);
  assert.equal(s.boardFen, s.fen.split(' ')[0]);
  // The last move's two squares are marked.
  assert.deepEqual(await markers('marker-square'), [s.ucis[1].slice(0, 2), s.ucis[1].slice(2, 4)].sort());

  await move('g1', 'g3');
  const refused = await state();
  assert.deepEqual(refused.sans, s.sans);
  assert.match(refused.status, /g1–g3 is not a legal move: a knight does not move that way/);
  await idle();
  assert.equal(await pieceOn('g1'), 'wn');

  await move('g1', 'f3');
  await page.waitForFunction(() => window.tavik.app.game.plies.length === 4, { timeout: 20000 });
  await idle();
  await page.screenshot({ path: path.join(outputDir, 'game.png') });
  await page.click('#takeback');
  await idle();
  s = await state();
  assert.deepEqual(s.sans, refused.sans);
  assert.equal(s.boardFen, refused.boardFen);
});

test('the move list: clicks and ← → Home End step through; a move from an earlier position asks to take back the rest', async () => {
  await move('d2', 'd4');
  await page.waitForFunction(() => window.tavik.app.game.plies.length === 4, { timeout: 20000 });
  await idle();
  const full = await state();
  await page.keyboard.press('Home');
  await idle();
  assert.equal((await state()).boardFen, 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR');
  await page.keyboard.press('ArrowRight');
  await idle();
  let s = await state();
  assert.equal(s.current, 'e4', JSON.stringify([s, await page.evaluate(() => document.activeElement.outerHTML.slice(0, 100))]));
  assert.equal(await pieceOn('e4'), 'wp');
  await page.click('#moves button[data-ply="3"]');
  await idle();
  s = await state();
  assert.equal(s.current, 'd4');
  assert.match(s.status, /Showing move 3 of 4/);
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('End');
  await idle();
  s = await state();
  assert.equal(s.cursor, 4);
  assert.equal(s.boardFen, full.boardFen);

  // From the position after 1. e4 ...: playing Nf3 there asks first.
  await page.click('#moves button[data-ply="2"]');
  await idle();
  await move('g1', 'f3');
  await page.waitForSelector('#confirm[open]');
  await page.click('#confirm-no');
  await idle();
  s = await state();
  assert.deepEqual(s.sans, full.sans);
  await move('g1', 'f3');
  await page.waitForSelector('#confirm[open]');
  await page.click('#confirm-yes');
  await page.waitForFunction(() => window.tavik.app.game.plies.length === 4 && window.tavik.app.game.plies[2].san === 'Nf3', { timeout: 20000 });
  await idle();
  s = await state();
  assert.deepEqual(s.sans.slice(0, 3), [...full.sans.slice(0, 2), 'Nf3']);
});

test('an illegal move says why, and the game stays as it was', async () => {
  for (const [fen, from, to, reason] of [
    ['4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1', 'e2', 'c3', /would leave the king in check/],
    ['4k3/8/8/8/8/8/3P4/r3K3 w - - 0 1', 'd2', 'd3', /does not answer the check/],
    ['4k3/8/8/8/8/8/3P4/4K3 w - - 0 1', 'd2', 'e3', /a pawn does not move that way/],
  ]) {
    await setFen(fen);
    await idle();
    await move(from, to);
    const s = await state();
    assert.match(s.status, reason);
    assert.deepEqual(s.sans, []);
    assert.equal(s.boardFen, fen.split(' ')[0]);
  }
  await newGame();
});

test('FEN set-up: Enter submits, each refusal gives its reason, the box is not overwritten while typing, the person says who moves', async () => {
  const before = await state();
  for (const [fen, reason] of [
    ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1', /rank 1 has 7 squares instead of 8/],
    ['8/8/8/8/8/8/8/8 w - - 0 1', /board is empty/],
    ['4k3/8/8/8/8/8/8/4KK2 w - - 0 1', /exactly one king/],
    ['4k3/8/8/8/8/8/8/4K3 x - - 0 1', /side to move/],
    ['4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1', /not to move is in check/],
  ]) {
    await setFen(fen);
    const s = await state();
    assert.match(s.fenError, reason, fen);
    // The reason in the status line stays inside its two lines.
    assert.ok(await page.$eval('#status', (el) => el.scrollHeight <= el.clientHeight), `the status spills: ${s.status}`);
    assert.equal(s.boardFen, before.boardFen);
    assert.deepEqual(s.sans, before.sans);
  }

  // Tavik moves first from a set-up when the person says so; meanwhile the
  // person's typing in the box stays.
  await setFen('r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3', null);
  assert.match((await state()).status, /who plays White/);
  await page.click('#first-tavik');
  await page.click('#fen', { clickCount: 3 });
  await page.type('#fen', 'half typed');
  await page.waitForFunction(() => window.tavik.app.game.plies.length === 1, { timeout: 20000 });
  await idle();
  assert.equal(await page.$eval('#fen', (el) => el.value), 'half typed');
  assert.match((await state()).status, /Your move \(Black\)/);

  // Mate in one by clicks after choosing to move first.
  await setFen('r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4', 'you');
  await idle();
  await move('f3', 'f7');
  await waitStatus(/Checkmate: White wins/);
  const s = await state();
  assert.deepEqual(s.sans, ['Qxf7#']);
  assert.match(s.list, /1-0/);
});

test('game ends from the rules library: stalemate, insufficient material, the 50-move rule, threefold repetition', async () => {
  await setFen('7k/5Q2/6K1/8/8/8/8/8 b - - 0 1');
  await waitStatus(/Stalemate/);
  // A lone knight cannot mate: drawn as soon as it is set up; Kxc3 of a rook leaves two kings.
  await setFen('8/8/8/4k3/8/2n5/3K4/8 w - - 0 1');
  await waitStatus(/insufficient material/);
  await setFen('8/8/8/4k3/8/2r5/3K4/8 w - - 0 1');
  await idle();
  await move('d2', 'c3');
  await waitStatus(/insufficient material/);
  assert.deepEqual((await state()).sans, ['Kxc3']);
  await setFen('7k/8/8/8/8/8/8/R6K w - - 99 80');
  await idle();
  await move('a1', 'a2');
  await waitStatus(/50-move/);
  // Knights out and back twice by hand: the start comes back a third time.
  await newGame();
  await page.click('#analyse');
  for (let i = 0; i < 2; i++) {
    for (const [from, to] of [['g1', 'f3'], ['g8', 'f6'], ['f3', 'g1'], ['f6', 'g8']]) {
      await move(from, to);
      await idle();
    }
  }
  await waitStatus(/threefold repetition/);
  await page.click('#analyse');
  await idle();
});

test('Chess960 from an X-FEN and a Shredder FEN: castling by king onto rook, the engine in Chess960 mode, play goes on', async () => {
  for (const fen of ['nqrnbbkr/pppppppp/8/8/8/8/PPPPPPPP/NQRNB1KR w KQkq - 0 1', 'nqrnbbkr/pppppppp/8/8/8/8/PPPPPPPP/NQRNB1KR w HChc - 0 1']) {
    const from = await sentCount();
    await setFen(fen);
    await idle();
    await clickSquare('g1');
    await page.waitForFunction(() => window.tavik.board.getMarkers().some((m) => m.type.class === 'marker-dot'));
    assert.deepEqual(await markers('marker-dot'), ['f1', 'h1'], fen);
    await clickSquare('h1');
    await page.waitForFunction(() => window.tavik.app.game.plies.length === 2, { timeout: 20000 });
    await idle();
    const s = await state();
    assert.equal(s.sans[0], 'O-O');
    assert.equal(s.ucis[0], 'g1h1');
    assert.equal(await pieceOn('g1'), 'wk');
    assert.equal(await pieceOn('f1'), 'wr');
    assert.match(s.status, /Your move \(White\)/);
    const all = await sentSince(0);
    const go = all.findIndex((l, i) => i >= from && l.startsWith('go '));
    assert.equal(optionAt(all, 'UCI_Chess960', go), 'true');
    assert.match(all[go - 1], / moves g1h1$/);
    assert.equal(s.boardFen, s.fen.split(' ')[0]);
  }
});

test('a random Chess960 start with Tavik as White; promotion by the dialog', async () => {
  await newGame({ colour: 'black', variant: 'chess960' });
  await page.waitForFunction(() => window.tavik.app.game.plies.length === 1, { timeout: 20000 });
  await idle();
  const start = await page.evaluate(() => window.tavik.app.game.startFen);
  assert.match(start.split(' ')[2], /^([A-H]{2}[a-h]{2}|KQkq)$/);
  assert.match((await state()).status, /Your move \(Black\)/);
  assert.equal(await page.evaluate(() => window.tavik.view.orientation()), 'black');

  await page.click('#analyse');
  await setFen('8/P6k/8/8/8/8/8/K7 w - - 0 1');
  await waitStatus(/Analysing/);
  await move('a7', 'a8');
  await page.waitForSelector('.promotion-dialog-button[data-piece="wn"]', { visible: true });
  await page.click('.promotion-dialog-button[data-piece="wn"]');
  await page.waitForFunction(() => window.tavik.app.game.plies.length === 1);
  await idle();
  assert.deepEqual((await state()).sans, ['a8=N']);
  assert.equal(await pieceOn('a8'), 'wn');
  await page.click('#analyse');
  await idle();
});

test('the level reaches the engine as UCI_LimitStrength and UCI_Elo, the book is on in play and off in analysis', async () => {
  const labels = await page.$$eval('#level option', (os) => os.map((o) => o.textContent));
  assert.equal(labels.length, 8);
  assert.match(labels[7], /full strength/);
  const chosen = await page.$eval('#level', (el) => el.selectedOptions[0].textContent);
  const elo = Number(chosen.match(/· (\d+)/)[1]);
  assert.ok(elo >= 900 && elo <= 1300, chosen);
  for (const [index, expect] of [['1', /UCI_LimitStrength value true[\s\S]*UCI_Elo value \d+/], ['7', /UCI_LimitStrength value false/]]) {
    await page.select('#level', index);
    const from = await sentCount();
    await newGame({ colour: 'black' });
    await page.waitForFunction(() => window.tavik.app.game.plies.length === 1, { timeout: 20000 });
    const sent = (await sentSince(from)).join('\n');
    assert.match(sent, expect);
    assert.match(sent, /go movetime 300/);
    // The book: set once and on for every search in play.
    const all = await sentSince(0);
    assert.equal(optionAt(all, 'OwnBook', all.lastIndexOf('go movetime 300')), 'true');
    assert.ok(all.includes('setoption name BookFile value /book.bin'));
  }
  await idle();
  const from = await sentCount();
  await page.click('#analyse');
  await waitStatus(/Analysing/);
  await page.waitForFunction((n) => window.sent.slice(n).includes('go infinite'), {}, from);
  const all = await sentSince(0);
  assert.equal(optionAt(all, 'OwnBook', all.lastIndexOf('go infinite')), 'false');
  assert.equal(optionAt(all, 'UCI_LimitStrength', all.lastIndexOf('go infinite')), 'false');
  await page.click('#analyse');
  await idle();
  await page.select('#level', '3');
});

test('the levels follow the UCI_Elo range the engine announces', async () => {
  // An engine with a strength limit: its option line is added to the worker's answer to "uci".
  const p = clickThroughTabs(await browser.newPage());
  await forgetGame(p);
  await p.evaluateOnNewDocument(() => {
    const Real = window.Worker;
    window.Worker = class extends Real {
      constructor(...args) {
        super(...args);
        this.addEventListener('message', (e) => {
          if (e.data === 'uciok' && e.isTrusted) e.stopImmediatePropagation(); // the real one; ours follows
        });
        const send = this.postMessage.bind(this);
        this.postMessage = (line) => {
          send(line);
          if (line === 'uci') {
            setTimeout(() => {
              for (const l of ['option name UCI_Elo type spin default 1350 min 600 max 2400', 'uciok']) this.dispatchEvent(new MessageEvent('message', { data: l }));
            }, 300);
          }
        };
      }
    };
  });
  await p.goto(`${server.url}/index.html`);
  await p.waitForFunction(() => /full strength \(about 2400\)/.test(document.getElementById('level').textContent), { timeout: 20000 });
  const labels = await p.$$eval('#level option', (os) => os.map((o) => o.textContent));
  assert.equal(labels.length, 8);
  assert.match(labels[0], /· 600$/);
  const chosen = await p.$eval('#level', (el) => el.selectedOptions[0].textContent);
  assert.match(chosen, /· 1(0|1|2)\d\d$/);
  // Tavik's first move of a game at that level goes with its rating.
  const sent = [];
  await p.exposeFunction('sentLine', (l) => sent.push(l));
  await p.evaluate(() => { const w = window.tavik.engine.worker; const post = w.postMessage; w.postMessage = (l) => { window.sentLine(l); post(l); }; });
  await newGame({ colour: 'black' }, p);
  await p.waitForFunction(() => window.tavik.app.game.plies.length === 1, { timeout: 20000 });
  assert.ok(sent.includes(`setoption name UCI_Elo value ${chosen.match(/(\d+)$/)[1]}`), sent.join('\n'));
  await p.close();
});

test('a 1+0 game on a short clock: Tavik plays on wtime/btime, the flag falls, the clocks stop; draw offer and resignation', async () => {
  await page.evaluate(() => { window.tavik.app.clockOverride = { base: 4000 }; });
  await newGame({ time: '1+0' });
  const from = await sentCount();
  await move('e2', 'e4');
  await page.waitForFunction(() => window.tavik.app.game.plies.length === 2, { timeout: 20000 });
  const go = (await sentSince(from)).find((l) => l.startsWith('go '));
  assert.match(go, /^go wtime \d+ btime \d+ winc 0 binc 0$/);
  // Nobody moves for White: its clock runs out.
  await waitStatus(/White's flag fell: Black wins on time/, page, 15000);
  assert.equal(await page.$eval('#clock-bottom', (el) => el.classList.contains('flagged')), true);
  const shown = await page.$eval('#clock-bottom .clock-time', (el) => el.textContent);
  assert.match(shown, /^0:00\.0/);
  await sleep(300);
  assert.equal(await page.$eval('#clock-bottom .clock-time', (el) => el.textContent), shown);
  assert.equal(await page.evaluate(() => window.tavik.clocks.running), null);
  // The board takes no move after the end: no piece can be picked up.
  await clickSquare('d2');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.deepEqual(await markers('marker-dot'), []);

  await page.evaluate(() => { window.tavik.app.clockOverride = null; });
  await newGame({ time: '10+5' });
  await page.click('#offer-draw');
  await waitStatus(/declines the draw/);
  await page.click('#resign');
  await page.waitForSelector('#confirm[open]');
  await page.click('#confirm-yes');
  await waitStatus(/You resigned: Black wins/);

  // After move 30 Tavik takes a draw when it does not stand better: here it is a rook down.
  await page.select('#time-control', 'move:300');
  await setFen('4k3/8/8/8/8/8/8/R3K3 b - - 0 41', 'tavik');
  await page.waitForFunction(() => window.tavik.app.game.plies.length === 1, { timeout: 20000 });
  await idle();
  await page.click('#offer-draw');
  await waitStatus(/Draw agreed/);
  await newGame();
});

test('the evaluation bar: signed mates from White\'s side, flips with the board (button and f), AA contrast, reset by a new game; old lines go after mate', async () => {
  const bar = () => page.evaluate(() => {
    const el = document.getElementById('evalbar');
    const black = el.querySelector('.evalbar-black').getBoundingClientRect();
    const box = el.getBoundingClientRect();
    const text = el.querySelector('.evalbar-text');
    const t = text.getBoundingClientRect();
    return { score: el.dataset.score, blackAtTop: Math.abs(black.top - box.top) < 2, blackHeight: black.height / box.height,
      textTop: t.top - box.top, textColour: getComputedStyle(text).color,
      under: document.elementsFromPoint(t.left + t.width / 2, t.top + t.height / 2).map((e) => getComputedStyle(e).backgroundColor) };
  });
  // White mates in two: +M2 with White at the bottom, the text on White's part.
  await page.click('#analyse');
  await setFen('7k/8/5K2/8/8/8/8/6Q1 b - - 0 1');
  const settled = (re, black) => page.waitForFunction((src, want) => {
    const el = document.getElementById('evalbar');
    const share = el.querySelector('.evalbar-black').getBoundingClientRect().height / el.getBoundingClientRect().height;
    return new RegExp(src).test(el.dataset.score) && Math.abs(share - want) < 0.02;
  }, { timeout: 10000 }, re.source, black);
  await settled(/^\+M/, 0);
  let b = await bar();
  assert.equal(b.score, '+M1');
  assert.ok(b.blackHeight < 0.05);
  assert.ok(b.textTop > 100, 'the figure is not at White\'s end');
  const lines = await page.$$eval('#pv > div', (els) => els.map((e) => e.textContent));
  assert.match(lines[0], /^\+M1 d\d+ 1… Kh7 2\. Qg7#/);

  // Flipped: Black's part at the bottom; Black to win shows a minus.
  await page.click('#flip');
  await setFen('6q1/8/8/8/8/5k2/8/7K w - - 0 1');
  await settled(/^\u2212M/, 1);
  b = await bar();
  assert.equal(b.blackAtTop, false);
  assert.ok(b.blackHeight > 0.95);
  assert.ok(b.textTop > 100, 'the figure is not at Black\'s end of the flipped bar');
  const contrast = (fg, bg) => {
    const lum = (c) => {
      const [r, g, b2] = c.match(/\d+/g).slice(0, 3).map(Number).map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b2;
    };
    const [l1, l2] = [lum(fg), lum(bg)].sort((x, y) => y - x);
    return (l1 + 0.05) / (l2 + 0.05);
  };
  const bg = b.under.find((c) => c !== 'rgba(0, 0, 0, 0)');
  assert.ok(contrast(b.textColour, bg) >= 4.5, `${b.textColour} on ${bg}`);
  await page.click('#flip');

  // Mate on the board in analysis: the old lines go.
  await setFen('6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1');
  await page.waitForFunction(() => document.querySelectorAll('#pv > div').length > 0, { timeout: 10000 });
  await move('d1', 'd8');
  await waitStatus(/Checkmate: White wins/);
  assert.equal(await page.$eval('#pv', (el) => el.textContent), '');
  await settled(/^1-0$/, 0);
  await page.click('#analyse');
  await newGame();
  await settled(/^$/, 0.5);
  b = await bar();
  assert.equal(b.score, '');
  assert.ok(Math.abs(b.blackHeight - 0.5) < 0.02);
});

test('flip: the button and f turn the board, the clocks and the bar', async () => {
  const look = () => page.evaluate(() => ({
    orientation: window.tavik.view.orientation(),
    top: document.getElementById('clock-top').dataset.colour,
    flipped: document.getElementById('evalbar').classList.contains('flipped'),
  }));
  assert.deepEqual(await look(), { orientation: 'white', top: 'black', flipped: false });
  await page.click('#flip');
  await page.waitForFunction(() => window.tavik.view.orientation() === 'black');
  assert.deepEqual(await look(), { orientation: 'black', top: 'white', flipped: true });
  await page.keyboard.press('f');
  await page.waitForFunction(() => window.tavik.view.orientation() === 'white');
  assert.deepEqual(await look(), { orientation: 'white', top: 'black', flipped: false });
});

test('keyboard: Tab reaches the board, arrows and Enter make a move, and the moves are announced', async () => {
  await page.click('header h1'); // Tab goes on from the top of the page
  await page.evaluate(() => {
    window.announced = [];
    new MutationObserver(() => window.announced.push(document.getElementById('announce').textContent))
      .observe(document.getElementById('announce'), { childList: true, characterData: true, subtree: true });
  });
  // Past the header's two switches (sound, dark mode).
  for (let i = 0; i < 3 && !(await page.evaluate(() => document.activeElement === window.tavik.board.view.svg)); i++) await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement === window.tavik.board.view.svg), true,
    `Tab reached ${await page.evaluate(() => document.activeElement.outerHTML.slice(0, 80))}`);
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowUp', 'Enter', 'ArrowUp', 'ArrowUp', 'Enter']) {
    await page.keyboard.press(key);
  }
  await page.waitForFunction(() => window.announced.some((t) => /Tavik played \S+/.test(t)), { timeout: 20000 })
    .catch(async () => { throw new Error(JSON.stringify([await state(), await page.evaluate(() => window.announced)])); });
  assert.ok((await page.evaluate(() => window.announced)).includes('White played pawn e4'));
  await idle();
  assert.equal((await state()).sans[0], 'e4');
});

test('axe-core finds no moderate, serious or critical violation', async () => {
  await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  const found = await page.evaluate(async () => (await window.axe.run(document)).violations
    .filter((v) => v.impact === 'moderate' || v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
  assert.deepEqual(found, []);
});

test('a 390 × 844 phone: board, clocks, status and moves on the screen, and nothing moves under the finger; landscape and a laptop fit', async () => {
  const phone = await openPage(390, 844);
  const boxes = () => phone.evaluate(() => Object.fromEntries(['board', 'clock-top', 'clock-bottom', 'status', 'moves'].map((id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return [id, { top: r.top, bottom: r.bottom, left: r.left, right: r.right }];
  })));
  await phone.select('#time-control', 'move:300');
  await phone.click('#new-game');
  await idle(phone);
  await phone.evaluate(() => window.scrollTo(0, 0));
  const first = await boxes();
  for (const [id, r] of Object.entries(first)) {
    assert.ok(r.top >= 0 && r.bottom <= 844 && r.left >= 0 && r.right <= 390, `${id} is off the screen: ${JSON.stringify(r)}`);
  }
  await move('e2', 'e4', phone);
  await phone.waitForFunction(() => window.tavik.app.game.plies.length === 2, { timeout: 20000 });
  await idle(phone);
  await move('e4', 'e6', phone); // a refusal: another text in the status line
  await idle(phone);
  await phone.screenshot({ path: path.join(outputDir, 'phone.png') });
  assert.deepEqual(await boxes(), first);

  await phone.setViewport({ width: 844, height: 390 });
  await phone.evaluate(() => window.scrollTo(0, 0));
  const land = await boxes();
  for (const id of ['board', 'clock-top', 'clock-bottom', 'status']) {
    assert.ok(land[id].top >= 0 && land[id].bottom <= 390, `${id} off the landscape screen: ${JSON.stringify(land[id])}`);
  }

  // A laptop's screen: the panel beside the game is taller than the board,
  // yet both clocks stay beside the board, the lower one at its lower edge.
  await phone.setViewport({ width: 1280, height: 800 });
  await phone.evaluate(() => window.scrollTo(0, 0));
  const laptop = await boxes();
  for (const id of ['board', 'clock-top', 'clock-bottom', 'status', 'moves']) {
    assert.ok(laptop[id].top >= 0 && laptop[id].bottom <= 800, `${id} off the laptop screen: ${JSON.stringify(laptop[id])}`);
  }
  assert.ok(Math.abs(laptop['clock-bottom'].bottom - laptop.board.bottom) < 8, JSON.stringify(laptop));
  await phone.close();
});

// Random games through the page's own game code: after every ply, the FEN
// chessops gives and the FEN the engine prints for the page's position
// command are the same (castling rights compared as chessops reads them).
test('50 random games: the page\'s position and the engine\'s printposition agree after every ply', async () => {
  const mismatches = await page.evaluate(async () => {
    const { rules, engine } = window.tavik;
    await engine.stop();
    let seed = 12345;
    const rand = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
    const starts = [
      rules.START_FEN,
      'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1',
      'nqrnbbkr/pppppppp/8/8/8/8/PPPPPPPP/NQRNB1KR w KQkq - 0 1',
      '8/P1k5/8/8/8/8/1p4K1/8 w - - 0 1',
    ];
    const out = [];
    for (let g = 0; g < 50; g++) {
      const startFen = g < 4 ? starts[g] : g % 3 === 0 ? rules.chess960Fen(rand(960)) : starts[g % 4];
      const read = rules.readFen(startFen);
      const game = rules.newGame(read.pos, read.chess960);
      await engine.run([`setoption name UCI_Chess960 value ${read.chess960}`]);
      engine.values.UCI_Chess960 = String(read.chess960);
      for (let ply = 0; ply < 16; ply++) {
        const pos = rules.positionAt(game);
        const moves = [];
        for (const [from, tos] of pos.allDests()) for (const to of tos) {
          const role = pos.board.get(from).role;
          if (role === 'pawn' && (to >> 3 === 0 || to >> 3 === 7)) for (const promotion of ['queen', 'knight']) moves.push({ from, to, promotion });
          else moves.push({ from, to });
        }
        if (moves.length === 0) break;
        // Castling and captures first when there are some: they are where notations differ.
        const special = moves.filter((m) => pos.board.get(m.to) || m.promotion);
        const move = special.length && rand(2) ? special[rand(special.length)] : moves[rand(moves.length)];
        rules.play(game, move);
        const lines = await engine.collect([rules.positionCommand(game), 'printposition'], /^#   FEN: /);
        const printed = lines.find((l) => l.startsWith('#   FEN: ')).slice(9).trim();
        const engineFen = rules.readFen(printed);
        const mine = rules.fenOf(rules.positionAt(game));
        if (engineFen.reason || rules.fenOf(engineFen.pos) !== mine) out.push({ start: startFen, moves: game.plies.map((p) => p.uci).join(' '), mine, printed });
        if (rules.outcome(game)) break;
      }
    }
    return out;
  });
  assert.deepEqual(mismatches, []);
});

test('one engine download, and the browser console shows no error', () => {
  assert.equal(wasmRequests.length, 2, wasmRequests.join('\n')); // two pages opened, one worker each
  assert.deepEqual(consoleErrors, []);
  // The app's icons are the only pictures the page ships.
  assert.deepEqual(fs.readdirSync(distDir).filter((f) => f.endsWith('.png') && !/^icon-\d+\.png$/.test(f)), [], 'test output in the deployed folder');
});
