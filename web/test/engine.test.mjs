// The engine worker in real Chromium: the line protocol, both protocols,
// input that reaches a running search, and the same answers as the native
// build for the debug commands.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launchBrowser, openEngine } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const nativeEngine = process.env.TAVIK_NATIVE || path.resolve(here, '../../build/tavik');

let server, browser, closeBrowser;
before(async () => {
  server = await startServer();
  ({ browser, close: closeBrowser } = await launchBrowser());
});
after(async () => {
  await closeBrowser();
  await server.close();
});

async function freshEngine() {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const engine = await openEngine(page, server.url);
  return { page, engine, errors };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The legal moves of the engine's current position, from its own perft.
async function legalMoves(engine) {
  const from = await engine.count();
  await engine.send('perft 1');
  await engine.waitFor(/^# Nodes:/, from);
  return (await engine.lines()).slice(from).filter((l) => /^# \S+: 1$/.test(l)).map((l) => l.slice(2, -3));
}

test('uci is answered with the identity, the small web Hash default and uciok', async () => {
  const { page, engine } = await freshEngine();
  await engine.send('uci');
  await engine.waitFor(/^uciok$/);
  const lines = await engine.lines();
  assert.match(lines[0], /^id name Tavik /);
  assert.ok(lines.includes('option name Hash type spin default 16 min 1 max 8192'), lines.join('\n'));
  await page.close();
});

test('perft 4 from the start position counts 197281 leaves', async () => {
  const { page, engine } = await freshEngine();
  await engine.send('uci');
  await engine.send('position startpos');
  await engine.send('perft 4');
  const nodes = await engine.waitFor(/^# Nodes:/);
  assert.equal(nodes.text, '# Nodes: 197281');
  await page.close();
});

test('go depth 8 ends with a legal best move, after reports of every depth', async () => {
  const { page, engine } = await freshEngine();
  await engine.send('uci');
  await engine.send('position startpos moves e2e4 c7c5 g1f3');
  const legal = await legalMoves(engine);
  const from = await engine.count();
  await engine.send('go depth 8');
  const best = await engine.waitFor(/^bestmove /, from);
  const move = best.text.split(' ')[1];
  assert.ok(legal.includes(move), `${move} not among ${legal.join(' ')}`);
  const lines = (await engine.lines()).slice(from);
  assert.ok(lines.some((l) => / depth 8 /.test(l) && l.includes(' pv ')), 'no depth 8 line');
  await page.close();
});

test('stop reaches an infinite search: bestmove within 100 ms of the stop', async () => {
  const { page, engine } = await freshEngine();
  await engine.send('uci');
  await engine.send('position startpos');
  await engine.send('isready');
  await engine.waitFor(/^readyok$/);
  const from = await engine.count();
  await engine.send('go infinite');
  await sleep(300);
  // isready is answered by the running search itself.
  await engine.send('isready');
  const ready = await engine.waitFor(/^readyok$/, from);
  const stopAt = await engine.send('stop');
  const best = await engine.waitFor(/^bestmove /, from);
  assert.ok(ready.index < best.index, 'readyok came only after the search');
  assert.ok(best.t - stopAt < 100, `bestmove ${Math.round(best.t - stopAt)} ms after stop`);
  const infos = (await engine.lines()).slice(from, best.index).filter((l) => l.startsWith('info score'));
  assert.ok(infos.length > 0, 'no search output before the stop');
  await page.close();
});

test('ponderhit turns a ponder search into a timed one', async () => {
  const { page, engine } = await freshEngine();
  await engine.send('uci');
  await engine.send('position startpos moves e2e4');
  const from = await engine.count();
  await engine.send('go ponder movetime 300');
  await sleep(600);
  assert.equal((await engine.lines()).slice(from).filter((l) => l.startsWith('bestmove')).length, 0, 'bestmove while pondering');
  const hitAt = await engine.send('ponderhit');
  const best = await engine.waitFor(/^bestmove /, from);
  assert.ok(best.t - hitAt < 2000, `bestmove ${Math.round(best.t - hitAt)} ms after ponderhit`);
  await page.close();
});

test('xboard: the first line chooses it, and exit reaches a running analysis', async () => {
  const { page, engine } = await freshEngine();
  for (const l of ['xboard', 'protover 2', 'new', 'post', 'analyze']) await engine.send(l);
  await engine.waitFor(/done=1/);
  await sleep(300);
  const from = await engine.count();
  // The pong waits for the end of the analysis, which "exit" brings.
  await engine.send('ping 7');
  const exitAt = await engine.send('exit');
  const pong = await engine.waitFor(/^pong 7$/, from, 5000);
  assert.ok(pong.t - exitAt < 200, `pong ${Math.round(pong.t - exitAt)} ms after exit`);
  await engine.send('printposition');
  await engine.waitFor(/^#   FEN: rnbqkbnr\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/RNBQKBNR w KQkq - 0 1/, from);
  await page.close();
});

// Lines whose content may differ between two runs: times, speeds, the Hash
// default (smaller in the web build).
const varying = (l) => /^# Time:|^option name Hash |^feature option="Transposition_Table_MB /.test(l);

// The native engine announces itself on its output before it reads a line;
// the worker, started by the page, has no such line.
function nativeTranscript(script) {
  const run = spawnSync(nativeEngine, { input: script.join('\n') + '\n', encoding: 'utf8', timeout: 60000 });
  assert.equal(run.status, 0, run.stderr);
  const lines = run.stdout.split('\n');
  assert.match(lines.shift(), /^Tavik .* by /);
  return lines.filter((l) => l !== '' && !varying(l));
}

// A 500,000-node search from the start with the tables at the given sizes:
// how full the transposition table is after it, and how often the
// evaluation cache answered (the tree is the same whatever that cache's
// size). A node count, not a depth: how big a depth's tree is depends on
// the evaluation.
async function searchWithTables(engine, hashMb, evalCacheMb) {
  const from = await engine.count();
  await engine.send(`setoption name Hash value ${hashMb}`);
  await engine.send(`setoption name Eval_Cache_MB value ${evalCacheMb}`);
  await engine.send('ucinewgame');
  await engine.send('position startpos');
  await engine.send('go nodes 500000');
  await engine.waitFor(/^bestmove /, from);
  const lines = (await engine.lines()).slice(from);
  const last = lines.filter((l) => /^info .* hashfull \d+/.test(l)).pop();
  const stats = lines.find((l) => l.startsWith('info string Evaluation:'));
  return {
    hashfull: Number(last.match(/ hashfull (\d+)/)[1]),
    calls: Number(stats.match(/Calls (\d+)/)[1]),
    hits: Number(stats.match(/Cache hits (\d+)/)[1]),
    refusals: lines.filter((l) => /Error|cannot be had/.test(l)),
  };
}

test('the tables take the sizes the options ask for; quit ends the worker without an error', async () => {
  const { page, engine, errors } = await freshEngine();
  await engine.send('uci');
  await engine.send('debug on');
  // The same search fills most of a 1 MB table and leaves a 512 MB one all
  // but empty; with the same table (so the same tree) a 64 MB evaluation
  // cache keeps positions a 1 MB one has lost.
  const small = await searchWithTables(engine, 1, 1);
  const large = await searchWithTables(engine, 512, 1);
  const largeCache = await searchWithTables(engine, 512, 64);
  for (const run of [small, large, largeCache]) assert.deepEqual(run.refusals, []);
  assert.ok(small.hashfull > 600, `hashfull ${small.hashfull} with 1 MB`);
  assert.ok(large.hashfull < 20, `hashfull ${large.hashfull} with 512 MB`);
  assert.equal(largeCache.calls, large.calls);
  assert.ok(largeCache.hits > large.hits, `cache hits ${largeCache.hits} with 64 MB, ${large.hits} with 1 MB`);
  await engine.send('quit');
  await sleep(200);
  await engine.send('isready');
  await sleep(200);
  assert.equal((await engine.lines()).filter((l) => l === 'readyok').length, 0, 'the worker still answers after quit');
  assert.deepEqual(errors, []);
  assert.deepEqual(await page.evaluate(() => window.engineErrors), []);
  await page.close();
});

// Malformed and hostile lines, and messages that are no strings: the worker
// answers them as the native engine answers the same lines on its input.
const GARBAGE = [
  '', '   ', '\u0000\u0001\u0002', 'position fen', 'position fen x y z w v u', 'position startpos moves e2e5 zz',
  'setoption name Hash value abc', 'setoption name', 'setoption name MultiPV value 999', 'perft -1', 'bench 0',
  'x'.repeat(6000), 'setoption name MultiPV' + ' value'.repeat(1000), 'é ü ☃ \uD83D\uDE00', 'two\nlines', 'printhash extra words', 'ucinewgame ucinewgame',
];

test('garbage lines and odd messages get the native answers and leave the engine working', async () => {
  const { page, engine, errors } = await freshEngine();
  await engine.send('uci');
  for (const g of GARBAGE) await engine.send(g);
  await page.evaluate(() => { window.engine.postMessage(42); window.engine.postMessage({ a: 1 }); window.engine.postMessage(null); });
  const tail = ['position startpos', 'perft 2', 'isready'];
  for (const l of tail) await engine.send(l);
  await engine.waitFor(/^readyok$/);
  assert.ok((await engine.lines()).includes('# Nodes: 400'));
  const expected = nativeTranscript(['uci', ...GARBAGE, '42', '[object Object]', 'null', ...tail, 'quit']);
  assert.deepEqual((await engine.lines()).filter((l) => l !== '' && !varying(l)), expected);
  assert.deepEqual(errors, []);
  await page.close();
});

for (const protocol of ['uci', 'xboard']) {
  test(`debug commands under ${protocol} print what the native build prints`, { skip: !fs.existsSync(nativeEngine) && 'no native build' }, async () => {
    const script = [
      protocol,
      ...(protocol === 'uci'
        ? ['position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1']
        : ['protover 2', 'force', 'setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1']),
      'printposition', 'legalmoves', 'printhash', 'eval', 'perft 3', 'bench 4', 'quit',
    ];
    const expected = nativeTranscript(script);
    const { page, engine } = await freshEngine();
    for (const l of script.slice(0, -1)) await engine.send(l);
    const benchNodes = expected.filter((l) => l.startsWith('# Nodes:')).pop();
    await engine.waitFor(new RegExp(`^${benchNodes}$`), 0, 60000);
    await engine.waitFor(/^# Time:/, (await engine.count()) - 1, 60000);
    const got = (await engine.lines()).filter((l) => l !== '' && !varying(l));
    assert.deepEqual(got, expected);
    await page.close();
  });
}

// The build ships an opening book at /book.bin in the worker's file system:
// a position in it is answered at once from the book, with no search.
test('the shipped opening book: the worker plays a book move at once', { skip: !fs.existsSync(path.resolve(here, '../../build-web/dist/book.bin')) && 'no book in the build' }, async () => {
  const { page, engine, errors } = await freshEngine();
  await engine.send('uci');
  await engine.send('setoption name OwnBook value true');
  await engine.send('setoption name BookFile value /book.bin');
  const loaded = await engine.waitFor(/^info string Book \/book\.bin: \d+ entries$/);
  await engine.send('position startpos moves e2e4 c7c5');
  const from = await engine.count();
  await engine.send('go wtime 60000 btime 60000');
  const book = await engine.waitFor(/^info string book move \S+$/, from);
  const best = await engine.waitFor(/^bestmove /, from);
  assert.ok(book.index > loaded.index);
  assert.equal(best.text, `bestmove ${book.text.split(' ').pop()}`);
  assert.deepEqual((await engine.lines()).slice(from), [book.text, best.text]);
  assert.deepEqual(errors, []);
  await page.close();
});
