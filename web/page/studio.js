// The page as a place to look back at games: the review (a search of every
// position, the graph, the marks and the better moves), PGN out and in, the
// link in the address bar, the opening's name, the theme and the offline
// cache. app.js owns the game and the engine; it calls afterRender() after
// each redraw and lends the engine to the review (app.reviewing).
import { Review, GLYPHS } from './review.js';
import { drawEvalGraph } from './evalgraph.js';
import { exportPgn, importPgn, splitGames } from './pgnio.js';
import { encodeLink, decodeLink } from './link.js';
import { loadOpenings, openingOf } from './openings.js';
import { initTheme } from './theme.js';
import { makeUci } from 'chessops/util';
import { ARROW_TYPE } from './vendor/cm-chessboard/src/extensions/arrows/Arrows.js';

// About a minute for a 40-move game in a desktop browser; a node count (not a
// depth) keeps every position's share of that time alike.
export const REVIEW_GO = 'go nodes 2000000';

const capitalised = (text) => text.charAt(0).toUpperCase() + text.slice(1);
const NAMES = { inaccuracy: 'Inaccuracy', mistake: 'Mistake', blunder: 'Blunder' };
// What would take the engine from the review or change the game under it:
// off while a review runs (stepping through the moves stays).
const LOCKED = ['new-game-open', 'new-game', 'play-on', 'analyse', 'fen', 'set-fen', 'takeback', 'first-you', 'first-tavik', 'pgn-import', 'pgn-file'];

const $ = (id) => document.getElementById(id);

export class Studio {
  // ctx: { app, engine, view, rules, goTo(n), loadGame(pos, chess960, ucis, cursor),
  //        gameTags(), setStatus(text), resume(), showEval(ev) }
  constructor(ctx) {
    this.ctx = ctx;
    this.review = null;
    this.openings = null; // the opening table, once loaded
    this.headers = null; // the tags of an imported game
    this.lastHash = null;
    // The address as opened: the first redraws must not overwrite it before
    // restoreLink() has read it.
    this.openedHash = location.hash;
    this.restored = false;
    loadOpenings().then((table) => { this.openings = table; this.showOpening(); });
    initTheme($('theme'));
    $('review').addEventListener('click', () => this.startReview());
    $('review-cancel').addEventListener('click', () => this.cancelReview());
    $('pgn-export').addEventListener('click', () => this.showPgn());
    $('pgn-copy').addEventListener('click', () => this.copy(this.showPgn(), 'PGN copied'));
    $('pgn-download').addEventListener('click', () => this.download());
    $('pgn-import').addEventListener('click', () => this.importText($('pgn-text').value));
    $('pgn-file').addEventListener('change', async (event) => {
      const file = event.target.files[0];
      if (file) this.importText(await file.text());
      event.target.value = '';
    });
    $('copy-link').addEventListener('click', () => this.copy(location.href, 'Link copied'));
    window.addEventListener('hashchange', () => { if (location.hash !== this.lastHash && !ctx.app.reviewing) this.restoreLink(); });
    if ('serviceWorker' in navigator && location.protocol !== 'file:') this.watchUpdates();
  }

