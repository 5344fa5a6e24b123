// The game on the board, kept in the browser after every change under one
// localStorage key (the library of games is elsewhere): its moves as a
// tree, the line shown, who plays what, the level, the time control and
// the clocks as they stood. Reading it back checks everything: a damaged
// or older record is refused with the reason, never half restored.
import * as rules from './game.js';

export const CURRENT_KEY = 'tavik.current';
const FORMAT = 1;

// The tree below a node as [uci, children, comments, nags, clk] arrays.
function packTree(node) {
  return node.children.map((c) => {
    const out = [c.uci, packTree(c)];
    if (c.comments?.length || c.nags?.length || c.clk !== undefined) out.push(c.comments || [], c.nags || [], c.clk ?? null);
    return out;
  });
}

// The record of a page state: { game, cursor, user, bottom, level, tc,
// clocks: { white, black, running }, over, analysing, headers }.
export function pack(s) {
  const path = s.game.plies.map((node) => node.parent.children.indexOf(node));
  return {
    format: FORMAT, savedAt: Date.now(), startFen: s.game.startFen, chess960: s.game.chess960,
    tree: packTree(s.game.root), path, cursor: s.cursor, user: s.user, bottom: s.bottom, level: s.level,
    tc: s.tc, clocks: s.clocks, over: s.over, analysing: s.analysing, headers: s.headers ? [...s.headers] : null,
  };
}

const colour = (c) => c === 'white' || c === 'black';
const ms = (x) => Number.isFinite(x) && x >= 0 && x < 1e9;

// The state of a record, or { reason } in words.
export function unpack(data, levelCount) {
  if (!data || typeof data !== 'object') return { reason: 'it is not a saved game' };
  if (data.format !== FORMAT) return { reason: 'it was saved by an older version of the page' };
  const read = typeof data.startFen === 'string' ? rules.readFen(data.startFen) : { reason: 'its start position is missing' };
  if (read.reason) return { reason: `its start position is not valid: ${read.reason}` };
  const game = rules.newGame(read.pos, !!data.chess960);
  const grow = (list, n) => {
    if (!Array.isArray(list)) throw new Error('its moves are damaged');
    for (const item of list) {
      if (!Array.isArray(item) || typeof item[0] !== 'string') throw new Error('its moves are damaged');
      const move = rules.moveFromEngine(rules.positionAt(game, n), item[0]);
      if (!move) throw new Error(`its move "${String(item[0]).slice(0, 10)}" is not legal there`);
      const node = rules.play(game, move, n);
      if (item.length > 2) {
        node.comments = Array.isArray(item[2]) ? item[2].filter((t) => typeof t === 'string') : [];
        node.nags = Array.isArray(item[3]) ? item[3].filter(Number.isInteger) : [];
        if (ms(item[4])) node.clk = item[4];
      }
      grow(item[1], n + 1);
      game.plies.length = n;
    }
  };
  try { grow(data.tree, 0); } catch (e) { return { reason: e.message }; }
  // The line that was on the board.
  let parent = game.root;
  if (!Array.isArray(data.path)) return { reason: 'the line shown is missing' };
  for (const i of data.path) {
    const node = parent.children[i];
    if (!node) return { reason: 'the line shown is not in its moves' };
    game.plies.push(node);
    parent = node;
  }
  if (!Number.isInteger(data.cursor) || data.cursor < 0 || data.cursor > game.plies.length) return { reason: 'the move shown is out of range' };
  if (!colour(data.user) || !colour(data.bottom)) return { reason: 'the colours are damaged' };
  if (!Number.isInteger(data.level) || data.level < 0 || data.level >= levelCount) return { reason: 'the level is damaged' };
  const tc = data.tc;
  if (tc !== null && (typeof tc !== 'object' || !ms(tc.base ?? 0) || !ms(tc.inc ?? 0) || !ms(tc.movetime ?? 0))) return { reason: 'the time control is damaged' };
  const clocks = data.clocks;
  if (!clocks || !ms(clocks.white) || !ms(clocks.black) || !(clocks.running === null || colour(clocks.running))) return { reason: 'the clocks are damaged' };
  let headers = null;
  if (data.headers) {
    if (!Array.isArray(data.headers) || !data.headers.every((h) => Array.isArray(h) && h.length === 2 && h.every((x) => typeof x === 'string'))) return { reason: 'its tags are damaged' };
    headers = new Map(data.headers);
  }
  const over = data.over && typeof data.over.result === 'string' && typeof data.over.reason === 'string' ? { result: data.over.result, reason: data.over.reason } : null;
  return { game, cursor: data.cursor, user: data.user, bottom: data.bottom, level: data.level, tc, clocks, over, analysing: !!data.analysing, headers };
}

// The saved state from storage: null when there is none, { reason } when
// it cannot be used (the record is then removed).
export function loadCurrent(storage, levelCount) {
  let text;
  try { text = storage.getItem(CURRENT_KEY); } catch { return null; }
  if (text === null) return null;
  let data;
  try { data = JSON.parse(text); } catch { data = undefined; }
  const state = data === undefined ? { reason: 'it is not readable' } : unpack(data, levelCount);
  if (state.reason) storage.removeItem(CURRENT_KEY);
  return state;
}

export function saveCurrent(storage, state) {
  try { storage.setItem(CURRENT_KEY, JSON.stringify(pack(state))); return true; } catch { return false; }
}
