// Learning from one's games on the page: the sentences of a review under
// the moves, "Practise your mistakes" on the board, and the library of
// finished games in its own panel. ctx is the page: { app, engine, view,
// rules, studio, goTo, showPanel, addPanel, fullElo, reviewGo }.
import { explainReview, playLine } from './explain.js';
import { puzzlesOf, judgeTry, prompt, hintText } from './practice.js';
import { openLibrary, libraryStats } from './library.js';
import { renderLibrary, el } from './libraryview.js';
import { importPgn } from './pgnio.js';
import { makeFen } from 'chessops/fen';
import { makeUci } from 'chessops/util';
import { MARKER_TYPE } from './vendor/cm-chessboard/src/extensions/markers/Markers.js';

const $ = (id) => document.getElementById(id);

// A version-1 library record's text as the fields of an entry.
function readOldPgn(pgn) {
  const r = importPgn(pgn);
  if (!r.game) throw new Error(r.error ? `line ${r.error.line}: ${r.error.reason}` : 'not a game');
  const g = r.game;
  return { startFen: g.startFen, chess960: !!g.chess960, ucis: g.ucis, result: g.result || '*' };
}

export class Learn {
  constructor(ctx) {
    this.ctx = ctx;
    this.notesFor = null;   // the review the notes were made for
    this.notes = [];        // notes[i - 1]: the sentence of the move to position i
    this.practice = null;   // { game, review, puzzles, index, state, busy, ... }
    this.library = null;
    this.panel = ctx.addPanel('library', 'Library');
    this.panel.append(el('p', { class: 'note' }, 'Opening the library…'));
    this.pendingDelete = null;
    // The levels' ratings are the engine's once it has said its range.
    this.ready = openLibrary({ readOld: readOldPgn })
      .then((lib) => { this.library = lib; return this.refresh(); })
      .then(() => ctx.engine.ready)
      .then(() => this.refresh())
      .catch((err) => { this.panel.replaceChildren(el('p', { class: 'error', role: 'alert' }, `The library cannot be opened here: ${err.message || err}`)); });
    this.buildPractice();
  }

  // ---- sentences ----

  // The sentences of the shown review, made once per completed review.
  sentences(review) {
    if (!review || !review.done) return [];
    if (this.notesFor !== review) {
      this.notesFor = review;
      this.notes = explainReview(review);
    }
    return this.notes;
  }

  // ---- the library ----

  async refresh() {
    if (!this.library) return;
    const { app } = this.ctx;
    const { entries, refused } = await this.library.all();
    this.entries = entries;
    const fullElo = this.ctx.fullElo ? this.ctx.fullElo() : 2000;
    const stats = libraryStats(entries, app.levels, fullElo);
    renderLibrary(this.panel, { entries, refused, stats, levels: app.levels, fullElo }, {
      open: (e) => this.openEntry(e),
      review: (e) => this.openEntry(e, true),
      remove: (e) => this.removeEntry(e),
      exportAll: () => this.exportAll(),
      playLevel: (i) => this.playLevel(i),
    });
  }

  // Keeps the finished game (called once when a game against Tavik ends);
  // resolves its key.
  async record({ colour, result, level, elo, timeControl, opening, startFen, chess960, ucis, pgn }) {
    await this.ready;
    if (!this.library) return null;
    const id = await this.library.put({ date: new Date().toISOString(), colour, result, level, elo, timeControl, opening, startFen, chess960, ucis, pgn, accuracy: null });
    await this.refresh();
    return id;
  }

  // The kept game a review is of: the newest with the same start and moves.
  entryOf(review) {
    if (!review || !this.entries) return null;
    const moves = review.ucis.join(' ');
    return this.entries.find((e) => !e.unplayable && e.startFen === review.startFen && e.ucis.join(' ') === moves) || null;
  }

  // A complete review of a kept game: the person's accuracy and the
  // annotated text go into its entry.
  async reviewed(review) {
    await this.ready;
    const entry = this.entryOf(review);
    if (!this.library || !entry) return;
    const accuracy = review.summary().accuracy[entry.colour];
    await this.library.update(entry.id, { accuracy: accuracy ?? null, pgn: this.ctx.studio.pgn() });
    await this.refresh();
  }

  // A kept game on the board for analysis, its level and clock chosen for
  // "Play on from here"; with review, reviewed at once.
  async openEntry(entry, review = false) {
    const { studio, showPanel } = this.ctx;
    if (!(await studio.openGame(entry.pgn))) return;
    if (entry.level !== null && $('level') && entry.level < $('level').options.length) $('level').value = String(entry.level);
    if (entry.timeControl && $('time-control') && [...$('time-control').options].some((o) => o.value === entry.timeControl)) $('time-control').value = entry.timeControl;
    if (review) {
      showPanel('review');
      await studio.startReview();
    }
  }

