// Puzzles from a review's mistakes, in node: which moves become puzzles,
// the hint, and how a try is judged (the engine scripted).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Review } from '../page/review.js';
import { puzzlesOf, judgeTry, prompt, hintText } from '../page/practice.js';

const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

// 1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6?? 4. Qxf7#: Black's blunder at ply 5, and
// an inaccuracy of White's (2. Qh5) that is no puzzle.
function reviewed() {
  const ucis = ['e2e4', 'e7e5', 'd1h5', 'b8c6', 'f1c4', 'g8f6', 'h5f7'];
  const review = new Review(START, ucis);
  const evals = [{ cp: 30 }, { cp: 30 }, { cp: 30 }, { cp: -40 }, { cp: -30 }, { cp: 0 }, { mate: 1 }, { mate: 0, winner: 'white' }];
  const pvs = [['e2e4'], ['e7e5'], ['g1f3'], ['b8c6'], ['f1c4'], ['g7g6', 'h5f3'], ['h5f7'], []];
  review.results = evals.map((ev, i) => ({ eval: ev, best: pvs[i][0] || null, pv: pvs[i], depth: 10 }));
  return review;
}

function engineScoring(score) {
  const sent = [];
  return {
    sent,
    async search(setup, go, onInfo) {
      sent.push(...setup, go);
      onInfo(`info depth 10 score ${score} nodes 1000 pv a7a6`);
      return { best: 'a7a6' };
    },
  };
}

test('puzzles: the mistakes and blunders of the side asked for, with the better move, its piece and line', () => {
  const review = reviewed();
  assert.deepEqual(puzzlesOf(review, ['white']), []);
  const [p] = puzzlesOf(review, ['black']);
  assert.equal(p.ply, 5);
  assert.equal(p.fen, 'r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3');
  assert.deepEqual([p.played, p.playedSan, p.best, p.bestSan, p.bestLineSan], ['g8f6', 'Nf6', 'g7g6', 'g6', '3... g6 4. Qf3']);
  assert.equal(prompt(p), 'Find a better move for Black');
  assert.equal(hintText(p), 'Move the pawn on g7.');
});

test('a try: the best move at once, the game\'s move never, another by the engine within the margin', async () => {
  const review = reviewed();
  const [p] = puzzlesOf(review, ['black']);
  const quiet = engineScoring('cp 0');
  assert.deepEqual(await judgeTry(quiet, p, START, review.ucis, 'g7g6'), { ok: true, eval: { cp: 0 } });
  assert.equal((await judgeTry(quiet, p, START, review.ucis, 'g8f6')).ok, false);
  assert.equal(quiet.sent.length, 0, 'neither needs a search');
  // 3... Qe7 searched (the score is White's, to move): +10 is within the
  // margin of 0, +120 and a mate for White are not.
  const close = engineScoring('cp 10');
  assert.deepEqual(await judgeTry(close, p, START, review.ucis, 'd8e7'), { ok: true, eval: { cp: 10 } });
  assert.equal(close.sent.at(-2), `position fen ${START} moves e2e4 e7e5 d1h5 b8c6 f1c4 d8e7`);
  assert.ok(close.sent.includes('setoption name UCI_LimitStrength value false'));
  assert.equal((await judgeTry(engineScoring('cp 120'), p, START, review.ucis, 'd8e7')).ok, false);
  assert.equal((await judgeTry(engineScoring('mate 3'), p, START, review.ucis, 'd8e7')).ok, false);
  // An illegal try is refused without a search.
  assert.deepEqual(await judgeTry(quiet, p, START, review.ucis, 'e8e6'), { ok: false, eval: null });
});
