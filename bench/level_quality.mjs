#!/usr/bin/env node
// How well each playing level plays, from the games it played: every move of
// the named engines judged by stockfish at a fixed depth, the loss of each
// move against the best, and what the level's own search thought of the
// moves that lost the most.
//
// usage: node bench/level_quality.mjs --match MATCH_DIR [options] PGN...
//   --match DIR       the match tool (its chessops reads the games)
//   --engine PREFIX   judge the moves of players whose name starts with it
//                     (default "Tavik"); each name is a row
//   --stockfish BIN   the judge (default /usr/games/stockfish), --depth N (12)
//   --jobs N          judges at once (default 2)
//   --log FILE --tavik BIN --seed N   the match's --protocol-log, played with
//                     TAVIK_SEED=N: every command is played again to the same
//                     build in debug mode, which then says for each move how
//                     far below its best its own search rated it (the column
//                     "known-bad"; without a log it stays empty)
//
// Per row: games; average loss per move in centipawns (each score capped at
// +-1000, so a lost game counts as 10 pawns at most); moves losing 300 or
// more per game; of those, the share the level's own search rated 100 or more
// below its best; mates in one missed of those on the board; recaptures
// missed where the best move was one; seconds per move, mean and spread.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { pathToFileURL } from 'node:url';

const args = process.argv.slice(2);
const opt = { engine: 'Tavik', stockfish: '/usr/games/stockfish', depth: 12, jobs: 2 };
const pgns = [];
for (let i = 0; i < args.length; ++i) {
  const a = args[i];
  if (a.startsWith('--')) opt[a.slice(2)] = args[++i];
  else pgns.push(a);
}
if (!opt.match || pgns.length === 0) {
  console.error(readFileSync(new URL(import.meta.url)).toString().split('\n').slice(5, 20).join('\n'));
  process.exit(2);
}
const lib = (name) => import(pathToFileURL(join(opt.match, 'node_modules/chessops/dist/esm', name)).href);
const { Chess } = await lib('chess.js');
const { parseFen, makeFen, INITIAL_FEN } = await lib('fen.js');
const { parseSan } = await lib('san.js');
const { makeUci } = await lib('util.js');
const { parsePgn } = await lib('pgn.js');

const CAP = 1000;

// A UCI engine driven line by line: send, and wait for a line that matches.
function engine(cmd, env = {}) {
  const child = spawn(cmd, [], { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'ignore'] });
  const lines = createInterface({ input: child.stdout });
  let waiters = [];
  lines.on('line', (line) => {
    waiters = waiters.filter((w) => !w(line));
  });
  return {
    send: (text) => child.stdin.write(text + '\n'),
    // Calls see(line) for every line until it returns true.
    until: (see) => new Promise((resolve) => waiters.push((line) => (see(line) ? (resolve(), true) : false))),
    quit: () => { child.stdin.end('quit\n'); },
  };
}

// Stockfish's score (side to move, capped) and best move of a position.
async function judge(sf, fen) {
  sf.send(`position fen ${fen}`);
  sf.send(`go depth ${opt.depth}`);
  let score = 0, mate = null, best = null;
  await sf.until((line) => {
    const m = line.match(/ score (cp|mate) (-?\d+)/);
    if (m && !line.includes('upperbound') && !line.includes('lowerbound')) {
      if (m[1] === 'cp') { score = +m[2]; mate = null; } else { mate = +m[2]; score = mate > 0 ? CAP : -CAP; }
    }
    if (line.startsWith('bestmove')) { best = line.split(' ')[1]; return true; }
    return false;
  });
  return { score: Math.max(-CAP, Math.min(CAP, score)), mate, best };
}

// Every position of every game, with the move played from it.
const games = [];
for (const file of pgns) {
  for (const game of parsePgn(readFileSync(file, 'utf8'))) {
    const h = game.headers;
    const fen = h.get('FEN') || INITIAL_FEN;
    const pos = Chess.fromSetup(parseFen(fen).unwrap()).unwrap();
    const plies = [];
    let last = null;
    for (const node of game.moves.mainline()) {
      const move = parseSan(pos, node.san);
      if (!move) break;
      const before = makeFen(pos.toSetup());
      // Castling as UCI engines are sent it in standard chess: the king's two
      // squares (chessops writes king takes rook).
      let uci = makeUci(move);
      const piece = pos.board.get(move.from);
      const target = pos.board.get(move.to);
      if (piece?.role === 'king' && target?.role === 'rook' && target.color === piece.color)
        uci = uci.slice(0, 2) + (move.to > move.from ? 'g' : 'c') + uci[3];
      const capture = pos.board.occupied.has(move.to) || (pos.board.get(move.from)?.role === 'pawn' && move.to === pos.epSquare);
      const comment = (node.comments || []).join(' ');
      const t = comment.match(/ (\d+(?:\.\d+)?)s/);
      plies.push({ before, uci, mover: pos.turn, capture, to: move.to, lastCapture: last, seconds: t ? +t[1] : null });
      last = capture ? move.to : null;
      pos.play(move);
      plies[plies.length - 1].mates = pos.isCheckmate();
    }
    const end = makeFen(pos.toSetup());
    const endScore = pos.isCheckmate() ? -CAP : pos.isEnd() ? 0 : null;
    games.push({ white: h.get('White'), black: h.get('Black'), fen, plies, end, endScore, moves: [] });
  }
}

