// What is on the board, carried in the address after "#": the moves from the
// start in SAN (#moves=e4_c5_Nf3), and the start position when it is not the
// standard one (#fen=...&moves=...), with "_" for the FEN's spaces so that a
// link stays readable. The hash never reaches the server, so any static
// server (and the offline cache) serves every link.
import { parseFen, makeFen } from 'chessops/fen';
import { Chess, normalizeMove } from 'chessops/chess';
import { makeSanAndPlay, parseSan } from 'chessops/san';
import { makeUci, parseUci } from 'chessops/util';
import { fenProblem } from './game.js';

const STANDARD_START = makeFen(Chess.default().toSetup());

// The hash (with its "#") for a game from startFen with moves in UCI.
export function encodeLink({ startFen = STANDARD_START, chess960 = false, ucis = [], ply = null }) {
  const parts = [];
  if (startFen !== STANDARD_START) parts.push(`fen=${startFen.replace(/ /g, '_')}`);
  if (chess960) parts.push('variant=chess960');
  if (ucis.length) {
    const pos = Chess.fromSetup(parseFen(startFen).unwrap()).unwrap();
    const sans = ucis.map((uci) => makeSanAndPlay(pos, normalizeMove(pos, parseUci(uci))).replace(/[+#]$/, ''));
    parts.push(`moves=${sans.join('_')}`);
  }
  if (ply !== null && ply !== ucis.length) parts.push(`ply=${ply}`);
  return parts.length ? `#${parts.map((p) => p.replace(/[^A-Za-z0-9_=/.\-]/g, encodeURIComponent)).join('&')}` : '';
}

// The game of a hash: { startFen, chess960, ucis, ply } or { error } (the
// reason, for a message; the page then opens at the start). An empty hash
// is the start position.
export function decodeLink(hash) {
  const text = hash.replace(/^#/, '');
  const game = { startFen: STANDARD_START, chess960: false, ucis: [], ply: null };
  if (!text) return game;
  const fields = new Map();
  for (const part of text.split('&')) {
    const eq = part.indexOf('=');
    if (eq < 0) return { error: `the link's "${safe(part)}" is not a field` };
    let value;
    try { value = decodeURIComponent(part.slice(eq + 1)); } catch { return { error: 'the link is not well encoded' }; }
    fields.set(part.slice(0, eq), value);
  }
  if (fields.has('fen')) {
    const fen = fields.get('fen').replace(/_/g, ' ').trim();
    const setup = parseFen(fen);
    if (setup.isErr) return { error: `the link's FEN "${safe(fen)}" is not valid: ${fenProblem(setup.error.message)}` };
    const pos = Chess.fromSetup(setup.value);
    if (pos.isErr) return { error: `the link's FEN "${safe(fen)}" cannot be played: ${fenProblem(pos.error.message)}` };
    game.startFen = makeFen(pos.value.toSetup());
  }
  game.chess960 = fields.get('variant') === 'chess960';
  const pos = Chess.fromSetup(parseFen(game.startFen).unwrap()).unwrap();
  const moves = fields.get('moves') ? fields.get('moves').split('_').filter(Boolean) : [];
  for (let i = 0; i < moves.length; i++) {
    const move = parseSan(pos, moves[i]);
    if (!move) return { error: `the link's move ${i + 1}, "${safe(moves[i])}", is not legal there` };
    game.ucis.push(makeUci(move));
    pos.play(move);
  }
  if (fields.has('ply')) {
    const ply = Number(fields.get('ply'));
    if (Number.isInteger(ply) && ply >= 0 && ply <= game.ucis.length) game.ply = ply;
  }
  return game;
}

function safe(text) {
  return text.length > 60 ? text.slice(0, 60) + '…' : text;
}
