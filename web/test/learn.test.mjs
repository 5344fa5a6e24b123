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
import { Chess, normalizeMove } from 'chessops/chess';
import { parseFen } from 'chessops/fen';
import { makeSanAndPlay } from 'chessops/san';
import { parseUci, makeSquare, parseSquare } from 'chessops/util';
import { attacks } from 'chessops';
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

// The review's data for each move: the position before it, the move, the
// evaluations before and after, the engine's lines from both and the mark.
async function reviewedMoves() {
  return page.evaluate(() => {
    const r = window.tavik.studio.currentReview();
    const { marks } = r.summary();
    return r.ucis.map((uci, k) => ({ ply: k + 1, fen: r.fens[k], uci, before: r.results[k]?.eval, after: r.results[k + 1]?.eval, best: r.results[k]?.pv || [], reply: r.results[k + 1]?.pv || [], mark: marks[k] }));
  });
}

// A line of UCI moves from a FEN in SAN, each ply with the position before
// it, by the rules library alone.
function sanPlies(fen, ucis) {
  const pos = Chess.fromSetup(parseFen(fen).unwrap()).unwrap();
  const out = [];
  for (const uci of ucis) {
    const parsed = parseUci(uci);
    if (!parsed) break;
    const move = normalizeMove(pos, parsed);
    if (!pos.isLegal(move)) break;
    const before = pos.clone();
    out.push({ before, move, san: makeSanAndPlay(pos, move), taken: before.board.get(move.to)?.role || (before.board.getRole(move.from) === 'pawn' && (move.from & 7) !== (move.to & 7) ? 'pawn' : undefined) });
  }
  return { plies: out, end: pos };
}

const numbered = (plies) => plies.map((p, i) => (p.before.turn === 'white' ? `${p.before.fullmoves}.${p.san}` : i === 0 ? `${p.before.fullmoves}…${p.san}` : p.san)).join(' ');
// Whether quoted is the line's start, ended at a move.
const startsLine = (full, quoted) => full === quoted || full.startsWith(`${quoted} `);
const WORD_NUMBERS = { a: 1, an: 1, the: 1, two: 2, three: 3, four: 4, five: 5, six: 6, seven: 7, eight: 8, nine: 9 };
// "a rook, a bishop and two pawns" -> { rook: 1, bishop: 1, pawn: 2 }.
function roleCounts(words) {
  const out = {};
  for (const part of words.split(/, | and /)) {
    const m = part.match(/^(a|an|the|two|three|four|five|six|seven|eight|nine) (pawn|knight|bishop|rook|queen)s?$/);
    if (!m) return null;
    out[m[2]] = (out[m[2]] || 0) + WORD_NUMBERS[m[1]];
  }
  return out;
}
// The material of "the exchange", "a knight for two pawns", ...: { lost, won }.
function materialOf(words) {
  const ex = words.match(/^the exchange(?: for (.+))?$/);
  if (ex) {
    const rest = ex[1] ? roleCounts(ex[1]) : {};
    return rest && { lost: { rook: 1 }, won: { minor: 1, ...rest } };
  }
  const [lost, won] = words.split(' for ');
  const l = roleCounts(lost), w = won ? roleCounts(won) : {};
  return l && w && { lost: l, won: w };
}
// Whether the plies take the counted pieces: by (the side) in the plies.
function takes(plies, by, counts) {
  const got = {};
  for (const p of plies) if (p.before.turn === by && p.taken) got[p.taken] = (got[p.taken] || 0) + 1;
  got.minor = (got.knight || 0) + (got.bishop || 0);
  return Object.entries(counts).every(([role, n]) => (got[role] || 0) >= n);
}
// Half pawns in the words of a score drop.
function halvesOf(words) {
  if (words === 'more than a queen\'s worth') return 18;
  if (words === 'about half a pawn') return 1;
  if (words === 'about a pawn and a half') return 3;
  const m = words.match(/^about (a|two|three|four|five|six|seven|eight) (and a half )?pawns?$/);
  return m ? 2 * WORD_NUMBERS[m[1]] + (m[2] ? 1 : 0) : null;
}
const moverCp = (ev, sign) => (ev.mate !== undefined ? sign * Math.sign(ev.mate) * 1000 : Math.max(-1000, Math.min(1000, sign * ev.cp)));
const mateFor = (ev, sign) => (ev.mate !== undefined && ev.mate !== 0 && Math.sign(ev.mate) === sign ? Math.abs(ev.mate) : null);