// Judge every position once, a few judges at a time.
const positions = [];
for (const g of games) {
  for (const p of g.plies) positions.push(p);
}
const judges = Array.from({ length: +opt.jobs }, () => engine(opt.stockfish));
for (const sf of judges) { sf.send('uci'); sf.send('setoption name Threads value 1'); sf.send('setoption name Hash value 64'); }
let next = 0;
const endJudged = new Map();
await Promise.all(judges.map(async (sf) => {
  while (next < positions.length) {
    const p = positions[next++];
    Object.assign(p, await judge(sf, p.before));
  }
  for (const g of games) {
    if (g.endScore === null && !endJudged.has(g)) { endJudged.set(g, true); g.endScore = (await judge(sf, g.end)).score; }
  }
  sf.quit();
}));

// The level's own view of each move, from playing the match's commands again.
const ownGap = new Map();  // "name|position command" -> cp below its best
if (opt.log) {
  const streams = new Map();
  for (const line of readFileSync(opt.log, 'utf8').split('\n')) {
    const m = line.match(/^\s*[\d.]+ (\S+)#(\d+) ([<>]) (.*)$/);
    if (!m || !m[1].startsWith(opt.engine)) continue;
    const key = `${m[1]}#${m[2]}`;
    if (!streams.has(key)) streams.set(key, { name: m[1], commands: [], answers: [] });
    if (m[3] === '>') streams.get(key).commands.push(m[4]);
    else if (m[4].startsWith('bestmove')) streams.get(key).answers.push(m[4].split(' ')[1]);
  }
  let same = 0, replayed = 0;
  await Promise.all([...streams.values()].map(async ({ name, commands, answers }) => {
    const t = engine(opt.tavik, { TAVIK_SEED: String(opt.seed) });
    let position = '';
    let answer = 0;
    for (const c of commands) {
      if (c === 'quit') break;
      if (c.startsWith('position ')) position = c.slice(9);
      t.send(c);
      if (c === 'uci') { t.send('debug on'); await t.until((l) => l === 'uciok'); }
      else if (c === 'isready') await t.until((l) => l === 'readyok');
      else if (c.startsWith('go')) {
        await t.until((l) => {
          if (/Level \d+: searched/.test(l)) t.send('stop');  // the pause changes no move
          const g = l.match(/Level \d+: plays \S+ \(.* (\d+) cp below the best\)/);
          if (g) ownGap.set(`${name}|${position}`, +g[1]);
          if (!l.startsWith('bestmove')) return false;
          same += l.split(' ')[1] === answers[answer++];
          ++replayed;
          return true;
        });
      }
    }
    t.quit();
  }));
  // Only a search the clock cut short can answer otherwise the second time.
  console.error(`replayed: ${same} of ${replayed} answers as in the games`);
}

// The rows.
const rows = new Map();
const row = (name) => {
  if (!rows.has(name)) rows.set(name, { games: 0, moves: 0, loss: 0, blunders: 0, knownBad: 0, replayed: 0, mates: 0, matesMissed: 0, recaptures: 0, recapturesMissed: 0, times: [] });
  return rows.get(name);
};
for (const g of games) {
  const players = { white: g.white, black: g.black };
  for (const side of ['white', 'black']) if (players[side].startsWith(opt.engine)) row(players[side]).games++;
  g.plies.forEach((p, i) => {
    const name = players[p.mover];
    if (!name.startsWith(opt.engine)) return;
    const r = row(name);
    const after = i + 1 < g.plies.length ? g.plies[i + 1].score : g.endScore;
    const loss = Math.max(0, p.score + after);
    r.moves++;
    r.loss += loss;
    if (loss >= 300) {
      r.blunders++;
      const moves = g.plies.slice(0, i).map((q) => q.uci).join(' ');
      const command = `fen ${g.fen}${moves ? ' moves ' + moves : ''}`;
      const gap = ownGap.get(`${name}|${command}`);
      if (gap !== undefined) { r.replayed++; if (gap >= 100) r.knownBad++; }
    }
    if (p.mate === 1) {
      r.mates++;
      if (!p.mates) r.matesMissed++;
    }
    if (p.lastCapture !== null && p.best && squareName(p.lastCapture) === p.best.slice(2, 4)) {
      r.recaptures++;
      if (!(p.capture && p.to === p.lastCapture)) r.recapturesMissed++;
    }
    if (p.seconds !== null) r.times.push(p.seconds);
  });
}
function squareName(sq) { return 'abcdefgh'[sq & 7] + String((sq >> 3) + 1); }

const pct = (a, b) => (b ? `${((100 * a) / b).toFixed(0)} % (${a} of ${b})` : '-');
console.log('| level | games | moves | average loss (cp) | blunders >= 300 per game | known-bad | mate in one missed | recaptures missed | s per move (mean, sd) |');
console.log('|---|---|---|---|---|---|---|---|---|');
for (const [name, r] of [...rows].sort()) {
  const mean = r.times.reduce((a, b) => a + b, 0) / (r.times.length || 1);
  const sd = Math.sqrt(r.times.reduce((a, b) => a + (b - mean) ** 2, 0) / (r.times.length || 1));
  console.log(`| ${name} | ${r.games} | ${r.moves} | ${(r.loss / r.moves).toFixed(0)} | ${(r.blunders / r.games).toFixed(2)} | ${opt.log ? pct(r.knownBad, r.replayed) : '-'} | ${r.matesMissed} of ${r.mates} | ${r.recapturesMissed} of ${r.recaptures} | ${mean.toFixed(2)}, ${sd.toFixed(2)} |`);
}