  // The first click asks, the second deletes.
  async removeEntry(entry) {
    const button = this.panel.querySelector(`tr[data-id="${entry.id}"] .library-delete`);
    if (this.pendingDelete !== entry.id) {
      this.pendingDelete = entry.id;
      if (button) { button.textContent = 'Delete for good?'; button.focus(); }
      return;
    }
    this.pendingDelete = null;
    await this.library.remove(entry.id);
    await this.refresh();
  }

  exportAll() {
    const text = this.entries.map((e) => e.pgn.trim()).filter(Boolean).join('\n\n') + '\n';
    const a = el('a', { download: 'tavik-library.pgn' });
    a.href = URL.createObjectURL(new Blob([text], { type: 'application/x-chess-pgn' }));
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
    this.lastExport = text;
  }

  // The suggested level picked in the new-game dialog, which opens.
  playLevel(i) {
    $('level').value = String(i);
    $('new-game-open').click();
  }

  // ---- practice ----

  buildPractice() {
    const box = el('div', { id: 'practice', class: 'practice' });
    const start = el('button', { type: 'button', id: 'practice-start', hidden: '' }, 'Practise your mistakes');
    const area = el('div', { id: 'practice-area', hidden: '' });
    area.append(
      el('p', { id: 'practice-title', class: 'practice-title' }),
      el('p', { id: 'practice-prompt', role: 'status' }),
      el('p', { id: 'practice-feedback', class: 'practice-feedback', 'aria-live': 'polite' }),
    );
    const buttons = el('div', { class: 'practice-buttons' });
    for (const [id, text] of [['practice-hint', 'Hint'], ['practice-reveal', 'Show the answer'], ['practice-next', 'Next puzzle'], ['practice-stop', 'Stop']]) {
      buttons.append(el('button', { type: 'button', id }, text));
    }
    area.append(buttons);
    box.append(start, area);
    const host = $('panel-review') || document.body;
    host.append(box);
    start.addEventListener('click', () => this.startPractice());
    $('practice-hint').addEventListener('click', () => this.hint());
    $('practice-reveal').addEventListener('click', () => this.reveal());
    $('practice-next').addEventListener('click', () => this.nextPuzzle());
    $('practice-stop').addEventListener('click', () => this.stopPractice());
  }

  // Shows the practice button when the shown review has the person's mistakes.
  updatePracticeButton(review) {
    const { app } = this.ctx;
    const sides = this.sides(review);
    const ok = !!review && review.done && !app.reviewing && !this.practice && puzzlesOf(review, sides).length > 0;
    $('practice-start').hidden = !ok;
  }

  // The person's side: the colour played in a game against Tavik (on the
  // board, or kept in the library), else both.
  sides(review = this.ctx.studio.currentReview()) {
    const { app } = this.ctx;
    if (!app.analysing && app.user) return [app.user];
    const entry = this.entryOf(review);
    return entry ? [entry.colour] : ['white', 'black'];
  }

  // A new game, another one loaded or a game played on from the board ends
  // the practice.
  get practising() {
    const { app } = this.ctx;
    if (this.practice && (this.practice.game !== app.game || (!app.analysing && !app.over))) {
      this.practice = null;
      $('practice-area').hidden = true;
    }
    return !!this.practice;
  }

  async startPractice() {
    const { studio, app } = this.ctx;
    const review = studio.currentReview();
    if (!review) return;
    const puzzles = puzzlesOf(review, this.sides());
    if (!puzzles.length) return;
    this.practice = { game: app.game, review, puzzles, index: 0, startFen: review.startFen, ucis: review.ucis, cursor: app.cursor, orientation: this.ctx.view.orientation() };
    await this.ctx.engine.stop();
    $('practice-start').hidden = true;
    $('practice-area').hidden = false;
    await this.showPuzzle();
  }

  puzzle() {
    return this.practice.puzzles[this.practice.index];
  }

  async showPuzzle() {
    const p = this.puzzle();
    const { view } = this.ctx;
    this.practice.state = 'trying';
    $('practice-title').textContent = `Puzzle ${this.practice.index + 1} of ${this.practice.puzzles.length}: move ${p.fen.split(' ')[5]}${p.side === 'white' ? '.' : '…'}, where ${p.playedSan} was played`;
    $('practice-prompt').textContent = prompt(p);
    $('practice-feedback').textContent = '';
    $('practice-next').disabled = this.practice.index + 1 >= this.practice.puzzles.length;
    $('practice-hint').disabled = false;
    $('practice-reveal').disabled = false;
    view.board.removeMarkers(MARKER_TYPE.circlePrimary);
    await view.setOrientation(p.side);
    // The puzzle's position, also when the board shows it already (or a
    // line played from it).
    if (this.ctx.app.cursor !== p.ply) this.ctx.goTo(p.ply);
    else await view.show(p.fen, null, null);
  }

