// Speed of the WebAssembly engine in Chromium against the native build on
// the same machine, in one interleaved run (a benchmark, not a test):
//   bench      the built-in fixed-depth bench: native, web, and the web
//              baseline linked without Asyncify (the cost of instrumenting)
//   search     "go movetime" from the start: web against the baseline, the
//              whole cost of the input polling (instrumentation and yields),
//              and the time the yields themselves take
//   stop       the delay from "stop" to "bestmove" in an infinite search
// Needs build/tavik, scripts/build-web.sh and scripts/build-web.sh --baseline.
//   node bench/browser-bench.mjs [rounds] [movetime-ms]
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer, launchBrowser } from '../test/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const native = process.env.TAVIK_NATIVE || path.resolve(here, '../../build/tavik');
const rounds = Number(process.argv[2] || 3);
const movetime = Number(process.argv[3] || 3000);

const benchFigures = (lines) => {
  const nodes = lines.filter((l) => l.startsWith('# Nodes:')).pop();
  const time = lines.filter((l) => l.startsWith('# Time:')).pop();
  return { nodes: Number(nodes.split(' ')[2]), nps: Number(time.match(/NPS: (\d+)/)[1]) };
};
// Speed of a search: nodes and time of the last complete depth report.
const searchFigures = (lines) => {
  const last = lines.filter((l) => /^info depth \d+ time \d+ nodes \d+ nps/.test(l)).pop();
  const f = last.split(' ');
  return { nodes: Number(f[f.indexOf('nodes') + 1]), nps: Number(f[f.indexOf('nps') + 1]) };
};

function runNative(script) {
  const run = spawnSync(native, { input: script.join('\n') + '\n', encoding: 'utf8' });
  return run.stdout.split('\n');
}

// Runs the lines in a fresh worker until a line matches end; one message
// carries all of them (the baseline reads only what came before its start).
async function runWorker(page, url, script, end) {
  return page.evaluate((u, text, src) => new Promise((resolve, reject) => {
    const lines = [];
    const w = new Worker(u);
    const re = new RegExp(src);
    w.onmessage = (e) => {
      lines.push(String(e.data));
      if (re.test(String(e.data))) { w.terminate(); resolve(lines); }
    };
    w.onerror = (e) => reject(new Error(e.message));
    w.postMessage(text);
  }), url, script.join('\n'), end.source);
}

// The shipped worker with its yields timed: a wrapper script loads tavik.js
// and wraps the pending test's yield; "?yields" is answered by the wrapper.
async function runTimedYields(page, script) {
  return page.evaluate((text) => new Promise((resolve, reject) => {
    const base = location.origin + '/dist/';
    const wrapper = `
      var Module = { locateFile: (p) => ${JSON.stringify(base)} + p };
      importScripts(${JSON.stringify(base + 'tavik.js')});
      const input = Module.tavikInput, plain = input.yieldOnce;
      let count = 0, total = 0;
      input.yieldOnce = () => { const t = performance.now(); count++; return plain().then(() => { total += performance.now() - t; }); };
      const engine = self.onmessage;
      self.onmessage = (e) => { if (e.data === '?yields') postMessage({ count, total }); else engine(e); };`;
    const w = new Worker(URL.createObjectURL(new Blob([wrapper], { type: 'text/javascript' })));
    const lines = [];
    w.onmessage = (e) => {
      if (typeof e.data === 'object') { w.terminate(); resolve({ lines, yields: e.data }); return; }
      lines.push(String(e.data));
      if (/^bestmove/.test(e.data)) w.postMessage('?yields');
    };
    w.onerror = (e) => reject(new Error(e.message));
    for (const l of text) w.postMessage(l);
  }), script);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await startServer(path.resolve(here, '../../build-web'));
const { browser, close } = await launchBrowser();
const page = await browser.newPage();
await page.goto(`${server.url}/blank.html`);

const benchScript = ['uci', 'bench'];
const searchScript = ['uci', 'position startpos', `go movetime ${movetime}`];
const r = { native: [], web: [], baseline: [], webSearch: [], baselineSearch: [], yields: [], yieldMs: [] };
let nodes = new Set();
for (let i = 0; i < rounds; i++) {
  const n = benchFigures(runNative([...benchScript, 'quit']));
  const w = benchFigures(await runWorker(page, '/dist/tavik.js', benchScript, /^# Time:/));
  const b = benchFigures(await runWorker(page, '/baseline/tavik.js', benchScript, /^# Time:/));
  [n, w, b].forEach((x) => nodes.add(x.nodes));
  r.native.push(n.nps); r.web.push(w.nps); r.baseline.push(b.nps);
  r.webSearch.push(searchFigures(await runWorker(page, '/dist/tavik.js', searchScript, /^bestmove/)).nps);
  r.baselineSearch.push(searchFigures(await runWorker(page, '/baseline/tavik.js', searchScript, /^bestmove/)).nps);
  const timed = await runTimedYields(page, searchScript);
  r.yields.push(timed.yields.count);
  r.yieldMs.push(timed.yields.total);
  console.log(`round ${i + 1}: bench nodes ${n.nodes}/${w.nodes}/${b.nodes}, native ${n.nps} web ${w.nps} baseline ${b.nps}; search web ${r.webSearch[i]} baseline ${r.baselineSearch[i]}; ${timed.yields.count} yields took ${timed.yields.total.toFixed(1)} ms`);
}
// Time from "stop" to "bestmove" in an infinite search stopped after 300 ms.
const stopDelays = await page.evaluate(() => new Promise((resolve) => {
  const delays = [];
  const w = new Worker('/dist/tavik.js');
  let stopAt = 0;
  const next = () => {
    if (delays.length === 10) { w.terminate(); resolve(delays); return; }
    w.postMessage('position startpos');
    w.postMessage('go infinite');
    setTimeout(() => { stopAt = performance.now(); w.postMessage('stop'); }, 300);
  };
  w.onmessage = (e) => {
    if (e.data === 'uciok') next();
    else if (String(e.data).startsWith('bestmove')) { delays.push(performance.now() - stopAt); next(); }
  };
  w.postMessage('uci');
}));
await close();
await server.close();

const pct = (a, b) => `${((100 * a) / b).toFixed(1)} %`;
const m = Object.fromEntries(Object.entries(r).map(([k, v]) => [k, median(v)]));
console.log(`bench node counts seen (native/web/baseline per round above): ${[...nodes].join(', ')}`);
console.log(`bench nps, median of ${rounds}: native ${m.native}, web ${m.web} (${pct(m.web, m.native)} of native), baseline without Asyncify ${m.baseline}`);
console.log(`Asyncify instrumentation (bench polls no input): web at ${pct(m.web, m.baseline)} of the baseline`);
console.log(`polling in a ${movetime} ms search: web ${m.webSearch} nps, baseline ${m.baselineSearch} nps: web at ${pct(m.webSearch, m.baselineSearch)} of the baseline`);
console.log(`yields in a ${movetime} ms search: ${m.yields}, ${(m.yieldMs).toFixed(1)} ms in all (${((1000 * m.yieldMs) / m.yields).toFixed(1)} us each, ${pct(m.yieldMs, movetime)} of the search time)`);
console.log(`stop to bestmove in 10 infinite searches: ${stopDelays.map((d) => d.toFixed(1)).join(' ')} ms (max ${Math.max(...stopDelays).toFixed(1)})`);
