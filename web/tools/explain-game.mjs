// Reviews the games of a PGN file with the native engine, as the page does,
// and prints each marked move with its sentence beside the engine's line
// that supports it. Usage: node tools/explain-game.mjs [--json] games.pgn ['go depth 12']
// (--json: one line per marked move with its position, scores and lines)
// (the engine is TAVIK_NATIVE, default ../build/tavik).
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { parsePgn, startingPosition } from 'chessops/pgn';
import { parseSan, makeSanVariation } from 'chessops/san';
import { makeFen } from 'chessops/fen';
import { makeUci } from 'chessops/util';
import { normalizeMove } from 'chessops/chess';
import { Review, GLYPHS } from '../page/review.js';
import { explainReview, playLine } from '../page/explain.js';

const here = path.dirname(fileURLToPath(import.meta.url));

// The native engine behind the page's search(setup, go, onInfo) interface.
export function nativeEngine(binary = process.env.TAVIK_NATIVE || path.resolve(here, '../../build/tavik')) {
  const child = spawn(binary, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  let buffer = '';
  let waiter = null;
  child.stdout.on('data', (chunk) => {
    buffer += chunk;
    let nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, nl);
      buffer = buffer.slice(nl + 1);
      if (waiter) waiter(line);
    }
  });
  const send = (line) => child.stdin.write(`${line}\n`);
  send('uci');
  return {
    search(setup, go, onInfo) {
      return new Promise((resolve) => {
        waiter = (line) => {
          if (line.startsWith('info ')) onInfo(line);
          else if (line.startsWith('bestmove')) { waiter = null; resolve({ best: line.split(' ')[1] }); }
        };
        for (const l of setup) send(l);
        send(go);
      });
    },
    async stop() {},
    quit() { send('quit'); },
  };
}

// The game's start and its moves in UCI from a PGN game of chessops.
export function gameMoves(game) {
  const pos = startingPosition(game.headers).unwrap();
  const startFen = makeFen(pos.toSetup());
  const ucis = [];
  for (const node of game.moves.mainline()) {
    const move = parseSan(pos, node.san);
    if (!move) break;
    ucis.push(makeUci(normalizeMove(pos, move)));
    pos.play(move);
  }
  return { startFen, ucis };
}

async function main() {
  const args = process.argv.slice(2);
  const json = args[0] === '--json' && args.shift();
  const [file, go = 'go depth 12'] = args;
  const engine = nativeEngine();
  for (const game of parsePgn(fs.readFileSync(file, 'utf8'))) {
    const { startFen, ucis } = gameMoves(game);
    const review = new Review(startFen, ucis, { go });
    await review.run(engine);
    const { marks } = review.summary();
    const notes = explainReview(review, marks);
    if (json) {
      ucis.forEach((uci, k) => {
        if (!marks[k]) return;
        const b = review.results[k], a = review.results[k + 1];
        console.log(JSON.stringify({ fen: review.fens[k], uci, before: b.eval, after: a.eval, best: b.pv, reply: a.pv, mark: marks[k], says: notes[k] }));
      });
      continue;
    }
    console.log(`\n${game.headers.get('White')} - ${game.headers.get('Black')} ${game.headers.get('Result')}`);
    ucis.forEach((uci, k) => {
      if (!marks[k]) return;
      const pos = review.positions[k];
      const san = playLine(pos, [uci]).plies[0].san;
      const number = `${pos.fullmoves}${pos.turn === 'white' ? '.' : '…'}`;
      const ev = (e) => (e.mate !== undefined ? `#${e.mate}` : (e.cp / 100).toFixed(2));
      const line = (i) => {
        const moves = playLine(review.positions[i], review.results[i].pv).plies.map((p) => p.move);
        return makeSanVariation(review.positions[i], moves);
      };
      console.log(`${number}${san}${GLYPHS[marks[k]]}  ${ev(review.results[k].eval)} -> ${ev(review.results[k + 1].eval)}`);
      console.log(`   says: ${notes[k] || '(no sentence)'}`);
      console.log(`   best: ${line(k)}`);
      if (review.results[k + 1].pv.length) console.log(`   reply: ${line(k + 1)}`);
    });
  }
  engine.quit();
}

if (process.argv[1] === fileURLToPath(import.meta.url)) main();
