// The page's glue: a game against Tavik (levels, clocks, take-backs, draw
// offers, resigning), positions from a FEN, stepping through the moves, and
// analysis with the evaluation bar and the lines in SAN. The rules are
// chessops' (game.js); the engine is one worker (engine.js).
import * as rules from './game.js';
import { Engine, parseInfo, levels, defaultLevel, levelOptions } from './engine.js';
import { BoardView } from './board.js';
import { MoveList, spokenSan } from './movelist.js';
import { Clocks, TIME_CONTROLS, clockText } from './clock.js';
import { EvalBar, whiteScore } from './evalbar.js';
import { renderLines } from './lines.js';
import { Studio } from './studio.js';
import { ARROW_TYPE } from './vendor/cm-chessboard/src/extensions/arrows/Arrows.js';
import { loadCurrent, saveCurrent } from './store.js';
import { initTabs, showPanel, addPanel } from './tabs.js';
import { sound, playSound } from './sound.js';
import { Learn } from './learn.js';
import { REVIEW_GO } from './studio.js';

// The person's choices, kept across visits.
const SETTINGS_KEY = 'tavik.settings';
const settings = { boardTheme: 'green', pieceSet: 'standard', autoQueen: false, premoves: true, muted: false, boardSize: null };
try { Object.assign(settings, JSON.parse(localStorage.getItem(SETTINGS_KEY)) || {}); } catch { /* defaults */ }
function saveSettings() {
  try { localStorage.setItem(SETTINGS_KEY, JSON.stringify(settings)); } catch { /* this visit only */ }
}
sound.muted = !!settings.muted;

const $ = (id) => document.getElementById(id);
const other = (c) => (c === 'white' ? 'black' : 'white');
const colourName = (c) => (c === 'white' ? 'White' : 'Black');

const engine = new Engine();
let studio = null; // the review, PGN, links and openings (studio.js), made once the page is wired
let learn = null;  // the sentences, the practice and the library (learn.js), made after the studio

const app = {
  game: rules.newGame(rules.readFen(rules.START_FEN).pos, false),
  cursor: 0,          // plies of the position on the board
  user: 'white',      // the colour the person plays
  bottom: 'white',    // the colour at the bottom of the board
  analysing: false,
  reviewing: false,   // the review has the engine: no analysis, no moves on the board
  over: null,         // { result, reason } once the game has ended
  generation: 0,      // bumped whenever a pending engine answer becomes stale
  busy: true,         // true while the page changes the position
  drawing: 0,         // board animations under way
  tavikScore: null,   // Tavik's last score from its own side, for draw offers
  levels: levels(null),
  level: 0,           // index into levels of the game under way
  levelChosen: false, // the person has picked a level
  clockOverride: null, // { base, inc } in ms instead of the chosen control (tests)
  pendingSetup: null, // a checked FEN waiting for the person to say who moves
  fenDirty: false,    // the person has typed into the FEN box
  lines: [],          // the engine's newest lines, by MultiPV index
  linesShown: [],     // the lines as drawn (what a click on a move plays)
  linesStale: false,  // newer lines wait until the person leaves the drawn ones
  mouse: false,       // the last pointer was a mouse
};

const view = new BoardView($('board'), {
  canStart: (square) => (learn?.practising ? !app.busy && learn.canStart(square)
    : !app.busy && ((mayMove() && rules.ownPiece(shownPos(), square)) || mayPremove(square))),
  targets: (square) => (mayMove() ? rules.targetsFrom(shownPos(), square) : rules.premoveTargets(livePos(), square)),
  move: (from, to) => personMoves(from, to),
}, settings.boardTheme);

// A premove: the person's own piece picked up during Tavik's turn in a
// game; the move is kept and played the moment Tavik has moved, if legal.
function mayPremove(square) {
  if (!settings.premoves || !playing() || app.busy || !atEnd() || livePos().turn === app.user) return false;
  const piece = livePos().board.get(rules.squareOf(square));
  return !!piece && piece.color === app.user;
}

const clocks = new Clocks(onFlag, showClocks);
const evalBar = new EvalBar($('evalbar'));
const moveList = new MoveList($('moves'), (node) => {
  if (app.busy || !node) return;
  const index = app.game.plies.indexOf(node);
  if (index >= 0) { goTo(index + 1); return; }
  // A move of another line: that line goes on the board (in analysis, or
  // in a loaded game; a game against Tavik has one line).
  app.cursor = rules.selectNode(app.game, node);
  afterChange();
});

const livePos = () => rules.positionAt(app.game);
const shownPos = () => rules.positionAt(app.game, app.cursor);
const atEnd = () => app.cursor === app.game.plies.length;
const playing = () => !app.analysing && !app.over;

// The status line keeps its two lines' height, so that nothing under it moves
// when its text changes: a longer text ends in an ellipsis (the FEN and PGN
// refusals give their whole reason beside their boxes too).
function setStatus(text, over = false) {
  const line = document.createElement('span');
  line.textContent = text;
  $('status').replaceChildren(line);
  $('status').title = text;
  $('status').classList.toggle('over', over);
}