// Why the sentence of a marked move is not what its lines show, or null
// when they show it: each kind of sentence is checked against the moves
// and scores it quotes, by the rules library.
function unsupported(m, sentence) {
  const s = sentence.charAt(0).toLowerCase() + sentence.slice(1);
  const mover = m.fen.split(' ')[1] === 'w' ? 'white' : 'black';
  const them = mover === 'white' ? 'black' : 'white';
  const sign = mover === 'white' ? 1 : -1;
  const played = sanPlies(m.fen, [m.uci]);
  const line = sanPlies(m.fen, [m.uci, ...m.reply]).plies;
  const reply = line.slice(1);
  const best = sanPlies(m.fen, m.best).plies;
  const theirs = reply.filter((p, i) => i % 2 === 0).slice(0, 3);
  let x;
  if ((x = s.match(/^allows mate in (\d+): (.+)$/))) {
    return mateFor(m.after, -sign) === Number(x[1]) && x[2] === reply.slice(0, x[2].split(' ').length).map((p) => p.san).join(' ') && x[2].endsWith('#') ? null : 'not the mate of the reply';
  }
  if ((x = s.match(/^allows a forced mate in (\d+), starting with (\S+)$/))) return mateFor(m.after, -sign) === Number(x[1]) && reply[0]?.san === x[2] ? null : 'not the reply\'s mate';
  if ((x = s.match(/^missed mate in (\d+) with (\S+)$/))) return mateFor(m.before, sign) === Number(x[1]) && best[0]?.san === x[2] ? null : 'no mate on the better line';
  if ((x = s.match(/^(?:leaves the (\w+) on ([a-h][1-8]) to (\S+)|puts the (\w+) on ([a-h][1-8]) where (\S+) wins it)$/))) {
    const [role, square, san] = x[1] ? x.slice(1, 4) : x.slice(4, 7);
    const take = reply[0];
    const ok = take && take.san === san && makeSquare(take.move.to) === square && take.taken === role && take.before.board.getColor(take.move.to) === mover
      && (x[1] || makeSquare(played.plies[0].move.to) === square);
    return ok ? null : 'the reply does not take that piece';
  }
  if ((x = s.match(/^allows (\S+), (?:a (\w+) fork of (.+)|pinning .+|a skewer of .+)$/))) {
    const ply = theirs.find((p) => p.san === x[1]);
    if (!ply) return 'not among the reply\'s first moves';
    if (!x[2]) return null;
    const after = ply.before.clone();
    after.play(ply.move);
    const piece = after.board.get(ply.move.to);
    const hit = attacks(piece, ply.move.to, after.board.occupied);
    const targets = x[3].split(/, | and /).map((t) => (t === 'the king' ? after.board.kingOf(mover) : t.match(/on ([a-h][1-8])$/) && parseSquare(t.match(/on ([a-h][1-8])$/)[1])));
    return piece.role === x[2] && targets.length >= 2 && targets.every((t) => t !== undefined && hit.has(t) && after.board.getColor(t) === mover) ? null : 'the piece does not attack those';
  }
  if ((x = s.match(/^loses (.+) after (.+)$/))) {
    const material = materialOf(x[1]);
    const quoted = line.slice(0, x[2].split(' ').length);
    return material && startsLine(numbered(line), x[2]) && takes(quoted, them, material.lost) && takes(quoted, mover, material.won) ? null : 'the line does not take that';
  }
  if ((x = s.match(/^misses (\S+), which wins (.+) \((.+)\)$/))) {
    const material = materialOf(x[2]);
    const quoted = best.slice(0, x[3].split(' ').length);
    return material && best[0]?.san === x[1] && startsLine(numbered(best), x[3]) && takes(quoted, mover, material.lost) && takes(quoted, them, material.won) ? null : 'the better line does not win that';
  }
  if ((x = s.match(/^lets the ([a-h])-pawn through to promote: (.+)$/))) {
    const moves = x[2].split(', ');
    const sans = reply.filter((p) => p.before.turn === them).map((p) => p.san);
    let at = 0;
    for (const san of sans) if (san === moves[at]) at++;
    return at === moves.length && moves[moves.length - 1].includes('=') ? null : 'the reply does not promote that pawn';
  }
  if ((x = s.match(/^weakens the pawns in front of the king: the line goes (.+)$/))) {
    return played.plies[0].before.board.getRole(played.plies[0].move.from) === 'pawn' && x[1] === reply.slice(0, x[1].split(' ').length).map((p) => p.san).join(' ') && /[+#]$/.test(x[1]) ? null : 'the reply does not check';
  }
  if ((x = s.match(/^gives away (.+)$/))) {
    if (m.mark === 'inaccuracy') return 'an inaccuracy gets no score drop';
    const halves = Math.round(Math.max(0, moverCp(m.before, sign) - moverCp(m.after, sign)) / 50);
    const said = halvesOf(x[1]);
    return said !== null && (said === 18 ? halves >= 18 : said === halves) ? null : `the scores drop by ${halves} half pawns`;
  }
  return 'no sentence of the review';
}

test('a review explains each mistake with what its line shows, under the move, in the review and in the PGN', async () => {
  await loadPgn(fixture('learn-mistakes.pgn'));
  await reviewGame();
  const moves = await reviewedMoves();
  const shown = await page.$$eval('#moves .why', (els) => els.map((el) => [Number(el.dataset.ply), el.textContent]));
  const says = (ply) => shown.find(([p]) => p === ply)?.[1];
  const dump = JSON.stringify(shown);
  // Every sentence is one its lines show, and only marked moves carry one;
  // each mistake and blunder gets one unless it was the engine's own move
  // (its next search saw further: nothing to say).
  for (const [ply, sentence] of shown) {
    const m = moves[ply - 1];
    assert.ok(m.mark, `ply ${ply} has a sentence but no mark: ${dump}`);
    assert.equal(unsupported(m, sentence), null, `ply ${ply}: "${sentence}" from ${JSON.stringify(m)}`);
  }
  for (const m of moves) {
    if (m.mark !== 'mistake' && m.mark !== 'blunder') continue;
    assert.equal(!!says(m.ply), m.best[0] !== m.uci, `ply ${m.ply} (${m.mark}, the engine's line ${m.best.join(' ')}): ${dump}`);
  }
  // The trap's moves are all marked: 4.Nxe5 into it, 5.Nxf7 deeper in, 7.Be2 into the mate, 7…Qxe2+ past it, and the knight's raid after.
  const marked = moves.filter((m) => m.mark).map((m) => m.ply);
  for (const ply of [7, 9, 13, 14, 17, 18, 25]) assert.ok(marked.includes(ply), `ply ${ply} is not marked: ${JSON.stringify(marked)}`);
  // The motifs the game shows whatever the engine's table held: a missed
  // mate, a piece left to be taken, a knight fork.
  const expected = [
    [14, 'Missed mate in 1 with Nf3#'],
    [18, 'Leaves the rook on h8 to Nxh8'],
    [25, 'Allows Nf4+, a knight fork of the king and the rook on g2'],
  ];
  for (const [ply, sentence] of expected) assert.equal(says(ply), sentence, `ply ${ply}: ${dump}`);
  await clickMove(18);
  assert.match(await text('#review-why'), /^Leaves the rook on h8 to Nxh8\.$/);
  const unexplained = moves.find((m) => !says(m.ply));
  await clickMove(unexplained.ply);
  assert.equal(await text('#review-why'), '');
  await page.click('#pgn-export');
  const pgn = await page.$eval('#pgn-text', (el) => el.value);
  assert.match(pgn, /Nf6 \$4 \{ Blunder: leaves the rook on h8 to Nxh8\. Kxf7 was best\. \[%eval -?[\d.]+\] \}/);
  assert.match(pgn, /Qxe2\+ \$4 \{ Blunder: missed mate in 1 with Nf3#\. Nf3# was best\. \[%eval -?[\d.]+\] \}/);

  // Material lost along the line: a rook for a knight.
  await loadPgn(fixture('learn-exchange.pgn'));
  await reviewGame();
  assert.equal(await page.$eval('#moves .why[data-ply="1"]', (el) => el.textContent), 'Loses the exchange after 30.Rxd4 exd4');
});

test('practise the mistakes: a puzzle hinted and solved, a wrong try refused, one revealed on the board', async () => {
  await loadPgn(fixture('learn-mistakes.pgn'));
  await reviewGame();
  await page.click('#practice-start');
  await page.waitForFunction(() => !document.getElementById('practice-area').hidden);
  // A puzzle for each mistake and blunder of the review, in the game's order.
  const moves = await reviewedMoves();
  const mistakes = moves.filter((m) => m.mark === 'mistake' || m.mark === 'blunder');
  const titles = mistakes.map((m) => `move ${m.fen.split(' ')[5]}${m.fen.split(' ')[1] === 'w' ? '.' : '…'}, where`);
  // Steps on with "Next puzzle" to the one of ply (the move that led to it).
  const puzzleAt = async (ply) => {
    const n = mistakes.findIndex((m) => m.ply === ply) + 1;
    assert.ok(n > 0, `no puzzle for ply ${ply}: ${JSON.stringify(mistakes.map((m) => m.ply))}`);
    for (;;) {
      const title = await text('#practice-title');
      const at = Number(title.match(/^Puzzle (\d+) of (\d+): /)?.[1]);
      assert.ok(title.startsWith(`Puzzle ${at} of ${mistakes.length}: ${titles[at - 1]}`), `${title} for ${JSON.stringify(mistakes)}`);
      if (at === n) return;
      await page.click('#practice-next');
      await page.waitForFunction((k) => document.getElementById('practice-title').textContent.startsWith(`Puzzle ${k} of`), {}, at + 1);
    }
  };
  // 5.Nxf7?? (after 4…Qg5), White to find Bxf7+.
  await puzzleAt(9);
  assert.match(await text('#practice-title'), /^Puzzle \d+ of \d+: move 5\., where Nxf7 was played$/);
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
  // 7…Qxe2+?? later on: revealed, the line played on the board to its mate.
  await puzzleAt(14);
  assert.match(await text('#practice-title'), /^Puzzle \d+ of \d+: move 7…, where Qxe2\+ was played$/);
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
