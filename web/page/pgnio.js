// Games in and out as PGN. chessops writes and reads the PGN and checks the
// moves; what is added here is the header set of a game played on the page
// and, on import, the line number of the first fault, which chessops' lenient
// reader does not report (it skips what it cannot read).
import { parsePgn, makePgn, startingPosition, makeComment, parseComment, ChildNode, Node } from 'chessops/pgn';
import { makeFen, parseFen } from 'chessops/fen';
import { makeSanAndPlay, parseSan } from 'chessops/san';
import { makeUci, parseUci } from 'chessops/util';
import { Chess, normalizeMove } from 'chessops/chess';
import { fenProblem } from './game.js';

const STANDARD_START = makeFen(Chess.default().toSetup());
const NAGS = { inaccuracy: 6, mistake: 2, blunder: 4 };

function pad(n) {
  return String(n).padStart(2, '0');
}

export function pgnDate(date = new Date()) {
  return `${date.getFullYear()}.${pad(date.getMonth() + 1)}.${pad(date.getDate())}`;
}

// The PGN of a game: { startFen, chess960, ucis, result, tags } with tags
// such as White, Black, TimeControl, WhiteElo; evals[i] (White's side,
// after i plies) become [%eval] comments, marks[i - 1] the move's $ glyph
// and notes[i - 1] the comment's text. opening: { eco, name } for the ECO
// and Opening tags.
export function exportPgn({ startFen = STANDARD_START, chess960 = false, ucis = [], result = '*', tags = {}, tree = null }, { evals = [], marks = [], notes = [], opening = null, line = null } = {}) {
  const headers = new Map([
    ['Event', tags.Event || 'Casual game'],
    ['Site', tags.Site || '?'],
    ['Date', tags.Date || pgnDate()],
    ['Round', tags.Round || '-'],
    ['White', tags.White || '?'],
    ['Black', tags.Black || '?'],
    ['Result', result],
  ]);
  if (chess960) headers.set('Variant', 'Chess960');
  if (startFen !== STANDARD_START || chess960) {
    headers.set('SetUp', '1');
    headers.set('FEN', startFen);
  }
  if (opening) {
    headers.set('ECO', opening.eco);
    headers.set('Opening', opening.name);
  }
  for (const [key, value] of Object.entries(tags)) if (!headers.has(key) && value !== undefined && value !== '') headers.set(key, String(value));

  const pos = Chess.fromSetup(parseFen(startFen).unwrap()).unwrap();
  // The moves: the tree when there is one (variations, comments, glyphs,
  // clocks), else the line of ucis. The review's evaluations, marks and
  // notes go on the moves of the reviewed line (line: its nodes).
  const source = tree || { children: [] };
  if (!tree) {
    let parent = source;
    for (const uci of ucis) { const n = { uci, children: [] }; parent.children = [n]; parent = n; }
  }
  const reviewed = new Map((line || mainlineOf(source)).map((n, i) => [n, i]));
  const build = (from, at, into) => {
    for (const child of from.children) {
      const p = at.clone();
      const move = normalizeMove(p, parseUci(child.uci));
      const data = { san: makeSanAndPlay(p, move) };
      const i = reviewed.get(child);
      const ev = i === undefined ? null : evals[i + 1];
      const evaluation = ev && ev.mate !== 0 ? (ev.mate !== undefined ? { mate: ev.mate } : { pawns: ev.cp / 100 }) : undefined;
      const texts = [...(child.comments || []), i === undefined ? undefined : notes[i]].filter(Boolean);
      const clock = child.clk === undefined ? undefined : Math.max(0, Math.round(child.clk / 100) / 10);
      if (evaluation || texts.length || clock !== undefined) {
        data.comments = [makeComment({ text: texts.length ? texts.join(' ') : undefined, evaluation, clock })];
      }
      const nags = [...(child.nags || [])];
      if (i !== undefined && marks[i] && !nags.includes(NAGS[marks[i]])) nags.push(NAGS[marks[i]]);
      if (nags.length) data.nags = nags;
      const node = new ChildNode(data);
      into.children.push(node);
      build(child, p, node);
    }
  };
  const root = new Node();
  build(source, pos, root);
  return makePgn({ headers, moves: root });
}