function announce(text) {
  $('announce').textContent = text;
}

// Whether the person may move on the board's position now.
function mayMove() {
  if (app.reviewing) return false;
  if (app.analysing) return !rules.outcome(app.game, app.cursor);
  if (app.over || app.pendingSetup) return false;
  return shownPos().turn === app.user;
}

// A move made on the board. Returns whether the piece may stay where it
// was dropped; the board is redrawn from the game in every case.
function personMoves(from, to) {
  // A puzzle's try is judged, never played into the game.
  if (learn?.practising) return learn.tryMove(from, to);
  if (!mayMove() && mayPremove(from)) {
    app.premove = from === to ? null : { from, to };
    view.showPremove(app.premove);
    if (app.premove) announce(`Premove ${from} to ${to}: played when Tavik has moved`);
    return false;
  }
  const pos = shownPos();
  const moves = rules.movesFor(pos, from, to, app.game.chess960);
  if (moves.length === 0) {
    const why = rules.whyIllegal(pos, from, to);
    setStatus(`${from}–${to} is not a legal move: ${why}`);
    announce(`${from} to ${to} is not a legal move: ${why}`);
    return false;
  }
  const n = app.cursor;
  (async () => {
    app.busy = true;
    let move = moves[0];
    if (moves.length > 1 && settings.autoQueen) move = moves.find((m) => m.promotion === 'queen');
    else if (moves.length > 1) {
      const role = await view.choosePromotion(to, pos.turn);
      move = moves.find((m) => m.promotion === role);
    }
    if (move && !app.analysing && n < app.game.plies.length) {
      // The clocks wait for the answer; a "no" gives the side to move its clock back.
      const running = clocks.running;
      clocks.stop();
      const later = app.game.plies.length - n;
      if (!(await confirm(`Take back the last ${later === 1 ? 'move' : `${later} moves`} and play on from here?`))) {
        move = null;
        if (running && !app.over) clocks.start(livePos().turn);
      }
    }
    app.busy = false;
    if (!move) { await render(); return; }
    // In analysis a move from an earlier position is a new variation.
    if (!app.analysing) await takeBackTo(n, false);
    playMove(move, 'person', n);
  })();
  return true;
}

// ---- the game ----

function playMove(move, who, n = app.game.plies.length) {
  const pos = rules.positionAt(app.game, n);
  const ply = rules.play(app.game, move, n);
  app.cursor = n + 1;
  app.fenDirty = false;
  $('fen-error').textContent = '';
  if (!app.analysing) {
    clocks.press(pos.turn);
    if (clocks.enabled) ply.clk = Math.round(clocks.remaining(pos.turn));
  }
  const end = rules.outcome(app.game, n + 1);
  playSound(end ? 'end' : ply.san.includes('+') || ply.san.includes('#') ? 'check' : ply.san.includes('x') ? 'capture' : 'move');
  announce(`${who === 'tavik' ? 'Tavik' : colourName(pos.turn)} played ${spokenSan(ply.san)}`);
  afterChange();
}

// Redraws everything from the game, then lets whoever is to move move.
async function afterChange() {
  const generation = ++app.generation;
  if (!app.over && !app.analysing) {
    const end = rules.outcome(app.game);
    if (end) finish(end);
  }
  // The engine is asked before the board's animation is awaited: a hidden
  // tab runs no animation, and Tavik's clock runs meanwhile.
  const drawn = render();
  save();
  if (app.analysing) analyse();
  else if (!app.over && !app.pendingSetup && !app.waiting && !app.engineLost) {
    if (livePos().turn !== app.user) tavikMoves();
    else if (app.premove) playPremove();
  }
  await drawn;
  if (generation === app.generation && !app.over && !app.analysing && !app.pendingSetup && atEnd() && livePos().turn === app.user) showStatus();
}

function playPremove() {
  const { from, to } = app.premove;
  app.premove = null;
  view.showPremove(null);
  const moves = rules.movesFor(livePos(), from, to, app.game.chess960);
  if (moves.length) playMove(moves.find((m) => m.promotion === 'queen') || moves[0], 'person');
}

// The game on the board into the browser's storage (after every change,
// and when the page is hidden or closed, so the clocks are as they stood).
function save() {
  if (app.waiting) return;
  saveCurrent(localStorage, {
    game: app.game, cursor: app.cursor, user: app.user, bottom: app.bottom, level: app.level, tc: app.tc || null,
    clocks: { white: Math.round(clocks.remaining('white')), black: Math.round(clocks.remaining('black')), running: clocks.running },
    over: app.over, analysing: app.analysing, headers: studio ? studio.headers : null,
  });
}
addEventListener('pagehide', save);
document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') save(); });
setInterval(() => { if (clocks.running) save(); }, 1000);

function finish(end) {
  app.over = end;
  clocks.stop();
  app.generation++;
  engine.stop(); // the status line (a live region) says how it ended
  if (!app.analysing && learn) keepGame(end);
}

