// A game as a list of positions, on the rules of chessops: its start, the
// plies played since (each with its SAN, the engine's move text and the
// position after it), and how it ended. Nothing here knows the page.
import { Chess, normalizeMove, castlingSide, pseudoDests } from 'chessops/chess';
import { parseFen, makeFen, INITIAL_FEN } from 'chessops/fen';
import { makeSanAndPlay } from 'chessops/san';
import { parseUci, makeUci, makeSquare, parseSquare, squareFile, squareRank } from 'chessops/util';

export const START_FEN = INITIAL_FEN;

const FEN_REASONS = {
  ERR_FEN: 'it is empty or has too many fields',
  ERR_BOARD: 'the placement (first field) is not eight ranks of eight squares with the letters PNBRQK pnbrqk',
  ERR_TURN: 'the side to move (second field) must be w or b',
  ERR_CASTLING: 'the castling field (third) must be -, letters of KQkq, or files of rooks (Shredder), at most two a side',
  ERR_EP_SQUARE: 'the en passant field (fourth) must be - or a square on the third or sixth rank',
  ERR_HALFMOVES: 'the halfmove clock (fifth field) must be a number',
  ERR_FULLMOVES: 'the move number (sixth field) must be a number',
  ERR_EMPTY: 'the board is empty',
  ERR_KINGS: 'each side needs exactly one king',
  ERR_OPPOSITE_CHECK: 'the side not to move is in check',
  ERR_PAWNS_ON_BACKRANK: 'a pawn stands on the first or last rank',
  ERR_IMPOSSIBLE_CHECK: 'the check cannot have come from a legal move',
  ERR_POCKETS: 'the placement has pieces in hand ([...] after the ranks), which standard chess does not have',
  ERR_REMAINING_CHECKS: 'the counters at its end are not numbers, or it has more than six fields',
  ERR_VARIANT: 'its Variant tag names a kind of chess Tavik does not play',
};

// What is wrong with a position, in words, for a code of the rules library
// (never the code itself).
export function fenProblem(code) {
  return FEN_REASONS[code] || 'it is not a position Tavik can play';
}

// The rank that does not add up, named for the person who typed it: the
// library only says the placement is wrong.
function placementDetail(text) {
  const ranks = text.split(' ')[0].split('/');
  if (ranks.length !== 8) return ` (${ranks.length} ranks instead of 8)`;
  for (let i = 0; i < 8; i++) {
    const bad = ranks[i].match(/[^1-8pnbrqkPNBRQK]/);
    if (bad) return ` (rank ${8 - i} has "${bad[0]}")`;
    const squares = [...ranks[i]].reduce((n, c) => n + (c >= '1' && c <= '8' ? Number(c) : 1), 0);
    if (squares !== 8) return ` (rank ${8 - i} has ${squares} squares instead of 8)`;
  }
  return '';
}

// A FEN with its two counters missing gets "0 1", as most tools write them.
function completeFen(text) {
  const fields = text.trim().split(/\s+/);
  if (fields.length === 4) fields.push('0', '1');
  return fields.join(' ');
}

// Whether a position is played as Chess960: its FEN names rook files, or a
// side that may still castle has its king off the e-file or a castling
// rook off the a- and h-files. X-FEN's KQkq then means the outermost rooks.
function isChess960(pos, castlingField) {
  if (/[A-Ha-h]/.test(castlingField)) return true;
  for (const color of ['white', 'black']) {
    const rooks = [pos.castles.rook[color].a, pos.castles.rook[color].h].filter((s) => s !== undefined);
    if (rooks.length === 0) continue;
    const king = pos.board.kingOf(color);
    if (king === undefined || squareFile(king) !== 4) return true;
    if (rooks.some((r) => squareFile(r) !== 0 && squareFile(r) !== 7)) return true;
  }
  return false;
}

// { pos, chess960 } for a FEN, or { reason } saying why it is refused.
export function readFen(text) {
  const fen = completeFen(text);
  const setup = parseFen(fen);
  if (setup.isErr) {
    const code = setup.error.message;
    return { reason: fenProblem(code) + (code === 'ERR_BOARD' ? placementDetail(fen) : '') };
  }
  const pos = Chess.fromSetup(setup.value);
  if (pos.isErr) return { reason: fenProblem(pos.error.message) };
  return { pos: pos.value, chess960: isChess960(pos.value, fen.split(' ')[2] || '-') };
}

export function fenOf(pos) {
  return makeFen(pos.toSetup());
}

// What decides a repetition: pieces, side to move, castling rights and a
// capturable en passant square (chessops keeps the square only then).
function repetitionKey(pos) {
  return makeFen(pos.toSetup(), { epd: true });
}

// A game is a tree of moves: root.children are the first moves (the first
// is the main line, the others variations), each node's children the
// replies. plies is the line on the board: the nodes from the root along
// one path, each with its SAN, engine text and the position after it.
export function newGame(pos, chess960) {
  return { start: pos.clone(), startFen: fenOf(pos), chess960, root: { children: [], parent: null }, plies: [] };
}