  // Whether the person may pick up the piece on square in the puzzle.
  canStart(square) {
    if (!this.practice || this.practice.state !== 'trying' || this.practice.busy) return false;
    const p = this.puzzle();
    const pos = this.ctx.rules.positionAt(this.ctx.app.game, p.ply);
    return this.ctx.rules.ownPiece(pos, square) && pos.turn === p.side;
  }

  // A try on the board; the piece goes back in every case (the game stays
  // as it was played) and the feedback says what the engine thinks.
  tryMove(from, to) {
    const { rules, app, engine } = this.ctx;
    const p = this.puzzle();
    if (!this.canStart(from)) return false;
    const pos = rules.positionAt(app.game, p.ply);
    const moves = rules.movesFor(pos, from, to, app.game.chess960);
    if (!moves.length) return false;
    const move = moves.find((m) => m.promotion === 'queen') || moves[0];
    const uci = makeUci(move);
    const san = playLine(pos, [uci]).plies[0]?.san || uci;
    const practice = this.practice;
    practice.busy = true;
    $('practice-feedback').textContent = `Checking ${san}…`;
    judgeTry(engine, p, practice.startFen, practice.ucis, uci, { go: this.ctx.reviewGo || 'go nodes 2000000', optionLines: (o) => o.flatMap(([n, v]) => engine.optionLine(n, v)) })
      .then(async (verdict) => {
        if (this.practice !== practice) return;
        practice.busy = false;
        if (verdict.ok) {
          practice.state = 'solved';
          $('practice-feedback').textContent = uci === p.best ? `Solved: ${san} is the engine's move. The line: ${p.bestLineSan}` : `Solved: ${san} is as good as the engine's ${p.bestSan}. Its line: ${p.bestLineSan}`;
          $('practice-hint').disabled = true;
          $('practice-reveal').disabled = true;
          await this.showLine([uci], pos);
        } else {
          $('practice-feedback').textContent = verdict.same ? `${san} is the move of the game. Try another.` : `${san} is not good enough. Try again.`;
        }
      })
      .catch(() => { practice.busy = false; $('practice-feedback').textContent = 'The engine could not judge the move.'; });
    return false;
  }

  hint() {
    const p = this.puzzle();
    $('practice-feedback').textContent = hintText(p);
    this.ctx.view.board.addMarker(MARKER_TYPE.circlePrimary, p.from);
  }

  // The best line played on the board, a move at a time.
  async reveal() {
    const p = this.puzzle();
    this.practice.state = 'revealed';
    $('practice-feedback').textContent = `The engine's line: ${p.bestLineSan}`;
    $('practice-hint').disabled = true;
    $('practice-reveal').disabled = true;
    const pos = this.ctx.rules.positionAt(this.ctx.app.game, p.ply);
    await this.showLine(p.bestLine, pos);
  }

  async showLine(ucis, pos) {
    const { view } = this.ctx;
    const plies = playLine(pos, ucis).plies;
    const practice = this.practice;
    for (const [i, ply] of plies.entries()) {
      if (this.practice !== practice) return;
      const after = i + 1 < plies.length ? plies[i + 1].before : (() => { const x = ply.before.clone(); x.play(ply.move); return x; })();
      await view.show(makeFen(after.toSetup()), { from: makeUci(ply.move).slice(0, 2), to: makeUci(ply.move).slice(2, 4) });
      this.shownLine = makeFen(after.toSetup());
      await new Promise((r) => setTimeout(r, 350));
    }
  }

  async nextPuzzle() {
    if (!this.practice || this.practice.index + 1 >= this.practice.puzzles.length) return;
    this.practice.index++;
    await this.showPuzzle();
  }

  // Back to the game as it was: the move shown, the board's side, the
  // analysis if it ran.
  async stopPractice() {
    if (!this.practice) return;
    const { cursor, orientation } = this.practice;
    this.practice = null;
    $('practice-area').hidden = true;
    this.ctx.view.board.removeMarkers(MARKER_TYPE.circlePrimary);
    await this.ctx.view.setOrientation(orientation);
    if (this.ctx.app.cursor !== cursor) this.ctx.goTo(cursor);
    else this.ctx.studio.ctx.resume();
    this.updatePracticeButton(this.ctx.studio.currentReview());
  }
}