// A finished game against Tavik goes into the library.
function keepGame(end) {
  const level = app.levels[app.level] || app.levels[app.levels.length - 1];
  const tc = app.tc || {};
  learn.record({
    colour: app.user,
    result: end.result,
    level: app.level,
    elo: level.elo ?? fullElo(),
    timeControl: tc.movetime ? `move:${tc.movetime}` : tc.base ? `${tc.base / 60000}+${tc.inc / 1000}` : '',
    opening: studio.openingName(),
    startFen: app.game.startFen,
    chess960: app.game.chess960,
    ucis: studio.ucis(),
    pgn: studio.pgn(),
  }).catch((e) => console.warn('library:', e.message));
}

// The rating of full strength: the top of the engine's UCI_Elo range.
const fullElo = () => (engine.options.UCI_Elo && Number.isFinite(engine.options.UCI_Elo.max) ? engine.options.UCI_Elo.max : 2000);

// Draws the position at the cursor and everything around it; the text is
// all written before the board's animation is awaited, so that overlapping
// redraws always end with the latest state.
async function render() {
  const pos = shownPos();
  const ply = app.cursor > 0 ? app.game.plies[app.cursor - 1] : null;
  moveList.render(app.game, app.cursor, app.over ? app.over.result : null);
  if (!app.fenDirty && document.activeElement !== $('fen')) $('fen').value = rules.fenOf(pos);
  showClocks();
  showStatus();
  for (const [id, off] of [['takeback', !playing() || app.game.plies.length === 0], ['offer-draw', !playing()], ['resign', !playing()]]) $(id).disabled = off;
  if (studio) studio.afterRender();
  app.drawing++;
  await view.show(rules.fenOf(pos), ply, rules.checkedKing(pos));
  app.drawing--;
}

// The status line says what the position on the board is: an earlier move
// of the game, how the game ended, whose move it is.
function showStatus() {
  if (app.engineLost) return;
  if (app.waiting) { setStatus('Choose your colour, the level and the time to start'); return; }
  if (!atEnd() && !app.analysing) {
    const where = app.cursor ? `Showing move ${app.cursor} of ${app.game.plies.length}` : 'Showing the start';
    setStatus(`${where}${app.over ? ` (the game ended: ${app.over.reason})` : ''}: End or » goes back to the game`);
    return;
  }
  if (app.over && !app.analysing) { setStatus(app.over.reason, true); return; }
  if (app.pendingSetup) {
    const side = colourName(app.pendingSetup.pos.turn);
    setStatus(`Position checked: who plays ${side}, you or Tavik?`);
    return;
  }
  const end = app.analysing && rules.outcome(app.game, app.cursor);
  if (end) setStatus(end.reason, true);
  else if (app.analysing) setStatus(`Analysing (${colourName(shownPos().turn)} to move): move for either side`);
  else if (livePos().turn === app.user) setStatus(`Your move (${colourName(app.user)})`);
  else setStatus('Tavik is thinking…');
}

function showClocks() {
  const bottom = app.bottom;
  for (const [id, colour] of [['clock-bottom', bottom], ['clock-top', other(bottom)]]) {
    const el = $(id);
    const who = app.analysing ? colourName(colour) : colour === app.user ? `You (${colourName(colour)})` : `Tavik (${colourName(colour)})`;
    el.querySelector('.clock-name').textContent = who;
    // Analysis has no clocks: a loaded game's or a finished one's are not shown.
    el.querySelector('.clock-time').textContent = clocks.enabled && !app.analysing ? clockText(clocks.remaining(colour)) : '';
    el.classList.toggle('running', clocks.running === colour);
    el.classList.toggle('flagged', clocks.flagged === colour);
    el.classList.toggle('to-move', livePos().turn === colour && !app.over);
    el.dataset.colour = colour;
  }
}

function onFlag(colour) {
  if (app.over || app.analysing) return;
  // A side out of time still draws when the other cannot mate at all.
  const end = livePos().hasInsufficientMaterial(other(colour))
    ? { result: '1/2-1/2', reason: `${colourName(colour)}'s flag fell, but ${colourName(other(colour))} cannot mate: draw` }
    : { result: colour === 'white' ? '0-1' : '1-0', reason: `${colourName(colour)}'s flag fell: ${colourName(other(colour))} wins on time` };
  finish(end);
  render();
}

function timeControl() {
  const value = $('time-control').value;
  if (value.startsWith('move:')) return { movetime: Number(value.slice(5)), base: 0, inc: 0 };
  const tc = TIME_CONTROLS.find((t) => t.id === value);
  return app.clockOverride ? { ...tc, ...app.clockOverride } : { ...tc };
}

function levelSetup() {
  const level = app.levels[app.level] || app.levels[app.levels.length - 1];
  return levelOptions(level).flatMap(([name, value]) => engine.optionLine(name, value));
}

