// Mistakes in words, in node: the exchange arithmetic against the engine's
// own "see" command, and the sentences of marked moves against the lines
// the engine gave for them (taken from reviews with the native engine).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { parseFen } from 'chessops/fen';
import { Chess } from 'chessops/chess';
import { makeUci } from 'chessops/util';
import { see, explainMove, scoreDropWords } from '../page/explain.js';
import { gamePositions } from '../page/review.js';
import { importPgn } from '../page/pgnio.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const nativeEngine = process.env.TAVIK_NATIVE || path.resolve(here, '../../build/tavik');
const position = (fen) => Chess.fromSetup(parseFen(fen).unwrap()).unwrap();

test('the exchange values agree with the engine on every move of its bench and perft positions, a game\'s positions and x-ray stacks', () => {
  const source = fs.readFileSync(path.resolve(here, '../../src/protocol/debug/debug.cpp'), 'utf8');
  const bench = [...source.matchAll(/^\s+"([1-8pnbrqkPNBRQK/]+ [wb] \S+ \S+ \d+ \d+)",$/gm)].map((m) => m[1]);
  assert.ok(bench.length >= 30, 'the bench positions were not found');
  const perft = fs.readFileSync(path.resolve(here, '../../tests/data/perft.epd'), 'utf8').split('\n').filter(Boolean).map((l) => l.split(' ;')[0]);
  // Every position of the fixture game with its raids and recaptures.
  const { fens: gameFens } = gamePositions(...(() => {
    const g = importPgn(fs.readFileSync(path.resolve(here, '../../tests/data/web/learn-mistakes.pgn'), 'utf8')).game;
    return [g.startFen, g.ucis];
  })());
  const fens = [
    ...bench,
    ...perft,
    ...gameFens,
    // Rooks and queens stacked on a file, bishops behind a pawn, en passant
    // and a promotion capture, a king that may not take last.
    '3rk3/3r4/2p5/3p4/8/8/3R4/3RK2Q w - - 0 1',
    '4k3/8/8/3p4/4P3/5B2/6Q1/4K3 w - - 0 1',
    '4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1',
    '1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1',
    '4k3/8/8/8/3q4/4K3/8/3r4 w - - 0 1',
  ];
  const lines = ['uci'];
  const expected = [];
  for (const fen of fens) {
    const pos = position(fen);
    const moves = [];
    for (const [from, dests] of pos.allDests()) {
      for (const to of dests) {
        if (pos.board.getColor(to) === pos.turn) continue; // castling as king takes rook
        const promotion = pos.board.getRole(from) === 'pawn' && (to >> 3) % 7 === 0 ? 'queen' : undefined;
        moves.push({ from, to, promotion });
      }
    }
    lines.push(`position fen ${fen}`, `see ${moves.map(makeUci).join(' ')}`);
    for (const m of moves) expected.push(`# SEE ${makeUci(m)}: ${see(pos, m)}  (${fen})`);
  }
  lines.push('quit');
  const out = execFileSync(nativeEngine, { input: lines.join('\n') + '\n', encoding: 'utf8' }).split('\n').filter((l) => l.startsWith('# SEE'));
  assert.equal(out.length, expected.length, `${nativeEngine} answered ${out.length} of ${expected.length} see queries: an engine built before the see command? (TAVIK_NATIVE names another)`);
  out.forEach((line, i) => assert.equal(line, expected[i].replace(/  \(.*$/, ''), expected[i]));
});

// why, position before the move, the move, White's scores before and after,
// the engine's line from before, its line from after, the mark, the sentence.
const CASES = [
  ['a piece left to be taken', 'r1b1kbnr/pppp1Npp/8/8/8/8/PPPPKP1P/RNB2R2 b kq - 0 9', 'g8f6', {cp: -354}, {cp: 382},
    'e8f7 b1c3 f8d6 f2f4 g8h6 c3b5 h8e8 e2d1 h6g4 b5d6 c7d6 h2h4',
    'f7h8 f8d6 d2d4 e8f8 f1g1 d6h2 g1g2 h2d6 c1g5 b7b5 g5f6 g7f6',
    'blunder', 'leaves the rook on h8 to Nxh8'],
  ['the piece just moved is taken', 'r3k2N/pbpp2pp/1p1b1n2/6B1/8/3P4/PPP1KP1P/RN4R1 b q - 4 13', 'd6f4', {cp: 343}, {cp: 643},
    'd6h2 g1e1 e8a8 h8f7 d8e8 e2f1 e8e1 f1e1 b7d5 g5f6 g7f6 f7h6',
    'g5f4 e8f8 f4c7 f8g8 h8g6 h7g6 b1c3 a8e8 e2d2 g8f7 a1e1 b7f3',
    'mistake', 'puts the bishop on f4 where Bxf4 wins it'],
  ['a rook lost along captures and quiet moves', 'r1b1kbnr/pppp1ppp/8/4N1q1/2BnP3/8/PPPP1PPP/RNBQK2R w KQkq - 1 5', 'e5f7', {cp: -70}, {cp: -424},
    'c4f7 e8e7 e1h1 g5e5 f7d5 g8f6 b1c3 f6d5 e4d5 e7d8',
    'g5g2 d2d3 g2h1 e1d2 f8b4 c2c3 d4f3 d2c2 h1d1 c2d1',
    'blunder', 'loses a rook after 5.Nxf7 Qxg2 6.d3 Qxh1+'],
  ['the exchange lost', 'r2kr3/pb3Rpp/1p6/4N3/3P4/3BP3/PPK3PP/7n b - - 2 19', 'e8e5', {cp: -237}, {cp: -9},
    'e8e7 f7e7 d8e7 d3h7 b7g2 e3e4 a8c8 c2b3 g2h3 h7g6',
    'd4e5 a8c8 c2b1 c8c7 f7c7 d8c7 g2g3 g7g6 e3e4 b7c6',
    'blunder', 'loses the exchange after 19\u2026Rxe5 20.dxe5'],
  ['a knight lost through a queen trade', 'r1bqkb1r/pppn1ppp/5n2/3p2B1/3P4/2N5/PP2PPPP/R2QKBNR w KQkq - 0 6', 'c3d5', {cp: 6}, {cp: -175},
    'g1f3 d7b6 e2e3 f8d6 f1d3 e8h8 e1h1 c8e6 a1c1 f8e8',
    'f6d5 g5d8 f8b4 d1d2 b4d2 e1d2 e8d8 e2e4 d5f6 f1d3',
    'blunder', 'loses a knight for a pawn after 6.Nxd5 Nxd5 7.Bxd8 Bb4+ 8.Qd2 Bxd2+ 9.Kxd2 Kxd8'],
  ['mate allowed, the line ends in mate', 'r1b1kbnr/pppp1Npp/8/8/2Bnq3/8/PPPP1P1P/RNBQKR2 w Qkq - 0 7', 'c4e2', {cp: -642}, {mate: -1},
    'd1e2 d4e2 d2d3 e4e7 c1g5 g8f6 e1d1 h8g8 f1e1 d7d5 e1e2 c8g4',
    'd4f3',
    'inaccuracy', 'allows mate in 1: Nf3#'],
  ['mate missed', 'r1b1kbnr/pppp1Npp/8/8/3nq3/8/PPPPBP1P/RNBQKR2 b Qkq - 1 7', 'e4e2', {mate: -1}, {cp: 188},
    'd4f3',
    'd1e2 d4e2 f7h8 e2c1 b1c3 c1a2 c3b5 a2b4 b5c7 e8d8 c7a8 b4c2 e1e2',
    'blunder', 'missed mate in 1 with Nf3#'],
  ['a fork with check', 'r1bq1r2/ppp1bkpQ/8/n2np3/3P4/2PB4/PP3PPP/RNB2RK1 b - - 0 13', 'c8g4', {cp: 0}, {cp: 229},
    'e7f6 h7g6 f7g8 g6h7 g8f7',
    'h7g6 f7g8 g6g4 e5d4 g4e6 g8h8 e6e4 d5f6 e4h4 h8g8',
    'blunder', 'allows Qg6+, a queen fork of the king and the bishop on g4'],
  ['a pin that wins the pinned piece', 'r5k1/5ppp/8/8/8/2N5/7P/4K3 w - - 0 1', 'c3e4', {cp: -580}, {cp: -803},
    'c3e2 f7f5 e2d4 a8e8 e1f2 e8e4 d4f3 f5f4 h2h4 e4e3 h4h5 g8f7',
    'a8e8 e1e2 e8e4 e2f2 f7f5 f2g3 g7g5 g3f3 g8f7 f3g3 f7e6 g3f3',
    'inaccuracy', 'allows Re8, pinning the knight on e4 to the king'],
  ['a skewer through the king', '8/r7/3k3B/8/8/8/8/6K1 b - - 0 1', 'd6c5', {cp: -307}, {cp: 0},
    'd6d5 g1f2 d5e4 h6c1 a7a6 c1d2 a6c6 f2e2 c6c2 e2d1',
    'h6e3 c5d5 e3a7 d5e4 a7d4 e4d4 g1f2 d4e4 f2e2 e4d4 e2d2 d4e4',
    'blunder', 'allows Be3+, a skewer of the king and the rook on a7 behind it'],
  ['a passed pawn promotes', '8/8/1P6/3k4/8/8/8/7K b - - 0 1', 'd5e5', {cp: 0}, {cp: 982},
    'd5c6 b6b7 c6b7 h1g2 b7c6 g2f3 c6d5 f3e3 d5e5 e3d3 e5d5 d3e3',
    'b6b7 e5e4 b7b8q e4d4 b8g3 d4e4 g3d6 e4e3 d6b4 e3d3 b4f4 d3e2',
    'blunder', 'lets the b-pawn through to promote: b7, b8=Q'],
  ['a win missed that the better line keeps', 'r1bkr3/ppR2ppp/8/8/1n1Pn3/4PN2/PP3PPP/4KB1R b - - 0 14', 'b4c2', {cp: -631}, {cp: 244},
    'd8c7 h1g1 c8e6 f1b5 b4c6 a2a4 a8c8 b5d3 e6d5 g2g4',
    'c7c2 c8e6 b2b3 a8c8 c2c8 d8c8 f1c4 e4c3 f3g5 b7b5',
    'blunder', 'misses Kxc7, which wins a rook (14\u2026Kxc7 15.Rg1)'],
  ['an inaccuracy with nothing to name', 'r1bq3r/ppp1b1pp/2n1k3/3np3/2BP4/2P2Q2/PP3PPP/RNB2RK1 b - - 3 10', 'c6a5', {cp: -107}, {cp: 0},
    'e7f6 f1e1 a7a6 c1d2 b7b5 d4e5 c6e5 c4d3 e6d6 f3g3',
    'f3g4 e6f6 g4f3 f6e6',
    'inaccuracy', null],
  // Hand-made lines for what the real games did not show: a shelter pawn
  // pushed and the check that follows.
  ['the king\'s pawns pushed and a check through them', '3r2k1/1q3ppp/8/8/8/8/PP2QPPP/2R3K1 w - - 0 1', 'f2f3', { cp: 253 }, { cp: 128 },
    'b2b3 b7b4',
    'b7b6 g1h1 h7h6',
    'mistake', 'weakens the pawns in front of the king: the line goes Qb6+'],
];

test('each marked move gets the sentence its lines support', () => {
  for (const [why, fen, uci, before, after, best, reply, mark, expected] of CASES) {
    const got = explainMove({ pos: position(fen), uci, before, after, best: best.split(' '), reply: reply.split(' ').filter(Boolean), mark });
    assert.equal(got, expected, why);
  }
});

test('no motif the line does not show: a cut line falls back on the score, an inaccuracy gets nothing', () => {
  const find = (why) => CASES.find((c) => c[0] === why);
  const cut = [
    // The fork without the capture that pays it off: only the score is
    // left, and nothing for an inaccuracy. The promotion stopped short and
    // the bishop put en prise with no reply: what is left is the pawn that
    // the better line won.
    ['a fork with check', 'h7g6 f7g8', 'gives away about two and a half pawns', null],
    ['a passed pawn promotes', 'b6b7 e5e4', 'misses Kc6, which wins a pawn (1…Kc6 2.b7 Kxb7)', 'misses Kc6, which wins a pawn (1…Kc6 2.b7 Kxb7)'],
    ['the piece just moved is taken', '', 'misses Bxh2, which wins a pawn (13…Bxh2 14.Re1)', 'misses Bxh2, which wins a pawn (13…Bxh2 14.Re1)'],
  ];
  for (const [why, reply, expected, asInaccuracy] of cut) {
    const [, fen, uci, before, after, best, , mark] = find(why);
    const facts = { pos: position(fen), uci, before, after, best: best.split(' '), reply: reply.split(' ').filter(Boolean) };
    assert.equal(explainMove({ ...facts, mark }), expected, why);
    assert.equal(explainMove({ ...facts, mark: 'inaccuracy' }), asInaccuracy, why);
  }
  // An illegal line is read up to its first illegal move; an illegal move played gets nothing.
  const [, fen, uci, before, after, best, , mark] = find('a piece left to be taken');
  assert.equal(explainMove({ pos: position(fen), uci, before, after, best: best.split(' '), reply: ['f7h8', 'a1a8'], mark }), 'leaves the rook on h8 to Nxh8');
  assert.equal(explainMove({ pos: position(fen), uci: 'e2e4', before, after, best: [], reply: [], mark }), null);
  // The engine's own move marked (its second search saw further): no reason.
  assert.equal(explainMove({ pos: position(fen), uci: 'e8f7', before, after, best: best.split(' '), reply: ['b1c3'], mark }), null);
});

test('score drops in words, in half pawns', () => {
  const cases = [[100, 80, null], [0, -50, 'gives away about half a pawn'], [30, -70, 'gives away about a pawn'], [0, -150, 'gives away about a pawn and a half'],
    [200, 0, 'gives away about two pawns'], [300, -20, 'gives away about three pawns'], [1000, -1000, 'gives away more than a queen\'s worth']];
  for (const [b, a, expected] of cases) assert.equal(scoreDropWords(b, a), expected, `${b} -> ${a}`);
});
