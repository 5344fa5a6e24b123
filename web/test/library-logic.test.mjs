// The library's logic in node: what an entry may hold, statistics by a
// hand count, the rating estimate and the level it suggests. The store
// itself (IndexedDB, its migration) is tested in Chromium.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readEntry, personScore, libraryStats, estimateRating, suggestLevel, migrateV1 } from '../page/library.js';

const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const game = (over) => ({ date: '2027-01-03T10:00:00Z', colour: 'white', result: '1-0', level: 2, elo: 1100, timeControl: '5+3', opening: 'Italian Game', accuracy: 80, startFen: START, ucis: ['e2e4', 'e7e5'], pgn: '1. e4 e5 1-0', ...over });

test('entries: fields checked one by one, a game that does not replay kept as text and marked', () => {
  const cases = [
    [game(), null],
    [null, 'it is not a game record'],
    [[1, 2], 'it is not a game record'],
    [game({ date: 'yesterday' }), 'it has no valid date'],
    [game({ colour: 'red' }), 'the colour played is neither white nor black'],
    [game({ result: '2-0' }), 'the result "2-0" is not 1-0, 0-1, 1/2-1/2 or *'],
    [game({ ucis: ['e2e5'], pgn: '' }), 'its moves do not replay (move 1 (e2e5) is not legal there) and it has no text to keep'],
  ];
  for (const [raw, error] of cases) assert.equal(readEntry(raw).error ?? null, error, JSON.stringify(raw));
  const marked = readEntry(game({ ucis: ['e2e4', 'e2e4'] })).entry;
  assert.equal(marked.unplayable, 'move 2 (e2e4) is not legal there');
  assert.equal(marked.pgn, '1. e4 e5 1-0');
  assert.equal(readEntry(game({ startFen: 'nonsense' })).entry.unplayable, 'its start position is not a valid FEN');
  // Odd values in optional fields are dropped, not the game.
  const odd = readEntry(game({ accuracy: 140, level: -1, elo: 'strong', opening: 7 })).entry;
  assert.deepEqual([odd.accuracy, odd.level, odd.elo, odd.opening], [null, null, null, '']);
});

test('a version-1 record keeps its text, its date and colour; one the reader refuses is marked, not lost', () => {
  const readOld = (pgn) => {
    if (!pgn.startsWith('1.')) throw new Error('not a game');
    return { startFen: START, ucis: ['e2e4'], result: '0-1', opening: "King's Pawn" };
  };
  const good = migrateV1({ pgn: '1. e4 0-1', date: '2026-12-01T09:00:00Z', colour: 'black' }, 7, readOld);
  assert.deepEqual(readEntry(good).entry, { id: 7, date: '2026-12-01T09:00:00.000Z', colour: 'black', result: '0-1', level: null, elo: null, timeControl: '', opening: "King's Pawn", accuracy: null, pgn: '1. e4 0-1', startFen: START, chess960: false, ucis: ['e2e4'] });
  const bad = readEntry(migrateV1({ pgn: '[Result "1-0"]\n\ngarbage', date: '2026-12-01T09:00:00Z', colour: 'white' }, 8, readOld)).entry;
  assert.deepEqual([bad.pgn, bad.result, bad.unplayable], ['[Result "1-0"]\n\ngarbage', '1-0', 'its moves do not replay (not a game)']);
  // Without a colour it is refused, with the reason, and stays in the store.
  assert.equal(readEntry(migrateV1({ pgn: 'garbage', date: '2026-12-01T09:00:00Z' }, 9, readOld)).error, 'the colour played is neither white nor black');
});

test('statistics per opening and per level, and the rating estimate, match a hand count', () => {
  const levels = [{ elo: 500 }, { elo: 700 }, { elo: 1000 }, { elo: 1400 }, { elo: null }];
  const g = (colour, result, level, opening, accuracy) => readEntry(game({ colour, result, level, elo: null, opening, accuracy })).entry;
  const entries = [
    // level 2 (1000): won, lost, won as black, drawn -> 2.5 of 4
    g('white', '1-0', 2, 'Italian Game', 80), g('white', '0-1', 2, 'Italian Game', 60),
    g('black', '0-1', 2, 'Sicilian Defence', 90), g('black', '1/2-1/2', 2, 'Sicilian Defence', null),
    // level 3 (1400): lost twice -> 0 of 2
    g('white', '0-1', 3, 'Italian Game', 50), g('black', '1-0', 3, "Queen's Gambit", 70),
  ];
  assert.deepEqual(entries.map(personScore), [1, 0, 1, 0.5, 0, 0]);
  const s = libraryStats(entries, levels, 1950);
  assert.deepEqual(s.levels, [
    { key: 2, games: 4, points: 2.5, score: 0.625, accuracy: 230 / 3 },
    { key: 3, games: 2, points: 0, score: 0, accuracy: 60 },
  ]);
  assert.deepEqual(s.openings.map((o) => [o.key, o.games, o.points, o.accuracy]), [
    ['Italian Game', 3, 1, 190 / 3], ['Sicilian Defence', 2, 1.5, 90], ["Queen's Gambit", 1, 0, 70],
  ]);
  // The likelihood's root by Newton's method against a direct check: at the
  // estimate the expected points equal the points scored.
  const expectedAt = (r) => 4 / (1 + 10 ** ((1000 - r) / 400)) + 2 / (1 + 10 ** ((1400 - r) / 400));
  assert.ok(Math.abs(expectedAt(s.estimate.rating) - 2.5) < 1e-6, JSON.stringify(s.estimate));
  assert.equal(s.suggested, 2);
});

test('the estimate by hand: an even score, three of four, all won or all lost', () => {
  const c = 400 / Math.log(10);
  const even = estimateRating([{ score: 1, opponent: 1000 }, { score: 0, opponent: 1000 }]);
  assert.ok(Math.abs(even.rating - 1000) < 1e-6 && Math.abs(even.error - c * Math.SQRT2) < 1e-6, JSON.stringify(even));
  const three = estimateRating([1, 1, 1, 0].map((score) => ({ score, opponent: 1200 })));
  assert.ok(Math.abs(three.rating - (1200 + 400 * Math.log10(3))) < 1e-6 && Math.abs(three.error - c / Math.sqrt(0.75)) < 1e-6);
  const apart = estimateRating([{ score: 1, opponent: 1000 }, { score: 0, opponent: 1400 }]);
  assert.ok(Math.abs(apart.rating - 1200) < 1e-6);
  const levels = [{ elo: 500 }, { elo: 700 }, { elo: 1000 }, { elo: null }];
  assert.deepEqual(estimateRating([{ score: 1, opponent: 700 }, { score: 1, opponent: 500 }]), { above: 700, games: 2 });
  assert.equal(suggestLevel({ above: 700 }, levels, 1950), 2);
  assert.equal(suggestLevel({ above: 1950 }, levels, 1950), 3);
  assert.equal(suggestLevel({ below: 700 }, levels, 1950), 0);
  assert.equal(suggestLevel({ rating: 1600, error: 100 }, levels, 1950), 3);
  assert.equal(estimateRating([{ score: null, opponent: 700 }]), null);
});