async function tavikMoves() {
  const generation = app.generation;
  setStatus('Tavik is thinking…');
  // Never a go without time: a game with no time control (from a link or a
  // PGN) takes the chosen one, and a clock is at least a millisecond.
  if (!app.tc || (!app.tc.movetime && !clocks.enabled)) {
    app.tc = timeControl();
    if (!app.tc.movetime) clocks.reset(app.tc.base, app.tc.inc);
  }
  const tc = app.tc;
  const go = tc.movetime
    ? `go movetime ${tc.movetime}`
    : `go wtime ${Math.max(1, Math.round(clocks.remaining('white')))} btime ${Math.max(1, Math.round(clocks.remaining('black')))} winc ${tc.inc} binc ${tc.inc}`;
  const setup = [
    ...engine.optionLine('UCI_Chess960', app.game.chess960),
    ...engine.optionLine('MultiPV', 1),
    ...levelSetup(),
    ...engine.optionLine('BookFile', '/book.bin'),
    ...engine.optionLine('OwnBook', 'true'),
    rules.positionCommand(app.game),
  ];
  let score = null;
  let answer;
  try {
    answer = await engine.search(setup, go, (text) => {
      const info = parseInfo(text);
      if ((info.cp !== undefined || info.mate !== undefined) && !info.bound) score = info;
    });
  } catch (e) {
    return; // the worker died: engine.onDeath tells the person and starts again
  }
  const { best, errors, superseded } = answer;
  if (superseded || generation !== app.generation || app.over || app.analysing) return;
  if (score) app.tavikScore = score;
  // An error line means the engine is not on the page's position: its
  // move is not played, whatever it is.
  const move = errors.length === 0 && best && rules.moveFromEngine(livePos(), best);
  if (!move) {
    setStatus(`Tavik could not move: ${errors.join('; ') || best || 'no answer'}`, true);
    return;
  }
  playMove(move, 'tavik');
}

// Drops the plies after the first n. The clocks stay stopped until the
// person's next move.
async function takeBackTo(n, redraw = true) {
  if (n >= app.game.plies.length) return;
  app.generation++;
  clocks.stop();
  await engine.stop();
  rules.truncate(app.game, n);
  app.cursor = n;
  if (redraw) afterChange();
}

async function newGame(pos, chess960, user, bottom = user) {
  app.busy = true;
  app.generation++;
  await engine.stop();
  engine.run(['ucinewgame']);
  app.game = rules.newGame(pos, chess960);
  app.cursor = 0;
  app.user = user;
  app.premove = null;
  view.showPremove(null);
  app.over = null;
  app.tavikScore = null;
  app.pendingSetup = null;
  app.fenDirty = false;
  app.lines = [];
  $('who-moves').hidden = true;
  showLines();
  evalBar.reset();
  // The level and the time control hold for the whole game.
  app.tc = timeControl();
  app.level = Number($('level').value);
  clocks.reset(app.tc.base, app.tc.inc);
  app.bottom = bottom;
  await view.setOrientation(bottom);
  evalBar.setOrientation(bottom);
  await afterChange();
  app.busy = false;
}

// A game from a PGN or a link, opened for analysis at the position after
// the first cursor plies: both sides are moved by hand from there.
async function loadGame(pos, chess960, ucis, cursor = ucis.length, tree = null) {
  app.busy = true;
  app.generation++;
  clocks.stop();
  await engine.stop();
  engine.run(['ucinewgame']);
  app.game = rules.newGame(pos, chess960);
  if (tree) {
    growTree(tree, 0);
    app.game.plies = rules.mainline(app.game);
  } else {
    for (const text of ucis) {
      const move = rules.moveFromEngine(rules.positionAt(app.game), text);
      if (!move) break;
      rules.play(app.game, move);
    }
  }
  app.cursor = Math.min(cursor, app.game.plies.length);
  app.over = rules.outcome(app.game);
  app.pendingSetup = null;
  app.fenDirty = false;
  app.lines = [];
  $('who-moves').hidden = true;
  evalBar.reset();
  // No time control: playing on asks for one (playOnFromHere).
  app.tc = null;
  clocks.reset(0, 0);
  setAnalysing(true);
  app.tavikScore = null;
  await afterChange();
  app.busy = false;
}

// The moves of an imported tree ({ uci, comments, nags, clk, children })
// after the first n plies of the line being built.
function growTree(spec, n) {
  for (const child of spec.children) {
    const move = rules.moveFromEngine(rules.positionAt(app.game, n), child.uci);
    if (!move) continue;
    const node = rules.play(app.game, move, n);
    node.comments = child.comments || [];
    node.nags = child.nags || [];
    if (child.clk !== undefined) node.clk = child.clk;
    growTree(child, n + 1);
  }
}

function setAnalysing(on) {
  app.analysing = on;
  $('analyse').setAttribute('aria-pressed', String(on));
  $('analyse').querySelector('.label').textContent = on ? 'Stop analysis' : 'Analyse';
}

// ---- the new-game dialog ----

