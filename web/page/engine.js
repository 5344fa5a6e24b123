// Tavik in a Web Worker, spoken to in UCI: one message per line each way.
// One worker does everything (play, analysis, checking a set-up), one
// search at a time.

// Options that builds without an opening book or a strength limit do not
// know: their complaints about them are not the person's business.
const OPTIONAL = /^info string Error: .*\boption (BookFile|OwnBook|UCI_LimitStrength|UCI_Elo)\b/;

export class Engine {
  constructor(url = 'tavik.js') {
    this.worker = new Worker(url);
    this.listeners = new Set();
    this.worker.onmessage = (event) => {
      for (const listener of [...this.listeners]) listener(String(event.data));
    };
    this.worker.onerror = (event) => console.warn('engine worker:', event.message);
    this.options = {};   // name -> { type, default, min, max } from the uci answer
    this.values = {};    // name -> the value last sent
    this.running = null; // the pending search's promise
    this.ready = this.collect(['uci'], /^uciok$/).then((lines) => {
      for (const l of lines) {
        const m = l.match(/^option name (\S+) type (\S+)(?: default (\S*))?(?: min (-?\d+) max (-?\d+))?/);
        if (m) this.options[m[1]] = { type: m[2], default: m[3], min: m[4] && Number(m[4]), max: m[5] && Number(m[5]) };
      }
    });
  }

  send(line) {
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

  async stop() {
    if (!this.running) return;
    this.send('stop');
    await this.running;
  }

  // A setoption line for a changed value, or none.
  optionLine(name, value) {
    if (this.values[name] === String(value)) return [];
    this.values[name] = String(value);
    return [`setoption name ${name} value ${value}`];
  }

  // Stops any search, sends the lines and waits for the engine to have read
  // them. Resolves with the errors it reported (without "info string").
  async run(lines) {
    await this.ready;
    await this.stop();
    const out = await this.collect([...lines, 'isready'], /^readyok$/);
    return out.filter((l) => l.startsWith('info string Error') && !OPTIONAL.test(l)).map((l) => l.slice(12));
  }

  // Runs one search after the set-up lines; onInfo gets every "info" line.
  // Resolves with { best, errors } (best is null when the engine refused).
  async search(setup, go, onInfo = () => {}) {
    await this.ready;
    await this.stop();
    const errors = [];
    const done = new Promise((resolve) => {
      const listener = (text) => {
        if (text.startsWith('info string Error')) { if (!OPTIONAL.test(text)) errors.push(text.slice(12)); }
        else if (text.startsWith('info ')) onInfo(text);
        else if (text.startsWith('bestmove')) {
          this.listeners.delete(listener);
          this.running = null;
          const best = text.split(' ')[1];
          resolve({ best: best && best !== '(none)' && best !== '0000' ? best : null, errors });
        }
      };
      this.listeners.add(listener);
    });
    this.running = done;
    for (const line of setup) this.send(line);
    this.send(go);
    return done;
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
