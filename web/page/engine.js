// Tavik in a Web Worker, spoken to in UCI: one message per line each way.

export class EngineWorker {
  constructor(url = 'tavik.js') {
    this.worker = new Worker(url);
    this.listeners = new Set();
    this.worker.onmessage = (event) => {
      for (const listener of [...this.listeners]) listener(String(event.data));
    };
    this.worker.onerror = (event) => console.warn('engine worker:', event.message);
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
}

// The position command of a game: its start and the moves played since.
export function positionCommand(startFen, moves) {
  return `position fen ${startFen}` + (moves.length ? ` moves ${moves.join(' ')}` : '');
}

// The engine that answers questions about positions and never searches:
// the position after moves (as FEN), its legal moves, or why a FEN is refused.
export class Referee {
  constructor() {
    this.engine = new EngineWorker();
    this.queue = this.engine.collect(['uci', 'setoption name Hash value 1'], /^uciok$/);
  }

  // Questions run one after the other: each ends with "isready".
  ask(lines) {
    const answer = this.queue.then(() => this.engine.collect([...lines, 'isready'], /^readyok$/));
    this.queue = answer.catch(() => {});
    return answer;
  }

  // { fen, moves, errors } after the position command; moves in the engine's
  // own notation for the game's variant, as "position ... moves" reads them.
  async describe(chess960, startFen, moves) {
    const out = await this.ask([
      `setoption name UCI_Chess960 value ${chess960}`,
      positionCommand(startFen, moves),
      'printposition',
      'perft 1',
    ]);
    const errors = out.filter((l) => l.startsWith('info string')).map((l) => l.slice(12));
    const fenLine = out.find((l) => l.startsWith('#   FEN: '));
    const legal = out.filter((l) => /^# [a-h][1-8][a-h][1-8][nbrq]?: 1$/.test(l)).map((l) => l.slice(2, l.indexOf(':')));
    return { fen: fenLine ? fenLine.slice(9).trim() : null, moves: legal, errors };
  }
}

// The engine that plays and analyses. One search at a time: a new one first
// stops the running one and waits for its best move.
export class Player {
  constructor() {
    this.engine = new EngineWorker();
    this.ready = this.engine.collect(['uci'], /^uciok$/);
    this.running = null;
  }

  async stop() {
    if (!this.running) return;
    this.engine.send('stop');
    await this.running;
  }

  // Runs one search; onInfo gets every "info" line. Resolves with the best move.
  async search(setup, go, onInfo = () => {}) {
    await this.ready;
    await this.stop();
    const done = new Promise((resolve) => {
      const listener = (text) => {
        if (text.startsWith('info ')) onInfo(text);
        else if (text.startsWith('bestmove')) {
          this.engine.listeners.delete(listener);
          this.running = null;
          resolve(text.split(' ')[1]);
        }
      };
      this.engine.listeners.add(listener);
    });
    this.running = done;
    for (const line of setup) this.engine.send(line);
    this.engine.send(go);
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