// Asks for colour, level and time; fromHere: for a game from the position
// shown (a link, a PGN, an analysis) rather than a new start. Resolves
// whether a game was started.
function openGameDialog(fromHere = false) {
  const dialog = $('new-game-dialog');
  $('new-game-title').textContent = fromHere ? 'Play on against Tavik from here' : 'Play Tavik';
  $('new-game-from').hidden = !fromHere;
  $('new-game-from').textContent = fromHere ? `From the position shown, ${colourName(shownPos().turn)} to move.` : '';
  $('variant-label').hidden = fromHere;
  if (fromHere) $('colour').value = shownPos().turn;
  return new Promise((resolve) => {
    dialog.addEventListener('close', async () => {
      const play = dialog.returnValue === 'play';
      app.waiting = false;
      app.busy = false;
      if (play && fromHere) await startFromHere();
      else if (play) await startNewGame();
      else afterChange();
      resolve(play);
    }, { once: true });
    dialog.returnValue = '';
    dialog.showModal();
  });
}

function chosenColour() {
  const choice = $('colour').value;
  return choice === 'random' ? (Math.random() < 0.5 ? 'white' : 'black') : choice;
}

function startNewGame() {
  const chess960 = $('variant').value === 'chess960';
  const start = rules.readFen(chess960 ? rules.chess960Fen(Math.floor(Math.random() * 960)) : rules.START_FEN);
  $('fen-error').textContent = '';
  studio.headers = null;
  // The dialog's Play is a game against Tavik, also after an analysis.
  setAnalysing(false);
  return newGame(start.pos, chess960, chosenColour());
}

// The position shown, with the moves that led to it, becomes a game
// against Tavik at the level and clock chosen: the moves after it and any
// variation go. For links, PGNs and analysis (and the game library).
async function startFromHere() {
  app.busy = true;
  app.generation++;
  await engine.stop();
  rules.keepLine(app.game, app.cursor);
  app.user = chosenColour();
  app.over = rules.outcome(app.game);
  app.lines = [];
  showLines();
  evalBar.reset();
  app.tc = timeControl();
  app.level = Number($('level').value);
  clocks.reset(app.tc.base, app.tc.inc);
  studio.headers = null;
  setAnalysing(false);
  app.bottom = app.user;
  await view.setOrientation(app.user);
  evalBar.setOrientation(app.user);
  app.busy = false;
  await afterChange();
}

function playOnFromHere() {
  if (app.busy || app.reviewing || rules.outcome(app.game, app.cursor)) return Promise.resolve(false);
  return openGameDialog(true);
}

// ---- keeping the game ----

// The saved game back on the board, clocks as they stood; the clock of the
// side to move runs again if it ran when the page went.
async function restore(saved) {
  app.game = saved.game;
  app.cursor = saved.cursor;
  app.user = saved.user;
  app.bottom = saved.bottom;
  app.level = saved.level;
  $('level').value = String(saved.level);
  app.levelChosen = true;
  app.tc = saved.tc;
  app.over = saved.over;
  setAnalysing(saved.analysing);
  clocks.reset(saved.tc ? saved.tc.base || 0 : 0, saved.tc ? saved.tc.inc || 0 : 0);
  clocks.left = { white: saved.clocks.white, black: saved.clocks.black };
  if (studio) studio.headers = saved.headers;
  await view.setOrientation(app.bottom);
  evalBar.setOrientation(app.bottom);
  if (playing() && saved.clocks.running && clocks.enabled) clocks.start(livePos().turn);
  app.busy = false;
  await afterChange();
}

// The tags of the game on the board for its PGN: who played, the clock and
// Tavik's level.
function gameTags() {
  const level = app.levels[app.level] || app.levels[app.levels.length - 1];
  const tavik = `Tavik (${level.label})`;
  const tags = { Event: app.analysing ? 'Analysis' : 'Game against Tavik', Site: 'Tavik in the browser' };
  if (!app.analysing) {
    tags.White = app.user === 'white' ? 'You' : tavik;
    tags.Black = app.user === 'black' ? 'You' : tavik;
    if (level.elo !== null) tags[app.user === 'white' ? 'BlackElo' : 'WhiteElo'] = String(level.elo);
    tags.TavikLevel = level.label;
  }
  const tc = app.tc || {};
  if (tc.movetime) { tags.TimeControl = '-'; tags.TavikMoveTime = `${tc.movetime / 1000} s`; }
  else if (tc.base) tags.TimeControl = `${tc.base / 1000}+${tc.inc / 1000}`;
  if (app.over) tags.Termination = /flag fell/.test(app.over.reason) ? 'time forfeit' : 'normal';
  return tags;
}

function goTo(n) {
  if (app.busy) return;
  const target = Math.max(0, Math.min(app.game.plies.length, n));
  if (target === app.cursor) return;
  app.cursor = target;
  if (app.analysing) { afterChange(); return; }
  render();
}

// A yes-or-no question in a modal dialog.
function confirm(question) {
  const dialog = $('confirm');
  $('confirm-text').textContent = question;
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => resolve(dialog.returnValue === 'yes'), { once: true });
    dialog.returnValue = '';
    dialog.showModal();
  });
}

// ---- analysis ----

