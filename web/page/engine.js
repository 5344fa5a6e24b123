// Tavik in a Web Worker, spoken to in UCI: one message per line each way.
// One worker does everything (play, analysis, review, checking a set-up)
// through one queue: a request runs only after the one before it has
// ended (a search after its bestmove), so every answer belongs to the
// position it was asked for; a new search supersedes a search still
// waiting (its caller gets { superseded: true }) and stops the running
// one. When the worker dies, everything pending is rejected, onDeath is
// told, and a fresh worker takes over.

// Options that builds without an opening book or a strength limit do not
// know: their complaints about them are not the person's business.
const OPTIONAL = /^info string Error: .*\boption (BookFile|OwnBook|UCI_LimitStrength|UCI_Elo)\b/;

export class EngineDied extends Error {}

export class Engine {
  constructor(url = 'tavik.js') {
    this.url = url;
    this.options = {};   // name -> { type, default, min, max } from the uci answer
    this.onDeath = () => {}; // (message) after a worker error; a fresh worker is starting
    this.deaths = 0;
    this.start();
  }

  // A fresh worker, an empty queue, and the options it announces.
  start() {
    this.worker = new Worker(this.url);
    this.listeners = new Set();
    this.values = {};    // name -> the value last sent to this worker
    this.queue = [];     // requests waiting: { kind, run, resolve, reject }
    this.active = null;  // the request the worker is working on
    const worker = this.worker;
    worker.onmessage = (event) => {
      if (worker !== this.worker) return;
      for (const listener of [...this.listeners]) listener(String(event.data));
    };
    worker.onerror = (event) => {
      if (worker !== this.worker) return;
      event.preventDefault?.();
      this.died(event.message || 'the engine stopped');
    };
    this.ready = new Promise((resolve) => {
      this.active = { kind: 'uci', resolve: () => {}, reject: () => {} };
      this.collect(['uci'], /^uciok$/).then((lines) => {
        for (const l of lines) {
          const m = l.match(/^option name (\S+) type (\S+)(?: default (\S*))?(?: min (-?\d+) max (-?\d+))?/);
          if (m) this.options[m[1]] = { type: m[2], default: m[3], min: m[4] && Number(m[4]), max: m[5] && Number(m[5]) };
        }
        this.active = null;
        resolve();
        this.pump();
      });
    });
  }

  // The worker failed (an abort, out of memory, a script error): what is
  // pending can never be answered.
  died(message) {
    const lost = [this.active, ...this.queue].filter(Boolean);
    this.worker.terminate();
    this.deaths++;
    this.start();
    const error = new EngineDied(message);
    for (const request of lost) request.reject(error);
    this.onDeath(message);
  }

  send(line) {
    const m = /^setoption name (\S+) value (.*)$/.exec(line);
    if (m) this.values[m[1]] = m[2];
    this.worker.postMessage(line);
  }

  // Sends the lines, then gathers the output up to the first line that
  // matches end (included).
  collect(lines, end) {
    return new Promise((resolve) => {
      const out = [];
      const listener = (text) => {
        out.push(text);
        if (end.test(text)) {
          this.listeners.delete(listener);
          resolve(out);
        }
      };
      this.listeners.add(listener);
      for (const line of lines) this.send(line);
    });
  }

  // Queues a request; run() talks to the worker and resolves when it is done.
  request(kind, run) {
    return new Promise((resolve, reject) => {
      if (kind === 'search') {
        for (const waiting of this.queue.filter((r) => r.kind === 'search')) waiting.resolve({ best: null, errors: [], superseded: true });
        this.queue = this.queue.filter((r) => r.kind !== 'search');
      }
      this.queue.push({ kind, run, resolve, reject });
      if (this.active && this.active.kind === 'search' && !this.active.stopped) {
        this.active.stopped = true;
        this.send('stop');
      }
      this.pump();
    });
  }

  pump() {
    if (this.active || this.queue.length === 0) return;
    const request = this.queue.shift();
    this.active = request;
    const worker = this.worker;
    request.run().then((value) => {
      if (worker !== this.worker) return; // died meanwhile: already rejected
      this.active = null;
      request.resolve(value);
      this.pump();
    });
  }