function mainlineOf(root) {
  const out = [];
  for (let n = root; n.children.length; n = n.children[0]) out.push(n.children[0]);
  return out;
}

const TAG = /^\[\s*([A-Za-z0-9][A-Za-z0-9_+#=:-]*)\s+"((?:[^"\\]|\\.)*)"\s*\]\s*$/;
const RESULT = /^(1-0|0-1|1\/2-1\/2|\*)$/;

// The first game's tag lines and its main-line move words with their line
// numbers: { tags: [{ line }], words: [{ text, line }], error }.
function scanFirstGame(text) {
  const lines = text.replace(/^\ufeff/, '').split(/\r?\n/);
  const tags = [];
  let i = 0;
  for (; i < lines.length; i++) {
    const t = lines[i].trim();
    if (t === '' || lines[i].startsWith('%')) continue;
    if (!t.startsWith('[')) break;
    if (!TAG.test(t)) return { error: { line: i + 1, reason: `broken tag ${t.length > 40 ? t.slice(0, 40) + '…' : t}` } };
    tags.push({ line: i + 1, name: TAG.exec(t)[1] });
  }
  const words = [];
  let comment = false, depth = 0, ended = false;
  for (; i < lines.length && !ended; i++) {
    const text = lines[i];
    if (!comment && depth === 0 && words.length && text.trim().startsWith('[')) break;
    if (!comment && text.startsWith('%')) continue;
    let j = 0;
    while (j < text.length) {
      const c = text[j];
      if (comment) { if (c === '}') comment = false; j++; continue; }
      if (c === '{') { comment = true; j++; continue; }
      if (c === ';') break;
      if (c === '(') { depth++; j++; continue; }
      if (c === ')') { depth = Math.max(0, depth - 1); j++; continue; }
      if (/\s/.test(c)) { j++; continue; }
      let k = j;
      while (k < text.length && !/[\s{}();]/.test(text[k])) k++;
      const word = text.slice(j, k);
      j = k;
      if (depth > 0) continue;
      if (RESULT.test(word)) { ended = true; words.result = word; break; }
      const move = word.replace(/^\d+\.+/, '').replace(/[!?]+$/, '');
      if (move === '' || /^\$\d+$/.test(move) || /^\d+$/.test(word)) continue;
      words.push({ text: move, line: i + 1 });
    }
  }
  return { tags, words, error: null };
}

// Reads the first game of a PGN text. Returns { game } with game =
// { headers (Map), startFen, chess960, ucis, sans, fens, result }, or
// { error: { line, reason } } when the text holds no game or a fault.
export function importPgn(text) {
  if (!text.trim()) return { error: { line: 1, reason: 'no game in the text' } };
  const scan = scanFirstGame(text);
  if (scan.error) return { error: scan.error };
  const games = parsePgn(text);
  if (!games.length || (!scan.tags.length && !scan.words.length && !scan.words.result)) {
    return { error: { line: 1, reason: 'no game in the text' } };
  }
  const game = games[0];
  const fenTag = scan.tags.find((t) => t.name === 'FEN');
  const start = startingPosition(game.headers);
  if (start.isErr) {
    return { error: { line: fenTag ? fenTag.line : 1, reason: `the position cannot be played: ${fenProblem(start.error.message)}` } };
  }
  const pos = start.value;
  const startFen = makeFen(pos.toSetup());
  const variant = (game.headers.get('Variant') || '').toLowerCase();
  const chess960 = /960|fischer/.test(variant) || !castlingIsStandard(pos);
  const mainline = [...game.moves.mainline()];
  const ucis = [], sans = [], fens = [startFen];
  for (let k = 0; k < scan.words.length; k++) {
    const word = scan.words[k];
    const data = mainline[k];
    const written = word.text.replace(/^[0o]-[0o](-[0o])?/, (m) => m.replace(/[0o]/g, 'O'));
    if (!data || data.san.replace(/[+#]$/, '') !== written.replace(/[+#]$/, '')) {
      return { error: { line: word.line, reason: `"${word.text}" is not a move` } };
    }
    const move = parseSan(pos, data.san);
    if (!move) return { error: { line: word.line, reason: `illegal move ${word.text} in ${makeFen(pos.toSetup())}` } };
    sans.push(makeSanAndPlay(pos, move));
    ucis.push(makeUci(move));
    fens.push(makeFen(pos.toSetup()));
  }
  const result = game.headers.get('Result') || scan.words.result || '*';
  const tree = { children: [], comments: (game.comments || []).map((c) => parseComment(c).text).filter(Boolean) };
  readTree(startingPosition(game.headers).unwrap(), game.moves, tree);
  return { game: { headers: game.headers, startFen, chess960, ucis, sans, fens, result, tree } };
}

// The moves of a parsed game as a tree of { uci, comments, nags, clk (ms),
// children }: a move that is not legal ends its line (the main line was
// checked word by word before).
function readTree(pos, from, into) {
  for (const child of from.children) {
    const move = parseSan(pos, child.data.san);
    if (!move) continue;
    const comments = [], parsed = (child.data.comments || []).map(parseComment);
    for (const c of parsed) if (c.text) comments.push(c.text);
    const clock = parsed.find((c) => c.clock !== undefined)?.clock;
    const node = { uci: makeUci(move), comments, nags: child.data.nags || [], children: [] };
    if (clock !== undefined) node.clk = Math.round(clock * 1000);
    if (child.data.startingComments) node.before = child.data.startingComments.map((c) => parseComment(c).text).filter(Boolean);
    into.children.push(node);
    const after = pos.clone();
    after.play(move);
    readTree(after, child, node);
  }
}

// Whether the castling rights are those of the standard start's rooks and
// king (any game with other castling squares is Chess960).
function castlingIsStandard(pos) {
  const rooks = [...pos.castles.castlingRights].map((sq) => sq);
  const standardRooks = [0, 7, 56, 63];
  if (!rooks.every((sq) => standardRooks.includes(sq))) return false;
  for (const color of ['white', 'black']) {
    const king = pos.board.kingOf(color);
    const home = color === 'white' ? 4 : 60;
    const hasRights = rooks.some((sq) => (color === 'white' ? sq < 8 : sq >= 56));
    if (hasRights && king !== home) return false;
  }
  return true;
}

// The games of a PGN file for a list: each game's text, first line and
// tags, read a slice of lines at a time with a pause between slices, so
// that a file of thousands of games keeps the page drawing. onProgress(n)
// after each slice; resolves with [{ text, line, tags: Map, moves }].
export async function splitGames(text, onProgress = () => {}, slice = 8000) {
  const lines = text.replace(/^\ufeff/, '').split(/\r?\n/);
  const games = [];
  let current = null, inMoves = false, comment = false;
  const close = () => {
    if (!current) return;
    const body = lines.slice(current.line - 1, current.end).join('\n');
    if (current.tags.size || /\S/.test(body)) games.push({ text: body, line: current.line, tags: current.tags, moves: current.moves });
    current = null;
  };
  for (let i = 0; i < lines.length; i++) {
    if (i > 0 && i % slice === 0) { onProgress(games.length); await new Promise((r) => setTimeout(r)); }
    const raw = lines[i], t = raw.trim();
    if (!comment && t.startsWith('[') && (inMoves || !current)) { close(); inMoves = false; }
    if (!current) { if (t === '') continue; current = { line: i + 1, end: i + 1, tags: new Map(), moves: 0 }; }
    current.end = i + 1;
    const tag = !comment && !inMoves ? TAG.exec(t) : null;
    if (tag) { current.tags.set(tag[1], tag[2].replace(/\\(.)/g, '$1')); continue; }
    if (t === '' || raw.startsWith('%')) continue;
    inMoves = true;
    // Comments may span lines; move numbers outside them give the length.
    const outside = raw.replace(/\{[^}]*\}/g, ' ').replace(/;.*$/, '');
    if (comment) { if (raw.includes('}')) comment = false; continue; }
    if (/\{[^}]*$/.test(outside)) comment = true;
    for (const m of outside.replace(/\{.*$/, '').matchAll(/(?:^|\s|\))(\d+)\.(?!\d)/g)) current.moves = Math.max(current.moves, Number(m[1]));
  }
  close();
  onProgress(games.length);
  return games;
}