  // The offline cache, and a new version of the page: when a new service
  // worker has installed beside the one serving the page, the person is
  // asked; on yes it takes over and the page reloads (the game is kept).
  watchUpdates() {
    let accepted = false;
    const offer = (worker) => {
      if (!worker || !navigator.serviceWorker.controller) return; // a first install serves this very page
      $('update').hidden = false;
      $('update-reload').onclick = () => { accepted = true; worker.postMessage('take-over'); };
    };
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (!accepted) return;
      this.ctx.save?.();
      location.reload();
    });
    navigator.serviceWorker.register('sw.js').then((registration) => {
      offer(registration.waiting);
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        worker?.addEventListener('statechange', () => { if (worker.state === 'installed') offer(worker); });
      });
      document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'visible') registration.update().catch(() => {}); });
    }).catch((e) => console.warn('offline cache:', e.message));
  }

  get game() {
    return this.ctx.app.game;
  }

  // The game's moves as chessops writes them (king takes rook for castling).
  ucis() {
    return this.game.plies.map((p) => makeUci(p.move));
  }

  fens() {
    const { rules } = this.ctx;
    return [this.game.startFen, ...this.game.plies.map((p) => (p.fen ??= rules.fenOf(p.pos)))];
  }

  // The review of the game on the board, if there is one: a game that has
  // changed since keeps the results of the moves they share.
  currentReview() {
    const r = this.review;
    if (!r || r.startFen !== this.game.startFen) return null;
    const ucis = this.ucis();
    return r.ucis.length === ucis.length && r.ucis.every((u, i) => u === ucis[i]) ? r : null;
  }

  // ---- after every redraw: the link, the opening, the marks, the arrows ----

  // The address of a game's line on the board, shown at the ply.
  hashOf(game, ply) {
    return encodeLink({ startFen: game.startFen, chess960: game.chess960, ucis: game.plies.map((p) => makeUci(p.move)), ply });
  }

  afterRender() {
    const { app } = this.ctx;
    const hash = this.hashOf(this.game, app.cursor);
    if (this.restored && hash !== this.lastHash) {
      this.lastHash = hash;
      history.replaceState(null, '', hash || location.pathname + location.search);
    }
    this.showOpening();
    this.showReview();
    $('review').disabled = !this.canReview();
    if (app.reviewing) for (const id of LOCKED) $(id).disabled = true;
  }

  canReview() {
    const { app } = this.ctx;
    return !app.reviewing && this.game.plies.length > 0 && (app.analysing || !!app.over);
  }

  // The name of the game's opening (its last known position), or ''.
  openingName() {
    const opening = openingOf(this.openings, this.fens());
    return opening ? opening.name : '';
  }

  showOpening() {
    const { app } = this.ctx;
    const opening = openingOf(this.openings, this.fens().slice(0, app.cursor + 1));
    $('opening').textContent = opening ? `${opening.eco} · ${opening.name}` : '';
  }

  // ---- the review ----

  async startReview() {
    const { app, engine } = this.ctx;
    if (!this.canReview()) return;
    let review = this.currentReview();
    if (!review) {
      review = new Review(this.game.startFen, this.ucis(), {
        go: REVIEW_GO,
        optionLines: (options) => options.flatMap(([name, value]) => engine.optionLine(name, value)),
      });
      // What a review of the same start already found stays.
      const old = this.review;
      if (old && old.startFen === review.startFen) {
        for (let i = 0; i < review.results.length && i < old.results.length && (i === 0 || old.ucis[i - 1] === review.ucis[i - 1]); i++) {
          review.results[i] = old.results[i];
        }
      }
      this.review = review;
    }
    app.reviewing = true;
    app.generation++;
    for (const id of LOCKED) $(id).disabled = true;
    await engine.stop();
    $('review-cancel').hidden = false;
    $('review-progress').hidden = false;
    this.progress(review.analysed, review.fens.length);
    this.ctx.setStatus('Reviewing the game…');
    let complete = false;
    try {
      complete = await review.run(engine, (done, total) => { this.progress(done, total); this.showReview(); });
      if (complete) this.ctx.learn?.reviewed(review);
    } finally {
      app.reviewing = false;
      for (const id of LOCKED) $(id).disabled = false;
      $('review-cancel').hidden = true;
      $('review-progress').hidden = complete;
      $('review').textContent = complete ? 'Review the game' : `Resume the review (${review.analysed} of ${review.fens.length})`;
      $('review-status').textContent = complete ? '' : `Cancelled: ${review.analysed} of ${review.fens.length} positions analysed`;
      this.ctx.resume();
    }
  }

  cancelReview() {
    if (this.review && this.ctx.app.reviewing) this.review.cancel(this.ctx.engine);
  }

  progress(done, total) {
    const bar = $('review-progress');
    bar.max = total;
    bar.value = done;
    bar.textContent = `${done} of ${total}`;
    $('review-status').textContent = this.ctx.app.reviewing ? `Reviewing: ${done} of ${total} positions` : '';
  }

  // The graph, the counts and accuracy, the marks in the move list and the
  // better move at a marked one.
  showReview() {
    const { app, view } = this.ctx;
    const review = this.currentReview();
    const summaryEl = $('review-summary');
    view.board.removeArrows(ARROW_TYPE.info);
    if (!review) {
      $('evalgraph').replaceChildren();
      summaryEl.replaceChildren();
      $('review-better').textContent = '';
      $('review-why').textContent = '';
      for (const old of $('moves').querySelectorAll('.why')) old.remove();
      this.ctx.learn?.updatePracticeButton(null);
      if (!app.reviewing) $('review').textContent = 'Review the game';
      return;
    }
    const summary = review.summary();
    const shown = review.results[app.cursor];
    if (shown && !app.analysing) this.ctx.showEval(shown.eval);
    const labels = summary.marks.map((mark, i) => mark && `${moveLabel(this.game, i + 1)}${GLYPHS[mark]} ${NAMES[mark]}`);
    drawEvalGraph($('evalgraph'), { evals: review.evals(), marks: summary.marks, labels, current: app.cursor, onJump: (n) => this.ctx.goTo(n) });
    summaryEl.replaceChildren(summaryTable(summary));
    // The sentence of each explained move, on its own line under the move.
    const why = this.sentences(review);
    for (const old of $('moves').querySelectorAll('.why')) old.remove();
    for (const button of $('moves').querySelectorAll('button[data-ply]')) {
      const text = why[Number(button.dataset.ply) - 1];
      if (!text) continue;
      const line = document.createElement('span');
      line.className = 'why';
      line.dataset.ply = button.dataset.ply;
      line.textContent = capitalised(text);
      button.after(line);
    }
    this.ctx.learn?.updatePracticeButton(review);
    for (const button of $('moves').querySelectorAll('button[data-ply]')) {
      const mark = summary.marks[Number(button.dataset.ply) - 1];
      button.querySelector('.mark')?.remove();
      button.classList.remove('inaccuracy', 'mistake', 'blunder');
      if (!mark) continue;
      const glyph = document.createElement('span');
      glyph.className = 'mark';
      glyph.textContent = GLYPHS[mark];
      glyph.title = NAMES[mark];
      button.append(glyph);
      button.classList.add(mark);
      const name = button.getAttribute('aria-label') || '';
      if (!name.includes(NAMES[mark])) button.setAttribute('aria-label', name.replace(/^(\S+) \((.*)\)$/, `$1${GLYPHS[mark]} ($2, ${NAMES[mark]})`));
    }
    const mark = app.cursor > 0 ? summary.marks[app.cursor - 1] : null;
    const better = mark ? review.betterMove(app.cursor) : null;
    const played = app.cursor > 0 ? this.game.plies[app.cursor - 1].san : '';
    if (better) {
      view.board.addArrow(ARROW_TYPE.info, better.from, better.to);
      $('review-better').textContent = `${played}${GLYPHS[mark]} ${NAMES[mark]}. Better was ${better.line}`;
    } else {
      $('review-better').textContent = mark ? `${played}${GLYPHS[mark]} ${NAMES[mark]}.` : '';
    }
    const sentence = app.cursor > 0 ? why[app.cursor - 1] : null;
    $('review-why').textContent = sentence ? `${capitalised(sentence)}.` : '';
  }

  // The sentences of a complete review (none while it runs).
  sentences(review) {
    return this.ctx.learn ? this.ctx.learn.sentences(review) : [];
  }

  // ---- PGN ----

  pgn() {
    const { app } = this.ctx;
    const review = this.currentReview();
    const summary = review ? review.summary() : null;
    const opening = openingOf(this.openings, this.fens());
    const tags = this.headers ? Object.fromEntries([...this.headers].filter(([k]) => !['FEN', 'SetUp', 'Variant', 'ECO', 'Opening', 'Result'].includes(k))) : this.ctx.gameTags();
    return exportPgn(
      { startFen: this.game.startFen, chess960: this.game.chess960, tree: this.game.root, result: app.over ? app.over.result : (this.headers?.get('Result') || '*'), tags },
      { evals: review ? review.evals() : [], marks: summary ? summary.marks : [], notes: summary ? this.notes(review, summary) : [], opening, line: this.game.plies },
    );
  }

  // "Blunder. g6 was best." at each marked move, as the PGN's comment, with
  // the sentence that says why: "Blunder: leaves the rook on h8 to Nxh8.
  // Kxf7 was best."
  notes(review, summary) {
    const why = this.sentences(review);
    return summary.marks.map((mark, i) => {
      if (!mark) return undefined;
      const better = review.betterMove(i + 1);
      const head = why[i] ? `${NAMES[mark]}: ${why[i]}.` : `${NAMES[mark]}.`;
      return better ? `${head} ${better.san} was best.` : head;
    });
  }

  showPgn() {
    const text = this.pgn();
    $('pgn-text').value = text;
    $('pgn-error').textContent = '';
    return text;
  }

  download() {
    const blob = new Blob([this.pgn()], { type: 'application/x-chess-pgn' });
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = `tavik-${new Date().toISOString().slice(0, 10)}.pgn`;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  async copy(text, done) {
    try {
      await navigator.clipboard.writeText(text);
      this.ctx.setStatus(done);
    } catch {
      this.ctx.setStatus(`${done.replace('copied', 'ready')}: the browser did not allow the clipboard, select and copy it by hand`);
    }
  }

  // A PGN text: one game opens at once; several open a list to pick from.
  async importText(text) {
    const token = (this.importing = (this.importing || 0) + 1);
    $('pgn-error').textContent = '';
    const games = await splitGames(text, (n) => { $('game-list-status').textContent = `Reading the file: ${n} games so far…`; });
    if (token !== this.importing) return false;
    if (games.length > 1) {
      await this.showGameList(games);
      return true;
    }
    $('game-list-status').textContent = '';
    return this.openGame(games[0] ? games[0].text : text, games[0] ? games[0].line : 1);
  }

  // Opens one game's text (line: its first line in the file, for errors).
  async openGame(text, line = 1) {
    const { rules } = this.ctx;
    const read = importPgn(text);
    if (read.error) {
      $('pgn-error').textContent = `Not loaded: line ${read.error.line + line - 1}: ${read.error.reason}.`;
      this.ctx.showPanel?.('games');
      return false;
    }
    const { game } = read;
    $('pgn-error').textContent = '';
    this.headers = game.headers;
    showHeaders(game.headers);
    await this.ctx.loadGame(rules.readFen(game.startFen).pos, game.chess960, game.ucis, game.ucis.length, game.tree);
    return true;
  }

  // The games of a file as a table (players, result, date, opening, moves),
  // a page of rows at a time (a file of thousands stays quick to show and
  // to scroll); a row's button opens its game.
  async showGameList(games) {
    const box = $('game-list');
    box.replaceChildren();
    this.listGames = games;
    const table = document.createElement('table');
    table.className = 'game-list';
    const caption = table.createCaption();
    caption.textContent = `${games.length} games in the file: pick one`;
    const head = table.createTHead().insertRow();
    for (const t of ['Game', 'White', 'Black', 'Result', 'Date', 'Opening', 'Moves']) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = t;
      head.append(th);
    }
    this.listBody = table.createTBody();
    box.append(table);
    const more = document.createElement('button');
    more.type = 'button';
    more.id = 'game-list-more';
    more.addEventListener('click', () => this.listMore());
    box.append(more);
    this.listShown = 0;
    this.listMore();
    this.ctx.showPanel?.('games');
    if (!box.dataset.wired) {
      box.dataset.wired = '1';
      box.addEventListener('click', (event) => {
        const button = event.target.closest('button.open-game');
        if (!button || this.ctx.app.reviewing) return;
        const g = this.listGames[Number(button.dataset.game)];
        for (const b of box.querySelectorAll('button.open-game[aria-current]')) b.removeAttribute('aria-current');
        button.setAttribute('aria-current', 'true');
        this.openGame(g.text, g.line);
      });
    }
  }

  // The next page of the list's rows.
  listMore(page = 200) {
    const games = this.listGames;
    const end = Math.min(games.length, this.listShown + page);
    for (let i = this.listShown; i < end; i++) {
      const g = games[i], tag = (k) => { const v = g.tags.get(k); return v && v !== '?' && v !== '????.??.??' ? v : ''; };
      const row = this.listBody.insertRow();
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'open-game';
      button.dataset.game = String(i);
      button.textContent = String(i + 1);
      button.setAttribute('aria-label', `Open game ${i + 1}: ${tag('White') || 'unknown'} against ${tag('Black') || 'unknown'}`);
      row.insertCell().append(button);
      const opening = [tag('ECO'), tag('Opening')].filter(Boolean).join(' ');
      for (const t of [tag('White'), tag('Black'), tag('Result'), tag('Date'), opening, g.moves ? String(g.moves) : '']) row.insertCell().textContent = t;
    }
    this.listShown = end;
    const more = $('game-list-more');
    more.hidden = end === games.length;
    more.textContent = `Show ${Math.min(page, games.length - end)} more (${end} of ${games.length} shown)`;
    $('game-list-status').textContent = `${games.length} games: pick one to open it`;
  }

  // ---- links ----

  async restoreLink() {
    const { rules } = this.ctx;
    const hash = this.restored ? location.hash : this.openedHash;
    this.restored = true;
    if (!hash) { this.afterRender(); return; }
    const game = decodeLink(hash);
    if (game.error) {
      this.ctx.app.waiting = false;
      $('link-error').textContent = `The link could not be opened: ${game.error}. Showing the start position.`;
      $('link-error').hidden = false;
      this.lastHash = null;
      history.replaceState(null, '', location.pathname + location.search);
      return;
    }
    $('link-error').hidden = true;
    this.headers = null;
    showHeaders(null);
    const read = rules.readFen(game.startFen);
    await this.ctx.loadGame(read.pos, game.chess960 || read.chess960, game.ucis, game.ply ?? game.ucis.length);
  }
}

