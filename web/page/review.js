// Game review: every position of a game searched by the engine, each move
// classed by how much of the mover's expected score it gave away, and an
// accuracy figure per side. The rules come from chessops; the engine is
// anything with search(setupLines, goLine, onInfo) -> Promise<bestmove>.
import { parseFen, makeFen } from 'chessops/fen';
import { Chess, normalizeMove } from 'chessops/chess';
import { parseUci, makeUci } from 'chessops/util';
import { makeSan, makeSanVariation } from 'chessops/san';
import { parseInfo } from './engine.js';

// The logistic curve from centipawns to winning chances in [-1, 1], fitted
// to results of rated games: +100 cp is about a 59 % expected score.
const WIN_SLOPE = 0.00368208;

// Evaluations are from White's side: { cp } or { mate } (moves to mate,
// positive when White mates), or { mate: 0, winner } for a position that is
// already mate.
export function winningChances(ev) {
  if (ev.mate !== undefined) {
    if (ev.mate === 0) return ev.winner === 'white' ? 1 : -1;
    // A mate is worth more than any centipawn score, a near one the most.
    const cp = (21 - Math.min(10, Math.abs(ev.mate))) * 100;
    return logistic(ev.mate > 0 ? cp : -cp);
  }
  return logistic(Math.max(-1000, Math.min(1000, ev.cp)));
}

function logistic(cp) {
  return 2 / (1 + Math.exp(-WIN_SLOPE * cp)) - 1;
}

// White's expected score, 0 (Black wins) to 1 (White wins).
export function expectedScore(ev) {
  return (1 + winningChances(ev)) / 2;
}

// The drop in the mover's expected score that makes a move an inaccuracy, a
// mistake or a blunder (0.05 of a point is a tenth of the winning-chance scale).
export const THRESHOLDS = [
  ['blunder', 0.15, '??'],
  ['mistake', 0.10, '?'],
  ['inaccuracy', 0.05, '?!'],
];

export const GLYPHS = Object.fromEntries(THRESHOLDS.map(([name, , glyph]) => [name, glyph]));

// The class of a move from the evaluations before and after it, or null.
export function classify(before, after, moverIsWhite) {
  const drop = moverIsWhite ? expectedScore(before) - expectedScore(after) : expectedScore(after) - expectedScore(before);
  for (const [name, limit] of THRESHOLDS) if (drop >= limit) return name;
  return null;
}

// A move's accuracy in percent from the mover's win percentage before and
// after it: 100 for a move that keeps it, falling off exponentially.
export function moveAccuracy(winBefore, winAfter) {
  const loss = Math.max(0, winBefore - winAfter);
  return Math.max(0, Math.min(100, 103.1668 * Math.exp(-0.04354 * loss) - 3.1669 + 1));
}

// The classes, counts and accuracy of a reviewed game. evals[i] is the
// evaluation of the position after i plies (evals[0] the start); whiteFirst
// says who made the first move.
export function summarize(evals, whiteFirst = true) {
  const marks = [];
  const counts = { white: { inaccuracy: 0, mistake: 0, blunder: 0 }, black: { inaccuracy: 0, mistake: 0, blunder: 0 } };
  const perMove = { white: [], black: [] };
  const winPercents = evals.map((ev) => (ev ? 100 * expectedScore(ev) : null));
  for (let i = 1; i < evals.length; i++) {
    const white = (i % 2 === 1) === whiteFirst;
    const side = white ? 'white' : 'black';
    if (!evals[i - 1] || !evals[i]) { marks.push(null); continue; }
    const mark = classify(evals[i - 1], evals[i], white);
    marks.push(mark);
    if (mark) counts[side][mark]++;
    const before = white ? winPercents[i - 1] : 100 - winPercents[i - 1];
    const after = white ? winPercents[i] : 100 - winPercents[i];
    perMove[side].push({ index: i, accuracy: moveAccuracy(before, after) });
  }
  return { marks, counts, accuracy: { white: sideAccuracy(perMove.white, winPercents), black: sideAccuracy(perMove.black, winPercents) } };
}