// The engine's lines: score, depth and speed, and the moves in SAN, each a
// button that plays the line up to it; the first move of each line is an
// arrow on the board (the best one green). The speed line is always current;
// a new depth of the same position (update) is not drawn while the mouse is
// on a move of the lines or a move has the focus: the move the person is
// about to click or press stays where it is, and keeps the focus; the newest
// lines come as soon as the pointer or the focus leaves. A new position is
// always drawn at once.
function showLines(update = false) {
  if (update && linesHeld()) app.linesStale = true;
  else drawLines();
  const best = app.lines[0];
  $('pv-speed').textContent = best && best.nps ? `depth\u00a0${best.depth} · ${formatSpeed(best.nps)} · ${formatNodes(best.nodes)}` : '';
}

function drawLines() {
  renderLines($('pv'), shownPos(), app.lines);
  app.linesShown = app.lines.slice();
  app.linesStale = false;
  view.board.removeArrows(ARROW_TYPE.success);
  view.board.removeArrows(ARROW_TYPE.secondary);
  app.linesShown.forEach((info, index) => {
    const first = info && info.pv[0];
    if (first && rules.moveFromEngine(shownPos(), first)) {
      view.board.addArrow(index === 0 ? ARROW_TYPE.success : ARROW_TYPE.secondary, first.slice(0, 2), first.slice(2, 4));
    }
  });
}

// Held while the mouse is on a move of the lines or a move has the focus.
const linesHeld = () =>
  (app.mouse && $('pv').querySelector('.pv-move:hover') !== null) ||
  (document.activeElement !== null && document.activeElement.matches('#pv .pv-move'));

function releaseLines() {
  if (app.linesStale && !linesHeld()) drawLines();
}

// A touch leaves its :hover behind on what it tapped; only a mouse hovers.
document.addEventListener('pointerdown', (event) => { app.mouse = event.pointerType === 'mouse'; }, { capture: true });
document.addEventListener('pointermove', (event) => { app.mouse = event.pointerType === 'mouse'; }, { capture: true });
$('pv').addEventListener('pointerout', () => setTimeout(releaseLines));
$('pv').addEventListener('focusout', () => setTimeout(releaseLines));

function formatSpeed(nps) {
  return nps >= 1e6 ? `${(nps / 1e6).toFixed(2)}\u00a0M\u00a0nodes/s` : `${Math.round(nps / 1000)}\u00a0k\u00a0nodes/s`;
}

function formatNodes(nodes) {
  return nodes >= 1e6 ? `${(nodes / 1e6).toFixed(1)}\u00a0M\u00a0nodes` : `${Math.round(nodes / 1000)}\u00a0k\u00a0nodes`;
}

// A click on a move of a line plays the line up to it.
$('pv').addEventListener('click', (event) => {
  const button = event.target.closest('button.pv-move');
  if (!button || app.busy || app.reviewing || !app.analysing) return;
  const info = app.linesShown[Number(button.dataset.line)];
  if (!info) return;
  const texts = info.pv.slice(0, Number(button.dataset.upto));
  let n = app.cursor;
  for (const text of texts) {
    const move = rules.moveFromEngine(rules.positionAt(app.game, n), text);
    if (!move) break;
    rules.play(app.game, move, n++);
  }
  app.cursor = n;
  announce(`Played the line to ${button.textContent}`);
  afterChange();
});

function analyse() {
  // A review or a puzzle has the engine.
  if (app.reviewing || learn?.practising) return;
  const generation = app.generation;
  app.lines = [];
  showLines();
  const end = rules.outcome(app.game, app.cursor);
  if (end) {
    engine.stop();
    setStatus(end.reason, true);
    evalBar.showResult(end.result);
    return;
  }
  const pos = shownPos();
  const setup = [
    ...engine.optionLine('UCI_Chess960', app.game.chess960),
    ...engine.optionLine('OwnBook', 'false'),
    ...engine.optionLine('UCI_LimitStrength', 'false'),
    ...engine.optionLine('MultiPV', $('multipv').value),
    rules.positionCommand(app.game, app.cursor),
  ];
  engine.search(setup, 'go infinite', (text) => {
    if (generation !== app.generation || !text.includes(' score ')) return;
    const info = parseInfo(text);
    if (info.bound || info.pv.length === 0) return;
    app.lines[info.multipv - 1] = info;
    if (info.multipv === 1) evalBar.show(whiteScore(info, pos.turn));
    showLines(true);
  }).catch(() => {}); // a dead worker: engine.onDeath starts the analysis again
}

async function toggleAnalysis() {
  if (app.busy) return;
  // A game with no time control yet (a link, a PGN) asks for one first.
  if (app.analysing && !app.tc && !rules.outcome(app.game, app.cursor)) { playOnFromHere(); return; }
  setAnalysing(!app.analysing);
  if (app.analysing) showPanel('analyse'); // where the lines are
  app.generation++;
  clocks.stop();
  await engine.stop();
  app.lines = [];
  showLines();
  if (!app.analysing) {
    // Back to the game from the move shown: the rest is dropped.
    rules.keepLine(app.game, app.cursor);
    app.over = rules.outcome(app.game);
    evalBar.reset();
  }
  afterChange();
}

// ---- FEN set-up ----

