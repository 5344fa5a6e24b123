// The person's own games, kept in the browser (IndexedDB) and nowhere else:
// each finished game with its date, colour, level, clock, result, opening
// and accuracy; statistics per opening and per level; and an estimate of
// the person's rating from the results against the levels' ratings.
import { Chess, normalizeMove } from 'chessops/chess';
import { parseFen } from 'chessops/fen';
import { parseUci } from 'chessops/util';

export const DB_NAME = 'tavik-library';
// 1: { pgn, date } as the first library kept them (a game as its text).
// 2: the entry below, one per game, with an index on the date.
export const DB_VERSION = 2;
const STORE = 'games';

const RESULTS = new Set(['1-0', '0-1', '1/2-1/2', '*']);

// An entry as the library keeps it, from whatever was stored: { entry } or
// { error } saying what is wrong with it. A game whose moves do not replay
// is kept with its text and marked (entry.unplayable holds the reason).
export function readEntry(raw) {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return { error: 'it is not a game record' };
  const e = {};
  if (raw.id !== undefined) e.id = raw.id;
  const date = new Date(raw.date);
  if (Number.isNaN(date.getTime())) return { error: 'it has no valid date' };
  e.date = date.toISOString();
  if (raw.colour !== 'white' && raw.colour !== 'black') return { error: 'the colour played is neither white nor black' };
  e.colour = raw.colour;
  if (!RESULTS.has(raw.result)) return { error: `the result "${String(raw.result).slice(0, 20)}" is not 1-0, 0-1, 1/2-1/2 or *` };
  e.result = raw.result;
  e.level = Number.isInteger(raw.level) && raw.level >= 0 ? raw.level : null;
  e.elo = Number.isFinite(raw.elo) ? Math.round(raw.elo) : null;
  e.timeControl = typeof raw.timeControl === 'string' ? raw.timeControl.slice(0, 40) : '';
  e.opening = typeof raw.opening === 'string' ? raw.opening.slice(0, 120) : '';
  e.accuracy = Number.isFinite(raw.accuracy) && raw.accuracy >= 0 && raw.accuracy <= 100 ? raw.accuracy : null;
  e.pgn = typeof raw.pgn === 'string' ? raw.pgn : '';
  e.startFen = typeof raw.startFen === 'string' ? raw.startFen : '';
  e.chess960 = raw.chess960 === true;
  e.ucis = Array.isArray(raw.ucis) ? raw.ucis.filter((u) => typeof u === 'string') : [];
  if (raw.notes && typeof raw.notes === 'object') e.notes = raw.notes;
  // A record whose text could not be read when it was migrated says why.
  const problem = typeof raw.unplayable === 'string' && !e.ucis.length ? raw.unplayable.slice(0, 200) : replayProblem(e.startFen, e.ucis);
  if (problem) {
    if (!e.pgn) return { error: `its moves do not replay (${problem}) and it has no text to keep` };
    e.unplayable = problem;
  }
  return { entry: e };
}

// Why a game's moves do not replay from its start, or null when they do.
export function replayProblem(startFen, ucis) {
  const setup = parseFen(startFen);
  if (setup.isErr) return 'its start position is not a valid FEN';
  const pos = Chess.fromSetup(setup.value);
  if (pos.isErr) return 'its start position is not a legal position';
  const p = pos.value;
  for (let i = 0; i < ucis.length; i++) {
    const m = parseUci(ucis[i]);
    const move = m && normalizeMove(p, m);
    if (!move || !p.isLegal(move)) return `move ${i + 1} (${String(ucis[i]).slice(0, 10)}) is not legal there`;
    p.play(move);
  }
  return null;
}

// The points the person scored in a game: 1, 0.5, 0, or null (unfinished).
export function personScore(entry) {
  if (entry.result === '1/2-1/2') return 0.5;
  if (entry.result === '1-0') return entry.colour === 'white' ? 1 : 0;
  if (entry.result === '0-1') return entry.colour === 'black' ? 1 : 0;
  return null;
}

