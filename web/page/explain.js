// Mistakes put into words. Every sentence is built from what the engine said
// (its scores and its lines) and what the rules give (chessops): a motif is
// named only when the engine's own line shows it paying off. Nothing here
// knows the page.
import { normalizeMove } from 'chessops/chess';
// The attack tables and square sets from the package's root, which the
// page's import map names.
import { knightAttacks, kingAttacks, pawnAttacks, bishopAttacks, rookAttacks, attacks, SquareSet } from 'chessops';
import { makeSanAndPlay } from 'chessops/san';
import { parseUci, makeSquare, squareFile, squareRank } from 'chessops/util';

const ROLES = ['pawn', 'knight', 'bishop', 'rook', 'queen', 'king'];
const opposite = (color) => (color === 'white' ? 'black' : 'white');

// ---- The engine's static exchange evaluation, square for square ----------
// The engine's values and its order of play: each side recaptures with its
// least valuable attacker (the lowest square first among equals), and the
// sliders behind a capturer join as the exchange goes on.
const SEE_VALUES = { pawn: 100, knight: 310, bishop: 315, rook: 520, queen: 950, king: 30000 };

function attackersTo(board, square) {
  const occ = board.occupied;
  return knightAttacks(square).intersect(board.knight)
    .union(kingAttacks(square).intersect(board.king))
    .union(pawnAttacks('black', square).intersect(board.pieces('white', 'pawn')))
    .union(pawnAttacks('white', square).intersect(board.pieces('black', 'pawn')))
    .union(rookAttacks(square, occ).intersect(board.rooksAndQueens()))
    .union(bishopAttacks(square, occ).intersect(board.bishopsAndQueens()));
}

// The sliders that the engine lets in behind s, seen from the target t: the
// nearest sliders of the line's kind on both lines of that kind through s,
// kept on the far side of s by square index (the engine's own reckoning).
function xrayBehind(board, s, t) {
  const df = squareFile(s) - squareFile(t), dr = squareRank(s) - squareRank(t);
  let x;
  if (df === 0 || dr === 0) x = rookAttacks(s, board.occupied).intersect(board.rooksAndQueens());
  else if (Math.abs(df) === Math.abs(dr)) x = bishopAttacks(s, board.occupied).intersect(board.bishopsAndQueens());
  else return SquareSet.empty();
  let out = SquareSet.empty();
  for (const q of x) if (s < t ? q < s : q > s) out = out.with(q);
  return out;
}

// Material (centipawns) the side to move gains by playing the capture move
// and going on with the exchange on its square, stopping when it pays.
export function see(pos, move) {
  const board = pos.board, t = move.to, f = move.from;
  const gain = [];
  let h = attackersTo(board, t).without(f).union(xrayBehind(board, f, t));
  const victim = board.getColor(t) === opposite(pos.turn) ? board.getRole(t) : undefined;
  gain[0] = victim ? SEE_VALUES[victim] : 0;
  let atStake = SEE_VALUES[board.getRole(f)];
  let side = opposite(pos.turn);
  let d = 1;
  while (!h.isEmpty() && d < 32) {
    let mine = SquareSet.empty();
    for (const role of ROLES) {
      mine = h.intersect(board.pieces(side, role));
      if (!mine.isEmpty()) break;
    }
    if (mine.isEmpty()) break;
    const capturer = mine.first();
    h = h.without(capturer);
    const x = xrayBehind(board, capturer, t);
    gain[d] = atStake - gain[d - 1];
    atStake = SEE_VALUES[board.getRole(capturer)];
    d++;
    side = opposite(side);
    h = h.union(x);
  }
  for (let k = d - 1; k >= 1; k--) gain[k - 1] = -Math.max(-gain[k - 1], gain[k]);
  return gain[0];
}