// The position after the first n plies (n = plies.length: the current one).
export function positionAt(game, n = game.plies.length) {
  return n === 0 ? game.start.clone() : game.plies[n - 1].pos.clone();
}

// The engine's text for a move: king takes rook in Chess960, the king's two
// squares in standard chess (chessops, like Chess960, moves the king onto
// the rook).
export function engineMoveText(pos, move, chess960) {
  const side = castlingSide(pos, move);
  if (side && !chess960) {
    const rank = squareRank(move.from) * 8;
    return makeSquare(move.from) + makeSquare(rank + (side === 'h' ? 6 : 2));
  }
  return makeUci(move);
}

// The move for the engine's text in a position, or null when it is not legal there.
export function moveFromEngine(pos, text) {
  const parsed = parseUci(text);
  if (!parsed) return null;
  const move = normalizeMove(pos, parsed);
  return pos.isLegal(move) ? move : null;
}

// The legal moves of a person moving a piece from one square to another:
// several when a pawn promotes, none when it is not a move. The king
// castles by moving onto its rook or two squares; in Chess960 also onto
// the g- or c-file when that is no plain king move.
export function movesFor(pos, fromName, toName, chess960) {
  const from = parseSquare(fromName), to = parseSquare(toName);
  if (from === undefined || to === undefined) return [];
  const piece = pos.board.get(from);
  if (!piece || piece.color !== pos.turn) return [];
  if (piece.role === 'pawn' && (squareRank(to) === 0 || squareRank(to) === 7)) {
    return ['queen', 'knight', 'rook', 'bishop'].map((promotion) => ({ from, to, promotion })).filter((m) => pos.isLegal(m));
  }
  const move = normalizeMove(pos, { from, to });
  if (pos.isLegal(move)) return [move];
  if (chess960 && piece.role === 'king' && squareRank(from) === squareRank(to) && [2, 6].includes(squareFile(to))) {
    const rook = pos.castles.rook[pos.turn][squareFile(to) === 6 ? 'h' : 'a'];
    const castle = rook === undefined ? null : { from, to: rook };
    if (castle && pos.isLegal(castle)) return [castle];
  }
  return [];
}

// The squares a piece may go to, as a person moves it: the rook's square
// for castling, and in standard chess the king's target square too.
export function targetsFrom(pos, fromName) {
  const from = parseSquare(fromName);
  if (from === undefined) return [];
  const out = [];
  for (const to of pos.dests(from)) {
    out.push(makeSquare(to));
    const side = castlingSide(pos, { from, to });
    if (side && squareFile(from) === 4 && (squareFile(to) === 0 || squareFile(to) === 7)) {
      out.push(makeSquare(squareRank(from) * 8 + (side === 'h' ? 6 : 2)));
    }
  }
  return out;
}

export const squareOf = (name) => parseSquare(name);

// The squares a piece of the side not to move could go to once it is its
// turn (a premove): its moves as if it moved now.
export function premoveTargets(pos, fromName) {
  const from = parseSquare(fromName);
  if (from === undefined) return [];
  const p = pos.clone();
  p.turn = p.turn === 'white' ? 'black' : 'white';
  p.epSquare = undefined;
  return [...p.dests(from)].map(makeSquare);
}

// Why a piece cannot go from one square to another, in a few words.
export function whyIllegal(pos, fromName, toName) {
  const from = parseSquare(fromName), to = parseSquare(toName);
  const piece = from === undefined ? undefined : pos.board.get(from);
  if (!piece) return `there is no piece on ${fromName}`;
  if (piece.color !== pos.turn) return `it is ${pos.turn === 'white' ? 'White' : 'Black'}'s move`;
  const ctx = pos.ctx();
  if (pseudoDests(pos, from, ctx).has(to)) return pos.isCheck() ? 'it does not answer the check' : 'it would leave the king in check';
  return `a ${piece.role} does not move that way`;
}

// Whether the piece on a square is the side to move's (it may be picked up,
// even when pinned: putting it down then says why it cannot go there).
export function ownPiece(pos, fromName) {
  const from = parseSquare(fromName);
  const piece = from === undefined ? undefined : pos.board.get(from);
  return !!piece && piece.color === pos.turn;
}

let nodeIds = 0;

// Plays a move after the first n plies of the line on the board. A move
// already there is followed (with the line after it); a new one becomes a
// new branch (a variation when the position had a move already) and the
// line ends with it. Returns the node.
export function play(game, move, n = game.plies.length) {
  const parent = n === 0 ? game.root : game.plies[n - 1];
  const pos = positionAt(game, n);
  const before = pos.clone();
  const uci = engineMoveText(pos, move, game.chess960);
  const known = parent.children.find((c) => c.uci === uci);
  game.plies.length = n;
  if (known) {
    game.plies.push(known);
    extendMainline(game);
    return known;
  }
  const san = makeSanAndPlay(pos, move);
  const node = { id: ++nodeIds, move, san, uci, pos, key: repetitionKey(pos), from: makeSquare(move.from), to: makeSquare(move.to), before,
    parent, children: [], comments: [], nags: [] };
  parent.children.push(node);
  game.plies.push(node);
  return node;
}