// Games, score and average accuracy grouped by key(entry).
export function groupStats(entries, key) {
  const groups = new Map();
  for (const e of entries) {
    const k = key(e);
    if (k === null || k === undefined || k === '') continue;
    const g = groups.get(k) || { key: k, games: 0, points: 0, scored: 0, accuracySum: 0, accuracyCount: 0 };
    g.games++;
    const s = personScore(e);
    if (s !== null) { g.points += s; g.scored++; }
    if (e.accuracy !== null) { g.accuracySum += e.accuracy; g.accuracyCount++; }
    groups.set(k, g);
  }
  return [...groups.values()].map((g) => ({
    key: g.key,
    games: g.games,
    points: g.points,
    score: g.scored ? g.points / g.scored : null,
    accuracy: g.accuracyCount ? g.accuracySum / g.accuracyCount : null,
  }));
}

const expected = (r, opp) => 1 / (1 + 10 ** ((opp - r) / 400));
const LN10_400 = Math.log(10) / 400;

// The maximum-likelihood rating from results [{ score, opponent }] under
// the Elo curve, with its standard error from the curvature of the
// likelihood: { rating, error } or { above } / { below } when every game
// was won or lost (the likelihood then grows without bound), or null.
export function estimateRating(results) {
  const games = results.filter((r) => r.score !== null && Number.isFinite(r.opponent));
  if (!games.length) return null;
  const points = games.reduce((a, g) => a + g.score, 0);
  if (points === games.length) return { above: Math.max(...games.map((g) => g.opponent)), games: games.length };
  if (points === 0) return { below: Math.min(...games.map((g) => g.opponent)), games: games.length };
  let r = games.reduce((a, g) => a + g.opponent, 0) / games.length;
  for (let step = 0; step < 100; step++) {
    let grad = 0, info = 0;
    for (const g of games) {
      const e = expected(r, g.opponent);
      grad += LN10_400 * (g.score - e);
      info += LN10_400 * LN10_400 * e * (1 - e);
    }
    const delta = grad / info;
    r += Math.max(-400, Math.min(400, delta));
    if (Math.abs(delta) < 1e-6) break;
  }
  let info = 0;
  for (const g of games) {
    const e = expected(r, g.opponent);
    info += LN10_400 * LN10_400 * e * (1 - e);
  }
  return { rating: r, error: 1 / Math.sqrt(info), games: games.length };
}

// The level to play next: the one whose rating is nearest the estimate
// (an even score), or one step beyond the strongest level beaten every time
// (below the weakest lost to every time). levels: [{ elo }] with null for
// full strength, whose rating is fullElo.
export function suggestLevel(estimate, levels, fullElo) {
  if (!estimate || !levels.length) return null;
  const ratings = levels.map((l) => (l.elo === null ? fullElo : l.elo));
  if (estimate.above !== undefined) {
    const i = ratings.findIndex((r) => r > estimate.above);
    return i >= 0 ? i : ratings.length - 1;
  }
  if (estimate.below !== undefined) {
    let i = -1;
    ratings.forEach((r, k) => { if (r < estimate.below) i = k; });
    return Math.max(0, i);
  }
  let best = 0;
  ratings.forEach((r, k) => { if (Math.abs(r - estimate.rating) < Math.abs(ratings[best] - estimate.rating)) best = k; });
  return best;
}

// The whole summary of the games: per opening, per level, the estimate.
export function libraryStats(entries, levels, fullElo) {
  const levelElo = (e) => (e.elo !== null ? e.elo : e.level !== null && levels[e.level] ? (levels[e.level].elo ?? fullElo) : null);
  const estimate = estimateRating(entries.map((e) => ({ score: personScore(e), opponent: levelElo(e) })));
  return {
    openings: groupStats(entries, (e) => e.opening || null).sort((a, b) => b.games - a.games || String(a.key).localeCompare(String(b.key))),
    levels: groupStats(entries, (e) => e.level).sort((a, b) => a.key - b.key),
    estimate,
    suggested: suggestLevel(estimate, levels, fullElo),
  };
}

