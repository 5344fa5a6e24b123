// "Practise your mistakes": the person's mistakes and blunders of a reviewed
// game as puzzles. Each starts from the position before the mistake; a try
// counts when the engine finds it within a small margin of its best move.
// Nothing here knows the page; the engine is anything with
// search(setupLines, goLine, onInfo).
import { makeSan, makeSanVariation } from 'chessops/san';
import { makeFen, parseFen } from 'chessops/fen';
import { Chess } from 'chessops/chess';
import { parseInfo } from './engine.js';
import { expectedScore, whiteEval, REVIEW_OPTIONS } from './review.js';
import { playLine } from './explain.js';

// A try may give away this much of the mover's expected score (under half
// of an inaccuracy's worth, about 20 cp in a level position) and still count.
export const MARGIN = 0.02;

const ROLE_NAMES = { pawn: 'pawn', knight: 'knight', bishop: 'bishop', rook: 'rook', queen: 'queen', king: 'king' };

// The puzzles of a review for the side(s) the person played: the plies of
// their mistakes and blunders, with the engine's better move and line.
export function puzzlesOf(review, sides = ['white', 'black'], marks = review.summary().marks) {
  const out = [];
  marks.forEach((mark, k) => {
    if (mark !== 'mistake' && mark !== 'blunder') return;
    const pos = review.positions[k];
    if (!sides.includes(pos.turn)) return;
    const before = review.results[k];
    if (!before || !before.best) return;
    const line = playLine(pos, before.pv).plies;
    if (!line.length) return;
    out.push({
      ply: k, // the position before the mistake is review.positions[k]
      mark,
      side: pos.turn,
      fen: makeFen(pos.toSetup()),
      played: review.ucis[k],
      playedSan: makeSan(pos, playLine(pos, [review.ucis[k]]).plies[0].move),
      best: before.pv[0],
      bestSan: line[0].san,
      bestLine: before.pv.slice(0, line.length),
      bestLineSan: makeSanVariation(pos, line.map((p) => p.move)),
      bestEval: before.eval,
      from: before.pv[0].slice(0, 2),
      piece: ROLE_NAMES[pos.board.getRole(line[0].move.from)],
    });
  });
  return out;
}

const positionOf = (puzzle) => Chess.fromSetup(parseFen(puzzle.fen).unwrap()).unwrap();

export const prompt = (puzzle) => `Find a better move for ${puzzle.side === 'white' ? 'White' : 'Black'}`;
export const hintText = (puzzle) => `Move the ${puzzle.piece} on ${puzzle.from}.`;

// Judges a try (a legal UCI move in the puzzle's position): the best move
// counts at once, the move played in the game never does, any other move
// is searched and counts when the mover keeps all but MARGIN of the
// expected score of the best line. Resolves { ok, eval }.
export async function judgeTry(engine, puzzle, startFen, gameUcis, uci, { go = 'go nodes 2000000', optionLines = (o) => o.map(([n, v]) => `setoption name ${n} value ${v}`) } = {}) {
  if (uci === puzzle.best) return { ok: true, eval: puzzle.bestEval };
  if (uci === puzzle.played) return { ok: false, eval: null, same: true };
  // A mate or a stalemate leaves nothing to search.
  const tried = playLine(positionOf(puzzle), [uci]);
  if (!tried.plies.length) return { ok: false, eval: null };
  if (tried.end.isCheckmate()) return { ok: true, eval: { mate: 0, winner: puzzle.side } };
  const moves = [...gameUcis.slice(0, puzzle.ply), uci];
  let last = null;
  await engine.search([...optionLines(REVIEW_OPTIONS), `position fen ${startFen} moves ${moves.join(' ')}`], go, (line) => {
    const info = parseInfo(line);
    if (info.pv.length && !info.bound && (info.cp !== undefined || info.mate !== undefined) && info.multipv === 1) last = info;
  });
  const after = last ? whiteEval(last, puzzle.side === 'white' ? 'black' : 'white') : tried.end.isStalemate() ? { cp: 0 } : null;
  if (!after) return { ok: false, eval: null };
  const sign = puzzle.side === 'white' ? 1 : -1;
  const drop = sign * (expectedScore(puzzle.bestEval) - expectedScore(after));
  return { ok: drop <= MARGIN, eval: after };
}