// A side's accuracy: the mean of its moves' accuracies weighted by how
// restless the evaluation was around each move (an error in a calm position
// tells more than one in a wild one), averaged with their harmonic mean,
// which a few bad moves pull down.
function sideAccuracy(moves, winPercents) {
  if (!moves.length) return null;
  const known = winPercents.filter((w) => w !== null);
  const window = Math.max(2, Math.min(8, Math.floor(known.length / 10)));
  let weighted = 0, weights = 0, harmonic = 0;
  for (const { index, accuracy } of moves) {
    const lo = Math.max(0, Math.min(index - Math.ceil(window / 2), winPercents.length - window));
    const slice = winPercents.slice(lo, lo + window).filter((w) => w !== null);
    const weight = Math.max(0.5, Math.min(12, stddev(slice)));
    weighted += accuracy * weight;
    weights += weight;
    harmonic += 1 / Math.max(accuracy, 1);
  }
  return (weighted / weights + moves.length / harmonic) / 2;
}

function stddev(xs) {
  if (xs.length < 2) return 0;
  const mean = xs.reduce((a, b) => a + b, 0) / xs.length;
  return Math.sqrt(xs.reduce((a, b) => a + (b - mean) ** 2, 0) / xs.length);
}

// The positions of a game for review: fens[i] after i plies, with the game's
// moves in UCI (king takes rook for castling, as chessops plays them).
export function gamePositions(startFen, ucis) {
  const pos = Chess.fromSetup(parseFen(startFen).unwrap()).unwrap();
  const fens = [makeFen(pos.toSetup())];
  const positions = [pos.clone()];
  for (const uci of ucis) {
    pos.play(normalizeMove(pos, parseUci(uci)));
    fens.push(makeFen(pos.toSetup()));
    positions.push(pos.clone());
  }
  return { fens, positions };
}

// The evaluation of a position that needs no search: mate, stalemate or a
// draw by material.
function settledEval(pos) {
  if (pos.isCheckmate()) return { mate: 0, winner: pos.turn === 'white' ? 'black' : 'white' };
  if (pos.isStalemate() || pos.isInsufficientMaterial()) return { cp: 0 };
  return null;
}

// The number of positions up to the game's end by rule: the first one that
// is mate, stalemate, a draw by material, a third repetition or the 50-move
// rule ends it (a game played on past a repetition was over there).
export function reviewedLength(positions) {
  const seen = new Map();
  for (let i = 0; i < positions.length; i++) {
    const pos = positions[i];
    const key = makeFen(pos.toSetup(), { epd: true });
    seen.set(key, (seen.get(key) || 0) + 1);
    if (pos.isEnd() || pos.isInsufficientMaterial() || seen.get(key) >= 3 || pos.halfmoves >= 100) return i + 1;
  }
  return positions.length;
}

// White's evaluation from an info line's score (given for the side to move).
export function whiteEval(info, turn) {
  const sign = turn === 'white' ? 1 : -1;
  if (info.mate !== undefined) return { mate: sign * info.mate };
  return { cp: sign * info.cp };
}

// The engine settings of a review: full strength, one line, no book, and
// king-takes-rook castling so that chessops' moves go in and out unchanged.
export const REVIEW_OPTIONS = [
  ['UCI_LimitStrength', 'false'],
  ['OwnBook', 'false'],
  ['MultiPV', '1'],
  ['UCI_Chess960', 'true'],
];

const plainOptionLines = (options) => options.map(([name, value]) => `setoption name ${name} value ${value}`);