  // Drops the waiting searches and ends the running one; resolves once the
  // worker is idle (or a later request has started).
  async stop() {
    for (const waiting of this.queue.filter((r) => r.kind === 'search')) waiting.resolve({ best: null, errors: [], superseded: true });
    this.queue = this.queue.filter((r) => r.kind !== 'search');
    if (!this.active) return;
    if (this.active.kind === 'search' && !this.active.stopped) {
      this.active.stopped = true;
      this.send('stop');
    }
    await this.request('sync', async () => null).catch(() => null);
  }

  // A setoption line for a value the worker does not have yet, or none.
  optionLine(name, value) {
    if (this.values[name] === String(value)) return [];
    return [`setoption name ${name} value ${value}`];
  }

  // Sends the lines after what is queued and waits for the engine to have
  // read them. Resolves with the errors it reported (without "info string").
  run(lines) {
    return this.request('run', async () => {
      const out = await this.collect([...lines, 'isready'], /^readyok$/);
      return out.filter((l) => l.startsWith('info string Error') && !OPTIONAL.test(l)).map((l) => l.slice(12));
    });
  }

  // One search after the set-up lines; onInfo gets every "info" line.
  // Resolves with { best, errors } (best is null when the engine refused),
  // or { best: null, errors: [], superseded: true } when a newer search
  // took its place before it started; rejects with EngineDied.
  search(setup, go, onInfo = () => {}) {
    return this.request('search', () => new Promise((resolve) => {
      const errors = [];
      const listener = (text) => {
        if (text.startsWith('info string Error')) { if (!OPTIONAL.test(text)) errors.push(text.slice(12)); }
        else if (text.startsWith('info ')) onInfo(text);
        else if (text.startsWith('bestmove')) {
          this.listeners.delete(listener);
          const best = text.split(' ')[1];
          resolve({ best: best && best !== '(none)' && best !== '0000' ? best : null, errors });
        }
      };
      this.listeners.add(listener);
      for (const line of setup) this.send(line);
      this.send(go);
    }));
  }
}

// The fields of an "info" line with a score: { multipv, depth, cp | mate, bound, pv }.
export function parseInfo(text) {
  const t = text.split(' ');
  const info = { multipv: 1, pv: [] };
  for (let i = 1; i < t.length; i++) {
    switch (t[i]) {
      case 'depth': info.depth = Number(t[++i]); break;
      case 'multipv': info.multipv = Number(t[++i]); break;
      case 'nodes': info.nodes = Number(t[++i]); break;
      case 'nps': info.nps = Number(t[++i]); break;
      case 'score':
        if (t[i + 1] === 'cp') info.cp = Number(t[i + 2]);
        else if (t[i + 1] === 'mate') info.mate = Number(t[i + 2]);
        i += 2;
        if (t[i + 1] === 'lowerbound' || t[i + 1] === 'upperbound') info.bound = t[++i];
        break;
      case 'pv': info.pv = t.slice(i + 1).filter(Boolean); i = t.length; break;
      default: break;
    }
  }
  return info;
}

// The playing levels: seven ratings spread over the engine's UCI_Elo range
// and full strength last. A build without the option gets the same steps
// over the range it is expected to have; only full strength is then real.
export function levels(option) {
  const min = option && Number.isFinite(option.min) ? option.min : 500;
  const max = option && Number.isFinite(option.max) ? option.max : 2000;
  const out = [];
  for (let i = 0; i < 7; i++) {
    const elo = Math.round((min + ((max - min) * i) / 7) / 50) * 50;
    out.push({ elo: Math.max(min, elo), label: `Level ${i + 1} · ${Math.max(min, elo)}` });
  }
  out.push({ elo: null, label: `Level 8 · full strength (about ${max})` });
  return out;
}

// The level a casual player can beat: the rating closest to 1100.
export function defaultLevel(list) {
  let best = 0;
  list.forEach((l, i) => { if (l.elo !== null && Math.abs(l.elo - 1100) < Math.abs(list[best].elo - 1100)) best = i; });
  return best;
}

// The options a level sets.
export function levelOptions(level) {
  return level.elo === null ? [['UCI_LimitStrength', 'false']] : [['UCI_LimitStrength', 'true'], ['UCI_Elo', level.elo]];
}