// ---- Lines, material and their words --------------------------------------
const VALUE = { pawn: 1, knight: 3, bishop: 3, rook: 5, queen: 9, king: 0 };
const NUMBER_WORDS = ['no', 'a', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine'];

// The legal prefix of a line of UCI moves: [{ move, san, pos (before) }].
export function playLine(pos, ucis) {
  const play = pos.clone();
  const out = [];
  for (const uci of ucis || []) {
    const parsed = parseUci(uci);
    if (!parsed) break;
    const move = normalizeMove(play, parsed);
    if (!play.isLegal(move)) break;
    const before = play.clone();
    out.push({ move, before, san: makeSanAndPlay(play, move) });
  }
  return { plies: out, end: play };
}

// The piece a move takes (en passant included), or undefined.
function captured(pos, move) {
  if (move.drop !== undefined) return undefined;
  const target = pos.board.get(move.to);
  if (target && target.color !== pos.turn) return target.role;
  if (pos.board.getRole(move.from) === 'pawn' && squareFile(move.from) !== squareFile(move.to)) return 'pawn';
  return undefined;
}

const changesMaterial = (ply) => captured(ply.before, ply.move) !== undefined || ply.move.promotion !== undefined;

// The moves numbered as in a score sheet: "23…Rxd4 24.Bxd4".
export function numberedSan(plies) {
  return plies.map((p, i) => {
    const n = p.before.fullmoves;
    if (p.before.turn === 'white') return `${n}.${p.san}`;
    return i === 0 ? `${n}…${p.san}` : p.san;
  }).join(' ');
}

// Whether the exchanges have paused after k plies: the next move neither
// takes nor promotes, or the line ends.
const quietAt = (plies, k) => k === plies.length || !changesMaterial(plies[k]);

// What the line wins from the mover and keeps: the material balance at the
// last quiet point within limit plies, shown from the first quiet point
// k >= from where it is reached. { k, tally } or null.
function keptMaterial(plies, mover, from, limit = 10) {
  const quiet = [];
  for (let k = from; k <= Math.min(plies.length, limit); k++) if (quietAt(plies, k)) quiet.push(k);
  if (!quiet.length) return null;
  const last = tally(plies, quiet[quiet.length - 1], mover);
  const sign = Math.sign(last.net);
  for (const k of quiet) {
    const t = tally(plies, k, mover);
    if (sign * t.net >= sign * last.net) return { k, tally: t };
  }
  return null;
}

// What each side lost along plies [0, k): roles, the promoted pawn counted
// as lost and its new piece as gained.
function tally(plies, k, mover) {
  const lost = [], won = [];
  for (const p of plies.slice(0, k)) {
    const role = captured(p.before, p.move);
    const byMover = p.before.turn === mover;
    if (role) (byMover ? won : lost).push(role);
    if (p.move.promotion) (byMover ? lost : won).push('pawn'), (byMover ? won : lost).push(p.move.promotion);
  }
  // What came back in kind does not count; a knight for a bishop is even.
  const kind = (r) => (r === 'bishop' ? 'knight' : r);
  for (let i = lost.length - 1; i >= 0; i--) {
    const j = won.findIndex((r) => kind(r) === kind(lost[i]));
    if (j >= 0) { won.splice(j, 1); lost.splice(i, 1); }
  }
  const sum = (rs) => rs.reduce((a, r) => a + VALUE[r], 0);
  return { lost, won, net: sum(lost) - sum(won) };
}

function listRoles(roles) {
  const order = ['queen', 'rook', 'bishop', 'knight', 'pawn'];
  const groups = order.map((r) => [r, roles.filter((x) => x === r).length]).filter(([, n]) => n);
  const words = groups.map(([r, n]) => (n === 1 ? (r === 'queen' ? 'the queen' : `a ${r}`) : `${NUMBER_WORDS[n] || n} ${r}s`));
  return words.length > 1 ? `${words.slice(0, -1).join(', ')} and ${words[words.length - 1]}` : words[0];
}

// "the exchange", "a knight", "the queen for a rook", "two pawns".
function materialWords({ lost, won }) {
  const minors = won.filter((r) => r === 'knight' || r === 'bishop');
  if (lost.length === 1 && lost[0] === 'rook' && minors.length === 1) {
    const rest = won.filter((r) => r !== minors[0]);
    return rest.length ? `the exchange for ${listRoles(rest)}` : 'the exchange';
  }
  return won.length ? `${listRoles(lost)} for ${listRoles(won)}` : listRoles(lost);
}

const pieceOn = (role, square) => `the ${role} on ${makeSquare(square)}`;

// ---- The motifs ------------------------------------------------------------
// Each takes the facts of one move and returns a sentence or null.

function mateAllowed(f) {
  if (f.after.mate === undefined || f.after.mate === 0 || Math.sign(f.after.mate) === f.moverSign) return null;
  const n = Math.abs(f.after.mate);
  if (f.before.mate !== undefined && Math.sign(f.before.mate) !== f.moverSign) return null; // it was lost already
  const reply = f.reply.plies;
  if (reply.length && reply.length <= 2 * n - 1 && f.reply.end.isCheckmate()) return `allows mate in ${n}: ${reply.map((p) => p.san).join(' ')}`;
  return reply.length ? `allows a forced mate in ${n}, starting with ${reply[0].san}` : null;
}

function mateMissed(f) {
  if (f.before.mate === undefined || Math.sign(f.before.mate) !== f.moverSign || !f.best.plies.length) return null;
  if (f.after.mate !== undefined && Math.sign(f.after.mate) === f.moverSign) return null; // still mating
  return `missed mate in ${f.before.mate * f.moverSign} with ${f.best.plies[0].san}`;
}

// The reply takes a piece for nothing or for less, by the engine's exchange
// arithmetic, and the line keeps the material.
function hangingPiece(f) {
  const [played, take] = f.line;
  if (!take || captured(played.before, played.move)) return null;
  const role = captured(take.before, take.move);
  if (!role || see(take.before, take.move) <= 0) return null;
  const kept = keptMaterial(f.line, f.mover, 2);
  if (!kept || kept.tally.net < 1 || !kept.tally.lost.includes(role)) return null;
  // A rook for a minor piece is losing the exchange, which says more.
  if (materialWords(kept.tally).startsWith('the exchange')) return null;
  if (take.move.to === played.move.to) return `puts the ${role} on ${makeSquare(take.move.to)} where ${take.san} wins it`;
  return `leaves ${pieceOn(role, take.move.to)} to ${take.san}`;
}

// The mover's pieces that a piece on square attacks after the ply: for a
// fork, ones worth more than the attacker, or the king, or undefended ones.
function forkTargets(pos, square, mover) {
  const piece = pos.board.get(square);
  if (!piece) return [];
  const hit = attacks(piece, square, pos.board.occupied).intersect(pos.board[mover]);
  const out = [];
  for (const s of hit) {
    const role = pos.board.getRole(s);
    const defended = !attackersTo(pos.board, s).intersect(pos.board[mover]).isEmpty();
    if (role === 'king' || VALUE[role] > VALUE[piece.role] || (!defended && role !== 'pawn')) out.push({ role, square: s });
  }
  return out;
}

// The squares from a slider outward along each of its lines, in order.
function raysFrom(role, square) {
  const dirs = [];
  if (role === 'rook' || role === 'queen') dirs.push([1, 0], [-1, 0], [0, 1], [0, -1]);
  if (role === 'bishop' || role === 'queen') dirs.push([1, 1], [1, -1], [-1, 1], [-1, -1]);
  return dirs.map(([df, dr]) => {
    const out = [];
    for (let f = squareFile(square) + df, r = squareRank(square) + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) out.push(8 * r + f);
    return out;
  });
}

// A fork, pin or skewer made by one of the opponent's first three moves of
// the line, paid off when the line takes a target within the next two moves
// of the opponent and the mover is down material once its exchanges settle.
function lineTactic(f) {
  // Whether the line takes the target on square soon after ply j, for keeps.
  const paysOff = (j, target) => {
    for (let c = j + 1; c < Math.min(f.line.length, j + 5); c++) {
      const p = f.line[c];
      if (p.before.turn === f.mover || p.move.to !== target.square || captured(p.before, p.move) !== target.role) continue;
      const kept = keptMaterial(f.line, f.mover, c + 1, c + 9);
      return !!kept && kept.tally.net >= 1 && kept.tally.lost.includes(target.role);
    }
    return false;
  };
  for (let j = 1; j < Math.min(f.line.length, 6); j += 2) {
    const ply = f.line[j];
    const after = j + 1 < f.line.length ? f.line[j + 1].before : f.reply.end;
    const to = ply.move.to;
    const role = after.board.getRole(to);
    const targets = forkTargets(after, to, f.mover);
    if (targets.length >= 2 && targets.some((x) => paysOff(j, x))) {
      targets.sort((a, b) => (b.role === 'king') - (a.role === 'king'));
      const named = targets.map((x) => (x.role === 'king' ? 'the king' : pieceOn(x.role, x.square)));
      return `allows ${ply.san}, a ${role} fork of ${named.slice(0, -1).join(', ')} and ${named[named.length - 1]}`;
    }
    if (role !== 'bishop' && role !== 'rook' && role !== 'queen') continue;
    for (const ray of raysFrom(role, to)) {
      const hits = ray.filter((s) => after.board.has(s)).slice(0, 2);
      if (hits.length < 2 || !hits.every((s) => after.board.getColor(s) === f.mover)) continue;
      const [front, back] = hits.map((s) => ({ square: s, role: after.board.getRole(s) }));
      const worth = (x) => (x.role === 'king' ? 100 : VALUE[x.role]);
      if (worth(back) > worth(front) && front.role !== 'pawn' && paysOff(j, front)) {
        return `allows ${ply.san}, pinning ${pieceOn(front.role, front.square)} to the ${back.role === 'king' ? 'king' : `${back.role} on ${makeSquare(back.square)}`}`;
      }
      if (worth(front) > worth(back) && paysOff(j, back)) {
        const first = front.role === 'king' ? 'the king' : pieceOn(front.role, front.square);
        return `allows ${ply.san}, a skewer of ${first} and ${pieceOn(back.role, back.square)} behind it`;
      }
    }
  }
  return null;
}

// Material the line wins by force from the mover and keeps, not lost on
// the engine's better line.
function materialLost(f) {
  const kept = keptMaterial(f.line, f.mover, 2);
  if (!kept || kept.tally.net < 1 || !kept.tally.lost.length) return null;
  // A promotion is the passed pawn's story, not a trade.
  if (f.line.slice(0, kept.k).some((p) => p.move.promotion)) return null;
  const best = keptMaterial(f.best.plies, f.mover, 1);
  if (best && best.tally.net >= kept.tally.net) return null;
  return `loses ${materialWords(kept.tally)} after ${numberedSan(f.line.slice(0, kept.k))}`;
}

// The engine's better move wins material on its own line and keeps it,
// which the move played does not.
function winMissed(f) {
  const best = keptMaterial(f.best.plies, f.mover, 2, 8);
  if (!best || best.tally.net > -1 || !best.tally.won.length) return null;
  const played = keptMaterial(f.line, f.mover, 2);
  // The move played may win something too: the better line must win at
  // least two pawns more, or the move played nothing at all.
  if (played && played.tally.net < 0 ? played.tally.net <= best.tally.net + 1 : played && played.tally.net <= best.tally.net) return null;
  const gain = materialWords({ lost: best.tally.won, won: best.tally.lost });
  return `misses ${f.best.plies[0].san}, which wins ${gain} (${numberedSan(f.best.plies.slice(0, best.k))})`;
}

// A pawn of the opponent's that is passed after the move promotes on the
// reply line, which the better line did not allow.
function passedPawn(f) {
  const them = opposite(f.mover);
  const promotions = (plies) => plies.filter((p) => p.before.turn === them && p.move.promotion);
  const promo = promotions(f.reply.plies.slice(0, 16))[0];
  if (!promo || promotions(f.best.plies.slice(0, 17)).length) return null;
  // Follow the pawn back along the line to its square after the mistake.
  const reply = f.reply.plies;
  let square = promo.move.to;
  const moves = [];
  for (let i = reply.indexOf(promo); i >= 0; i--) {
    const p = reply[i];
    if (p.before.turn === them && p.move.to === square && p.before.board.getRole(p.move.from) === 'pawn') {
      moves.unshift(p.san);
      square = p.move.from;
    }
  }
  const start = f.reply.plies.length ? f.reply.plies[0].before : null;
  if (!start || !isPassed(start, square, them)) return null;
  return `lets the ${'abcdefgh'[squareFile(square)]}-pawn through to promote: ${moves.join(', ')}`;
}

function isPassed(pos, square, color) {
  const file = squareFile(square), rank = squareRank(square);
  for (const s of pos.board.pieces(opposite(color), 'pawn')) {
    const ahead = color === 'white' ? squareRank(s) > rank : squareRank(s) < rank;
    if (ahead && Math.abs(squareFile(s) - file) <= 1) return false;
  }
  return true;
}

// A pawn move from in front of a king on its wing, after which the reply
// line checks that king within its first three moves.
function shelterGiven(f) {
  const played = f.line[0];
  const board = played.before.board;
  if (board.getRole(played.move.from) !== 'pawn') return null;
  const king = board.kingOf(f.mover);
  if (king === undefined) return null;
  const kf = squareFile(king), pf = squareFile(played.move.from);
  const relRank = f.mover === 'white' ? squareRank(played.move.from) : 7 - squareRank(played.move.from);
  const kingRank = f.mover === 'white' ? squareRank(king) : 7 - squareRank(king);
  if ((kf > 2 && kf < 5) || kingRank > 1 || Math.abs(pf - kf) > 1 || relRank > 2) return null;
  const checks = f.reply.plies.slice(0, 6).filter((p, i) => i % 2 === 0 && p.san.match(/[+#]$/));
  if (!checks.length) return null;
  return `weakens the pawns in front of the king: the line goes ${f.reply.plies.slice(0, Math.min(f.reply.plies.length, f.reply.plies.indexOf(checks[0]) + 1)).map((p) => p.san).join(' ')}`;
}

// The drop of the mover's score in words, in half pawns.
export function scoreDropWords(cpBefore, cpAfter) {
  const halves = Math.round(Math.max(0, cpBefore - cpAfter) / 50);
  if (halves < 1) return null;
  if (halves === 1) return 'gives away about half a pawn';
  const whole = Math.floor(halves / 2);
  if (whole >= 9) return 'gives away more than a queen\'s worth';
  const base = whole === 1 ? 'a pawn' : `${NUMBER_WORDS[whole]} pawns`;
  return halves % 2 ? `gives away about ${whole === 1 ? 'a pawn and a half' : `${NUMBER_WORDS[whole]} and a half pawns`}` : `gives away about ${base}`;
}

const clampCp = (ev, sign) => (ev.mate !== undefined ? sign * Math.sign(ev.mate) * 1000 : Math.max(-1000, Math.min(1000, sign * ev.cp)));

const MOTIFS = [mateAllowed, mateMissed, hangingPiece, lineTactic, passedPawn, materialLost, shelterGiven, winMissed];

// The sentence for one marked move, or null.
//   pos: the position before the move (chessops); uci: the move played;
//   before / after: White's evaluations before and after it ({ cp } or
//   { mate }); best: the engine's line from pos; reply: its line from the
//   position after the move; mark: 'inaccuracy' | 'mistake' | 'blunder'.
// An inaccuracy gets a sentence only when a motif is found; the others fall
// back on the score drop. The engine's own move gets none.
export function explainMove({ pos, uci, before, after, best = [], reply = [], mark }) {
  if (!mark || !before || !after) return null;
  const mover = pos.turn;
  const played = playLine(pos, [uci]).plies;
  if (!played.length) return null;
  // The engine's own move: the drop is its second search seeing further,
  // not the move's fault, and its line is the game's.
  const first = playLine(pos, best.slice(0, 1)).plies[0];
  if (first && first.san === played[0].san) return null;
  const posAfter = pos.clone();
  posAfter.play(played[0].move);
  const r = playLine(posAfter, reply);
  const facts = {
    mover,
    moverSign: mover === 'white' ? 1 : -1,
    before,
    after,
    best: playLine(pos, best),
    reply: r,
    line: [...played, ...r.plies],
  };
  // A win the better line keeps that is worth more than what the move
  // loses is the point of the mistake, before any motif of the reply.
  const bestKept = keptMaterial(facts.best.plies, mover, 2);
  const playedKept = keptMaterial(facts.line, mover, 2);
  const bestGain = bestKept ? -bestKept.tally.net : 0;
  const playedLoss = playedKept ? Math.max(0, playedKept.tally.net) : 0;
  const motifs = bestGain >= 2 && bestGain >= playedLoss + 2 ? [mateAllowed, mateMissed, winMissed, ...MOTIFS.slice(2)] : MOTIFS;
  for (const motif of motifs) {
    const text = motif(facts);
    if (text) return text;
  }
  if (mark === 'inaccuracy') return null;
  return scoreDropWords(clampCp(before, facts.moverSign), clampCp(after, facts.moverSign));
}

// The sentences of a reviewed game: notes[i - 1] for the move that led to
// position i, or null. review: the page's Review (positions, ucis, results);
// marks from its summary.
export function explainReview(review, marks = review.summary().marks) {
  return review.ucis.map((uci, k) => {
    const i = k + 1;
    const b = review.results[i - 1], a = review.results[i];
    if (!marks[k] || !b || !a) return null;
    return explainMove({ pos: review.positions[i - 1], uci, before: b.eval, after: a.eval, best: b.pv, reply: a.pv, mark: marks[k] });
  });
}