// Drops the moves after the first n plies of the line on the board from
// the game (a take-back: the branch goes, other variations stay).
export function truncate(game, n) {
  if (n >= game.plies.length) return;
  const parent = n === 0 ? game.root : game.plies[n - 1];
  parent.children = parent.children.filter((c) => c !== game.plies[n]);
  game.plies.length = n;
}

// Keeps only the first n plies of the line on the board, without any
// variation: the game a person plays on from a position of an analysis.
export function keepLine(game, n) {
  game.plies.length = n;
  let parent = game.root;
  for (const node of game.plies) { parent.children = [node]; parent = node; }
  parent.children = [];
}

// The line on the board follows each last node's first reply to its end.
function extendMainline(game) {
  let last = game.plies.at(-1) || game.root;
  while (last.children.length) { last = last.children[0]; game.plies.push(last); }
}

// Puts the line through a node on the board (its path from the root, then
// its main line on); returns the node's ply number in that line.
export function selectNode(game, node) {
  const path = [];
  for (let n = node; n && n !== game.root; n = n.parent) path.unshift(n);
  game.plies = path;
  extendMainline(game);
  return path.length;
}

// Whether a node lies on the game's main line (the first child all along).
export function onMainline(game, node) {
  for (let n = node; n && n.parent; n = n.parent) if (n.parent.children[0] !== n) return false;
  return true;
}

// The nodes of the main line from the root.
export function mainline(game) {
  const out = [];
  for (let n = game.root; n.children.length; n = n.children[0]) out.push(n.children[0]);
  return out;
}

// SAN of a line of engine moves from a position, as far as they are legal.
export function sanLine(pos, texts) {
  const p = pos.clone();
  const out = [];
  for (const t of texts) {
    const move = moveFromEngine(p, t);
    if (!move) break;
    out.push(makeSanAndPlay(p, move));
  }
  return out;
}

// The number shown before a ply's SAN: "12." for White, "12…" for Black.
export function moveNumber(game, n) {
  const pos = n === 0 ? game.start : game.plies[n - 1].pos;
  return { number: pos.fullmoves, white: pos.turn === 'white' };
}

const colourName = (c) => (c === 'white' ? 'White' : 'Black');

// How the game stands after the first n plies: null while it goes on, else
// { result: '1-0' | '0-1' | '1/2-1/2', reason }.
export function outcome(game, n = game.plies.length) {
  const pos = positionAt(game, n);
  if (pos.isCheckmate()) {
    const winner = pos.turn === 'white' ? 'black' : 'white';
    return { result: winner === 'white' ? '1-0' : '0-1', reason: `Checkmate: ${colourName(winner)} wins` };
  }
  if (pos.isStalemate()) return { result: '1/2-1/2', reason: 'Stalemate: draw' };
  if (pos.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'Draw: neither side can mate (insufficient material)' };
  if (n > 0) {
    const key = game.plies[n - 1].key;
    const seen = [repetitionKey(game.start), ...game.plies.slice(0, n).map((p) => p.key)].filter((k) => k === key).length;
    if (seen >= 3) return { result: '1/2-1/2', reason: 'Draw by threefold repetition' };
  }
  if (pos.halfmoves >= 100) return { result: '1/2-1/2', reason: 'Draw by the 50-move rule' };
  return null;
}

// The square of the king in check in a position, or null.
export function checkedKing(pos) {
  if (!pos.isCheck()) return null;
  return makeSquare(pos.board.kingOf(pos.turn));
}

// A random Chess960 start (0..959 in the standard numbering): bishops on
// opposite colours, the queen, the knights, and the king between the rooks
// on the three squares left. Shredder castling names the rooks' files.
export function chess960Fen(n) {
  const rank = new Array(8).fill(null);
  const free = () => rank.map((p, i) => (p ? -1 : i)).filter((i) => i >= 0);
  rank[2 * (n % 4) + 1] = 'b'; n = Math.floor(n / 4);
  rank[2 * (n % 4)] = 'b'; n = Math.floor(n / 4);
  rank[free()[n % 6]] = 'q'; n = Math.floor(n / 6);
  const knights = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]][n];
  const f = free();
  rank[f[knights[0]]] = 'n';
  rank[f[knights[1]]] = 'n';
  const [r1, k, r2] = free();
  rank[r1] = 'r'; rank[k] = 'k'; rank[r2] = 'r';
  const black = rank.join('');
  const files = 'abcdefgh';
  const castling = files[r2].toUpperCase() + files[r1].toUpperCase() + files[r2] + files[r1];
  return `${black}/pppppppp/8/8/8/8/PPPPPPPP/${black.toUpperCase()} w ${castling} - 0 1`;
}

// The engine's position command for the position after the first n plies.
export function positionCommand(game, n = game.plies.length) {
  const moves = game.plies.slice(0, n).map((p) => p.uci);
  return `position fen ${game.startFen}` + (moves.length ? ` moves ${moves.join(' ')}` : '');
}