// "12. Nf3" or "12… Nc6": the move to ply n, numbered.
function moveLabel(game, n) {
  const before = n === 1 ? game.start : game.plies[n - 2].pos;
  return `${before.fullmoves}${before.turn === 'white' ? '.' : '…'} ${game.plies[n - 1].san}`;
}

function summaryTable(summary) {
  const table = document.createElement('table');
  table.className = 'review-table';
  const head = table.createTHead().insertRow();
  for (const t of ['Side', 'Inaccuracies ?!', 'Mistakes ?', 'Blunders ??', 'Accuracy']) {
    const th = document.createElement('th');
    th.textContent = t;
    head.append(th);
  }
  const body = table.createTBody();
  for (const side of ['white', 'black']) {
    const row = body.insertRow();
    row.dataset.side = side;
    const c = summary.counts[side];
    const acc = summary.accuracy[side];
    for (const t of [side === 'white' ? 'White' : 'Black', c.inaccuracy, c.mistake, c.blunder, acc === null ? '–' : `${Math.round(acc)} %`]) {
      row.insertCell().textContent = String(t);
    }
  }
  return table;
}

function showHeaders(headers) {
  const el = $('pgn-headers');
  el.replaceChildren();
  if (!headers) return;
  for (const [key, value] of headers) {
    if (value === '?' || value === '????.??.??') continue;
    const dt = document.createElement('dt');
    dt.textContent = key;
    const dd = document.createElement('dd');
    dd.textContent = value;
    el.append(dt, dd);
  }
}