// Searches every position of a game once, in order; a cancelled review keeps
// what it has and a later run() goes on from the first position left.
export class Review {
  // optionLines(options) gives the setoption lines for [name, value] pairs:
  // the page passes its engine's, which sends only what changed and so puts
  // the play settings back by itself before the next game search.
  constructor(startFen, ucis, { go = 'go depth 12', optionLines = plainOptionLines } = {}) {
    this.startFen = startFen;
    this.ucis = ucis;
    const { fens, positions } = gamePositions(startFen, ucis);
    // The positions after a draw by rule are not part of the game.
    const n = reviewedLength(positions);
    this.fens = fens.slice(0, n);
    this.positions = positions.slice(0, n);
    this.go = go;
    this.optionLines = optionLines;
    // results[i]: { eval, best, pv (UCI), depth } of the position after i plies.
    this.results = this.fens.map(() => null);
    this.cancelled = false;
    this.running = false;
  }

  get done() {
    return this.results.every(Boolean);
  }

  get analysed() {
    return this.results.filter(Boolean).length;
  }

  evals() {
    return this.results.map((r) => (r ? r.eval : null));
  }

  // Runs the searches left. onProgress(analysed, total) after each one.
  // Resolves true when the review is complete, false when cancelled.
  async run(engine, onProgress = () => {}) {
    this.cancelled = false;
    this.running = true;
    try {
      let setupSent = false;
      for (let i = 0; i < this.fens.length; i++) {
        if (this.results[i]) continue;
        if (this.cancelled) return false;
        const pos = this.positions[i];
        const settled = settledEval(pos) || (i === this.fens.length - 1 && this.drawnByRule(i) ? { cp: 0 } : null);
        if (settled) {
          this.results[i] = { eval: settled, best: null, pv: [], depth: 0 };
        } else {
          // A review starts from empty tables, so the same game always gets the same review.
          const setup = setupSent ? [] : ['ucinewgame', ...this.optionLines(REVIEW_OPTIONS)];
          setupSent = true;
          const position = `position fen ${this.startFen}` + (i ? ` moves ${this.ucis.slice(0, i).join(' ')}` : '');
          let last = null;
          const answer = await engine.search([...setup, position], this.go, (line) => {
            const info = parseInfo(line);
            if (info.pv.length && !info.bound && (info.cp !== undefined || info.mate !== undefined) && info.multipv === 1) last = info;
          });
          // A cancel stops the search early: its result is not the review's depth.
          const best = typeof answer === 'string' ? answer : answer.best;
          if (this.cancelled) return false;
          if (!last) throw new Error(`the engine gave no score for position ${i}`);
          this.results[i] = { eval: whiteEval(last, pos.turn), best, pv: last.pv, depth: last.depth };
        }
        onProgress(this.analysed, this.fens.length);
      }
      return true;
    } finally {
      this.running = false;
    }
  }

  // Whether position i is a draw by repetition or the 50-move rule.
  drawnByRule(i) {
    const key = (p) => makeFen(p.toSetup(), { epd: true });
    const k = key(this.positions[i]);
    return this.positions[i].halfmoves >= 100 || this.positions.slice(0, i + 1).filter((p) => key(p) === k).length >= 3;
  }

  cancel(engine) {
    this.cancelled = true;
    if (engine && this.running) return engine.stop();
    return Promise.resolve();
  }

  // The summary over the positions analysed so far.
  summary() {
    return summarize(this.evals(), this.positions[0].turn === 'white');
  }

  // The better move at ply i (the move that led to position i), when the
  // engine preferred another: { uci, from, to, san, line } (the line in
  // numbered SAN) or null.
  betterMove(i) {
    const before = this.results[i - 1];
    if (!before || !before.best || before.best === this.ucis[i - 1]) return null;
    const pos = this.positions[i - 1];
    const moves = [];
    const play = pos.clone();
    for (const uci of before.pv) {
      const move = parseUci(uci);
      if (!move) break;
      const legal = normalizeMove(play, move);
      if (!play.isLegal(legal)) break;
      moves.push(legal);
      play.play(legal);
    }
    if (!moves.length || makeUci(moves[0]) === this.ucis[i - 1]) return null;
    const line = makeSanVariation(pos, moves);
    const uci = makeUci(moves[0]);
    return { uci, from: uci.slice(0, 2), to: uci.slice(2, 4), san: makeSan(pos, moves[0]), line };
  }
}