async function setUp(event) {
  event.preventDefault();
  if (app.busy) return;
  const text = $('fen').value;
  const read = rules.readFen(text);
  if (read.reason) { refuse(`Not a position: ${read.reason}.`); return; }
  app.busy = true;
  app.generation++;
  const fen = rules.fenOf(read.pos);
  const errors = await engine.run([...engine.optionLine('UCI_Chess960', read.chess960), `position fen ${fen}`]);
  app.busy = false;
  if (errors.length) { refuse(`Tavik refused it: ${errors.map((e) => e.replace(/^Error: /, '')).join('; ')}.`); afterChange(); return; }
  $('fen-error').textContent = '';
  if (app.analysing) { await newGame(read.pos, read.chess960, app.user, app.bottom); return; }
  if (read.pos.isEnd()) { await newGame(read.pos, read.chess960, read.pos.turn); return; }
  // In a game the person says who makes the first move.
  app.generation++;
  clocks.stop();
  app.pendingSetup = read;
  const side = colourName(read.pos.turn);
  $('who-moves-text').textContent = `${side} to move${read.chess960 ? ' (Chess960)' : ''}: who plays ${side}?`;
  $('who-moves').hidden = false;
  setStatus(`Position checked: who plays ${side}, you or Tavik?`);
  $('first-you').focus();
}

function refuse(text) {
  $('fen-error').textContent = text;
  setStatus(text);
}

function chooseFirst(person) {
  const setup = app.pendingSetup;
  if (!setup) return;
  newGame(setup.pos, setup.chess960, person ? setup.pos.turn : other(setup.pos.turn));
}

// ---- controls ----

// The level choice; the person's own choice stays when the steps change.
function fillLevels() {
  const select = $('level');
  const chosen = app.levelChosen ? Number(select.value) : defaultLevel(app.levels);
  select.textContent = '';
  app.levels.forEach((level, i) => select.append(new Option(level.label, String(i))));
  select.value = String(chosen);
}

function flip() {
  app.bottom = other(app.bottom);
  view.setOrientation(app.bottom);
  evalBar.setOrientation(app.bottom);
  showClocks();
}

// The choice is made at the click: nothing else may start meanwhile.
$('new-game-form').addEventListener('submit', (event) => { if (event.submitter && event.submitter.id === 'new-game') app.busy = true; });
$('new-game-open').addEventListener('click', () => { if (!app.busy && !app.reviewing) openGameDialog(false); });
$('play-on').addEventListener('click', () => playOnFromHere());

$('takeback').addEventListener('click', () => {
  if (app.busy || !playing()) return;
  // Back to the person's last turn: Tavik's reply and the person's move.
  let n = app.game.plies.length;
  do n--; while (n > 0 && rules.positionAt(app.game, n).turn !== app.user);
  if (n >= 0 && rules.positionAt(app.game, n).turn === app.user) takeBackTo(n);
});

$('offer-draw').addEventListener('click', () => {
  if (!playing()) return;
  const pos = livePos();
  const s = app.tavikScore;
  // Tavik takes a draw after move 30 when it does not stand better.
  const accepts = pos.fullmoves > 30 && s && (s.mate !== undefined ? s.mate < 0 : s.cp < 25);
  if (accepts) { finish({ result: '1/2-1/2', reason: 'Draw agreed' }); render(); }
  else { setStatus('Tavik declines the draw'); announce('Tavik declines the draw'); }
});

$('resign').addEventListener('click', async () => {
  if (!playing()) return;
  if (!(await confirm('Resign this game?'))) return;
  finish({ result: app.user === 'white' ? '0-1' : '1-0', reason: `You resigned: ${colourName(other(app.user))} wins` });
  render();
});

$('flip').addEventListener('click', flip);
$('nav-first').addEventListener('click', () => goTo(0));
$('nav-prev').addEventListener('click', () => goTo(app.cursor - 1));
$('nav-next').addEventListener('click', () => goTo(app.cursor + 1));
$('nav-last').addEventListener('click', () => goTo(app.game.plies.length));
$('analyse').addEventListener('click', toggleAnalysis);
$('multipv').addEventListener('change', () => { if (app.analysing && !app.busy) afterChange(); });
$('fen-form').addEventListener('submit', setUp);
$('fen').addEventListener('input', () => { app.fenDirty = true; });
$('first-you').addEventListener('click', () => chooseFirst(true));
$('first-tavik').addEventListener('click', () => chooseFirst(false));

// ← → Home End step through the moves, f flips; not while typing, and not
// when the board itself used the key (its own arrow keys).
document.addEventListener('keydown', (event) => {
  if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
  if (event.target.closest('input, select, textarea, dialog, [role="tab"], #board-size')) return;
  if (event.key === 'Escape' && app.premove) { app.premove = null; view.showPremove(null); return; }
  const keys = {
    ArrowLeft: () => goTo(app.cursor - 1),
    ArrowRight: () => goTo(app.cursor + 1),
    Home: () => goTo(0),
    End: () => goTo(app.game.plies.length),
    f: flip,
  };
  if (keys[event.key]) { event.preventDefault(); keys[event.key](); }
});