// ---- The store --------------------------------------------------------------

function request(req) {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

// Opens the library, migrating older versions in place. readOld(pgn) turns
// a version-1 game text into an entry's fields ({ startFen, ucis, result,
// ... }) or throws; an entry it cannot read is kept as text and marked.
export function openLibrary({ idb = globalThis.indexedDB, readOld = () => { throw new Error('no reader'); } } = {}) {
  return new Promise((resolve, reject) => {
    const open = idb.open(DB_NAME, DB_VERSION);
    open.onupgradeneeded = (event) => {
      const db = open.result;
      const tx = open.transaction;
      if (event.oldVersion < 1) {
        db.createObjectStore(STORE, { keyPath: 'id', autoIncrement: true }).createIndex('date', 'date');
        return;
      }
      if (event.oldVersion < 2) {
        const store = tx.objectStore(STORE);
        if (!store.indexNames.contains('date')) store.createIndex('date', 'date');
        store.openCursor().onsuccess = (e) => {
          const cursor = e.target.result;
          if (!cursor) return;
          cursor.update(migrateV1(cursor.value, cursor.primaryKey, readOld));
          cursor.continue();
        };
      }
    };
    open.onsuccess = () => resolve(new Library(open.result));
    open.onerror = () => reject(open.error);
    open.onblocked = () => reject(new Error('another tab holds an older library open'));
  });
}

// A version-1 record ({ pgn, date, colour?, level? }) as a version-2 one.
export function migrateV1(old, id, readOld) {
  const base = { id, date: old && old.date, colour: old && old.colour, level: old && old.level, pgn: old && typeof old.pgn === 'string' ? old.pgn : '' };
  try {
    const fields = readOld(base.pgn);
    return { ...fields, ...Object.fromEntries(Object.entries(base).filter(([, v]) => v !== undefined && v !== null)) };
  } catch (err) {
    // Kept as its text, marked with the reason; the result its tag gives.
    const tag = base.pgn.match(/^\[Result "(1-0|0-1|1\/2-1\/2|\*)"\]/m);
    return { ...base, result: tag ? tag[1] : '*', startFen: '', ucis: [], unplayable: `its moves do not replay (${String(err.message || err)})` };
  }
}

export class Library {
  constructor(db) {
    this.db = db;
  }

  // Every stored game: { entries, refused: [{ id, reason }] }, newest first.
  async all() {
    const rows = await request(this.db.transaction(STORE).objectStore(STORE).getAll());
    const entries = [], refused = [];
    for (const raw of rows) {
      const r = readEntry(raw);
      if (r.entry) entries.push(r.entry);
      else refused.push({ id: raw && raw.id, reason: r.error });
    }
    entries.sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : (b.id || 0) - (a.id || 0)));
    return { entries, refused };
  }

  // Adds a game (or replaces the one with the same id); resolves its id.
  async put(fields) {
    const r = readEntry(fields);
    if (r.error) throw new Error(`the game was not kept: ${r.error}`);
    const entry = { ...r.entry };
    delete entry.unplayable;
    if (entry.id === undefined) delete entry.id;
    return request(this.db.transaction(STORE, 'readwrite').objectStore(STORE).put(entry));
  }

  async get(id) {
    return request(this.db.transaction(STORE).objectStore(STORE).get(id));
  }

  async update(id, changes) {
    const old = await this.get(id);
    if (!old) return null;
    return this.put({ ...old, ...changes, id });
  }

  async remove(id) {
    return request(this.db.transaction(STORE, 'readwrite').objectStore(STORE).delete(id));
  }

  close() {
    this.db.close();
  }
}