// A dead worker: the clocks stop, the person is told, and once the fresh
// worker is ready the game (or the analysis) goes on from where it stood.
engine.onDeath = async (message) => {
  const generation = ++app.generation;
  const running = clocks.running;
  clocks.stop();
  app.engineLost = message;
  setStatus(`Tavik stopped working (${message}). The clocks are stopped; Tavik is starting again…`, true);
  await engine.ready;
  if (generation !== app.generation) return;
  app.engineLost = null;
  if (playing() && running) clocks.start(running);
  afterChange();
};

fillLevels();
// The steps come from the engine's own range once it has told it; a game
// not yet begun takes the default level of those steps.
engine.ready.then(() => {
  app.levels = levels(engine.options.UCI_Elo);
  fillLevels();
  if (app.game.plies.length === 0 && !app.levelChosen) app.level = Number($('level').value);
});
$('level').addEventListener('change', () => { app.levelChosen = true; });
studio = new Studio({
  app, engine, view, rules, goTo, loadGame, gameTags, setStatus, showPanel: (name) => showPanel(name), save: () => save(),
  resume: () => afterChange(),
  // A reviewed position's evaluation in the bar, when no analysis runs.
  showEval: (ev) => (ev.mate === 0 ? evalBar.showResult(ev.winner === 'white' ? '1-0' : '0-1') : evalBar.show(ev)),
});
learn = new Learn({ app, engine, view, rules, studio, goTo, addPanel, showPanel: (name) => showPanel(name), fullElo, reviewGo: REVIEW_GO });
studio.ctx.learn = learn;
window.tavik = { app, engine, view, board: view.board, clocks, rules, studio, sound, settings, playOnFromHere, startFromHere, addPanel, showPanel, save, learn };
initTabs();
initSettings();

// The saved game comes back (also when the address still carries its own
// link); another link opens in analysis; else (a first visit, or a saved
// game that could not be read) the dialog asks first.
(async () => {
  const saved = loadCurrent(localStorage, app.levels.length);
  const usable = saved && !saved.reason;
  if (usable && (!location.hash || location.hash === studio.hashOf(saved.game, saved.cursor))) {
    studio.openedHash = '';
    await restore(saved);
    studio.restoreLink();
    return;
  }
  if (saved && saved.reason) {
    $('link-error').textContent = `The saved game could not be restored: ${saved.reason}. A new game starts.`;
    $('link-error').hidden = false;
  }
  app.waiting = true;
  await newGame(app.game.start, false, 'white');
  if (location.hash) { app.waiting = false; await studio.restoreLink(); return; }
  studio.restoreLink();
  openGameDialog(false);
})();

// ---- settings ----

function initSettings() {
  const sizeKeyStep = 20;
  $('auto-queen').checked = settings.autoQueen;
  $('premoves').checked = settings.premoves;
  $('board-theme').value = settings.boardTheme;
  $('piece-set').value = settings.pieceSet;
  const showSound = () => {
    $('sound').setAttribute('aria-pressed', String(!sound.muted));
    $('sound').lastChild.textContent = sound.muted ? ' Sound off' : ' Sound';
  };
  showSound();
  $('sound').addEventListener('click', () => { sound.muted = settings.muted = !sound.muted; saveSettings(); showSound(); });
  $('auto-queen').addEventListener('change', (e) => { settings.autoQueen = e.target.checked; saveSettings(); });
  $('premoves').addEventListener('change', (e) => {
    settings.premoves = e.target.checked;
    if (!settings.premoves) { app.premove = null; view.showPremove(null); }
    saveSettings();
  });
  $('board-theme').addEventListener('change', (e) => { settings.boardTheme = e.target.value; view.setTheme(settings.boardTheme); saveSettings(); });
  $('piece-set').addEventListener('change', (e) => { settings.pieceSet = e.target.value; saveSettings(); });
  // The board's size: as large as the screen allows, or the size dragged
  // (or set with the arrow keys) on the corner handle, kept.
  const apply = () => {
    if (settings.boardSize) document.documentElement.style.setProperty('--board-chosen', `${settings.boardSize}px`);
    else document.documentElement.style.removeProperty('--board-chosen');
  };
  apply();
  const handle = $('board-size');
  handle.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    handle.setPointerCapture(event.pointerId);
    const box = $('board').getBoundingClientRect();
    const move = (e) => {
      settings.boardSize = Math.max(240, Math.round(Math.max(e.clientX - box.left, e.clientY - box.top)));
      apply();
    };
    const up = () => { handle.removeEventListener('pointermove', move); saveSettings(); };
    handle.addEventListener('pointermove', move);
    handle.addEventListener('pointerup', up, { once: true });
  });
  handle.addEventListener('keydown', (event) => {
    const step = { ArrowUp: sizeKeyStep, ArrowRight: sizeKeyStep, ArrowDown: -sizeKeyStep, ArrowLeft: -sizeKeyStep }[event.key];
    if (!step) return;
    event.preventDefault();
    event.stopPropagation();
    settings.boardSize = Math.max(240, Math.round($('board').getBoundingClientRect().width) + step);
    apply();
    saveSettings();
  });
}
