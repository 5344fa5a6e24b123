// The page: a board to play Tavik on, from the standard start or a Chess960
// start, take-backs, positions from a FEN, and analysis with an evaluation
// bar and the principal variations. Two engine workers run: the player, which
// searches, and the referee, which tells the legal moves and the position
// after them, so the page needs no move generator of its own.
import { Chessboard, COLOR, INPUT_EVENT_TYPE, BORDER_TYPE } from './vendor/cm-chessboard/src/Chessboard.js';
import { Markers, MARKER_TYPE } from './vendor/cm-chessboard/src/extensions/markers/Markers.js';
import { PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE } from './vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { Player, Referee, parseInfo, positionCommand } from './engine.js';
import { START_FEN, chess960Fen, halfmoveClock, kingAttacked, placement, repetitionKey, sideToMove } from './rules.js';

const $ = (id) => document.getElementById(id);
const player = new Player();
const referee = new Referee();

const board = new Chessboard($('board'), {
  position: START_FEN.split(' ')[0],
  assetsUrl: './vendor/cm-chessboard/assets/',
  style: { borderType: BORDER_TYPE.thin, animationDuration: 150 },
  extensions: [{ class: Markers, props: { autoMarkers: MARKER_TYPE.frame } }, { class: PromotionDialog }],
});

const game = {
  chess960: false,
  startFen: START_FEN,
  moves: [],         // in the engine's notation
  keys: [],          // repetition key of the position after each ply (0 = start)
  fen: START_FEN,    // current position
  legal: [],
  user: 'w',         // the colour the person plays
  over: null,        // text of the result, or null
  generation: 0,     // bumped whenever a pending engine answer becomes stale
  busy: true,        // true while the position is being updated
};
let analysing = false;
let analysisLines = [];
window.tavik = { game, board }; // for the browser tests

function setStatus(text, over = false) {
  $('status').textContent = text;
  $('status').classList.toggle('over', over);
}

const colourName = (c) => (c === 'w' ? 'White' : 'Black');

// Mate, stalemate, threefold repetition, the 50-move rule; null while the game goes on.
function result() {
  const side = sideToMove(game.fen);
  if (game.legal.length === 0) {
    return kingAttacked(placement(game.fen), side)
      ? `Checkmate: ${colourName(side === 'w' ? 'b' : 'w')} wins`
      : 'Stalemate: draw';
  }
  const key = game.keys[game.keys.length - 1];
  if (game.keys.filter((k) => k === key).length >= 3) return 'Draw by threefold repetition';
  if (halfmoveClock(game.fen) >= 100) return 'Draw by the 50-move rule';
  return null;
}

function showMoves() {
  const parts = [];
  const firstBlack = sideToMove(game.startFen) === 'b';
  let number = Number(game.startFen.split(' ')[5] || 1);
  game.moves.forEach((m, i) => {
    const white = (i % 2 === 0) !== firstBlack;
    if (white) parts.push(`${number}. ${m}`);
    else { parts.push(i === 0 ? `${number}… ${m}` : m); number++; }
  });
  $('moves').textContent = parts.join(' ') || 'No moves yet.';
}

// Asks the referee for the position after the game's moves and shows it.
async function refresh() {
  game.busy = true;
  const answer = await referee.describe(game.chess960, game.startFen, game.moves);
  game.fen = answer.fen;
  game.legal = answer.moves;
  game.keys.length = game.moves.length;
  game.keys.push(repetitionKey(answer.fen));
  game.over = result();
  await board.setPosition(answer.fen.split(' ')[0], true);
  // The last move stays marked, so that Tavik's reply is easy to see.
  board.removeMarkers(MARKER_TYPE.square);
  const last = game.moves[game.moves.length - 1];
  if (last) {
    board.addMarker(MARKER_TYPE.square, last.slice(0, 2));
    board.addMarker(MARKER_TYPE.square, last.slice(2, 4));
  }
  $('fen').value = answer.fen;
  showMoves();
  game.busy = false;
  updateTurn();
}

function userToMove() {
  return !game.over && (analysing || sideToMove(game.fen) === game.user);
}

// Whose turn it is, and the engine's move or the analysis when due.
function updateTurn() {
  if (game.over) {
    setStatus(game.over, true);
    if (analysing) player.stop();
    return;
  }
  if (analysing) {
    startAnalysis();
  } else if (sideToMove(game.fen) === game.user) {
    setStatus(`Your move (${colourName(game.user)})`);
  } else {
    engineMove();
  }
}

async function engineMove() {
  const generation = ++game.generation;
  setStatus('Tavik is thinking…');
  const setup = [`setoption name UCI_Chess960 value ${game.chess960}`, positionCommand(game.startFen, game.moves)];
  const move = await player.search(setup, `go movetime ${$('movetime').value}`);
  if (generation !== game.generation || analysing) return;
  game.moves.push(move);
  refresh();
}

// The engine's move for a person's move from..to, or null when it is not
// legal. In Chess960 the king castles by moving onto its rook; moving it to
// the castled square (g- or c-file) is read as castling too.
function matchMove(from, to) {
  const plain = game.legal.filter((m) => m.slice(0, 4) === from + to);
  if (plain.length) return plain;
  const piece = placement(game.fen)[from];
  if (game.chess960 && piece && piece.toLowerCase() === 'k' && from[1] === to[1] && (to[0] === 'g' || to[0] === 'c')) {
    const own = placement(game.fen);
    const rook = piece === 'K' ? 'R' : 'r';
    return game.legal.filter((m) => m.startsWith(from) && own[m.slice(2, 4)] === rook &&
      (to[0] === 'g' ? m[2] > from[0] : m[2] < from[0]));
  }
  return [];
}

function playUserMove(move) {
  game.generation++;
  game.moves.push(move);
  $('fen-error').textContent = '';
  refresh();
}

board.enableMoveInput((event) => {
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted:
      return !game.busy && userToMove() && game.legal.some((m) => m.startsWith(event.squareFrom));
    case INPUT_EVENT_TYPE.validateMoveInput: {
      if (game.busy || !userToMove()) return false;
      const candidates = matchMove(event.squareFrom, event.squareTo);
      if (candidates.length === 0) {
        setStatus(`${event.squareFrom}${event.squareTo} is not a legal move`);
        setTimeout(() => { if (!game.busy && !game.over && $('status').textContent.endsWith('legal move')) updateTurn(); }, 1500);
        return false;
      }
      if (candidates.length > 1) {
        // A promotion: the person picks the piece.
        game.busy = true;
        board.showPromotionDialog(event.squareTo, sideToMove(game.fen) === 'w' ? COLOR.white : COLOR.black, (choice) => {
          game.busy = false;
          if (choice.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) playUserMove(event.squareFrom + event.squareTo + choice.piece[1]);
          else board.setPosition(game.fen.split(' ')[0]);
        });
        return true;
      }
      playUserMove(candidates[0]);
      return true;
    }
    default:
      return true;
  }
});

async function newGame(startFen, chess960, user) {
  game.busy = true;
  game.generation++;
  await player.stop();
  game.startFen = startFen;
  game.chess960 = chess960;
  game.user = user;
  game.moves = [];
  game.keys = [];
  $('colour').value = user;
  await board.setOrientation(user === 'w' ? COLOR.white : COLOR.black);
  await refresh();
}

$('new-game').addEventListener('click', () => {
  const chess960 = $('variant').value === 'chess960';
  const start = chess960 ? chess960Fen(Math.floor(Math.random() * 960)) : START_FEN;
  $('fen-error').textContent = '';
  newGame(start, chess960, $('colour').value);
});

$('takeback').addEventListener('click', async () => {
  if (game.busy || game.moves.length === 0) return;
  game.busy = true;
  game.generation++;
  await player.stop();
  // Back to the person's last turn: their move, and Tavik's reply if it came.
  game.moves.pop();
  if (!analysing && game.moves.length > 0 && sideToMove(game.fen) === game.user) game.moves.pop();
  await refresh();
});

// A FEN with only its first four fields gets the two counters.
function completeFen(text) {
  const fields = text.trim().split(/\s+/);
  if (fields.length === 4) fields.push('0', '1');
  return fields.join(' ');
}

$('set-fen').addEventListener('click', async () => {
  if (game.busy) return;
  const fen = completeFen($('fen').value);
  const fields = fen.split(' ');
  if (fields.length < 6) {
    $('fen-error').textContent = 'A FEN has six fields: placement, side, castling, en passant, halfmove clock, move number.';
    return;
  }
  const chess960 = /[A-Ha-h]/.test(fields[2]);
  game.busy = true;
  const check = await referee.describe(chess960, fen, []);
  game.busy = false;
  if (check.errors.length) {
    $('fen-error').textContent = `Tavik refused it: ${check.errors.join('; ')}`;
    $('fen').value = game.fen;
    return;
  }
  $('fen-error').textContent = '';
  await newGame(fen, chess960, sideToMove(check.fen));
});

// Evaluation from White's side: the bar's dark part is Black's share.
function showEvaluation(info) {
  const sign = sideToMove(game.fen) === 'w' ? 1 : -1;
  let share, text;
  if (info.mate !== undefined) {
    const mate = info.mate * sign;
    share = mate > 0 ? 1 : 0;
    text = `M${Math.abs(info.mate)}`;
  } else {
    const cp = info.cp * sign;
    share = 1 / (1 + Math.exp(-cp / 250));
    text = (cp > 0 ? '+' : '') + (cp / 100).toFixed(1);
  }
  $('evalbar-black').style.height = `${((1 - share) * 100).toFixed(1)}%`;
  $('evalbar').dataset.score = text;
  $('evalbar-text').textContent = text;
}

function scoreText(info) {
  const sign = sideToMove(game.fen) === 'w' ? 1 : -1;
  if (info.mate !== undefined) return `${info.mate * sign > 0 ? '' : '-'}M${Math.abs(info.mate)}`;
  const cp = info.cp * sign;
  return (cp > 0 ? '+' : '') + (cp / 100).toFixed(2);
}

function showLines() {
  const pv = $('pv');
  pv.textContent = '';
  for (const info of analysisLines) {
    if (!info) continue;
    const line = document.createElement('div');
    const score = document.createElement('span');
    score.className = 'score';
    score.textContent = scoreText(info);
    line.append(score, `d${info.depth}  ${info.pv.join(' ')}`);
    pv.append(line);
  }
}

function startAnalysis() {
  const generation = ++game.generation;
  analysisLines = [];
  showLines();
  setStatus(`Analysing (${colourName(sideToMove(game.fen))} to move): move for either side`);
  const setup = [
    `setoption name UCI_Chess960 value ${game.chess960}`,
    `setoption name MultiPV value ${$('multipv').value}`,
    positionCommand(game.startFen, game.moves),
  ];
  player.search(setup, 'go infinite', (text) => {
    if (generation !== game.generation || !text.includes(' score ')) return;
    const info = parseInfo(text);
    if (info.bound || info.pv.length === 0) return;
    analysisLines[info.multipv - 1] = info;
    if (info.multipv === 1) showEvaluation(info);
    showLines();
  });
}

$('analyse').addEventListener('click', async () => {
  analysing = !analysing;
  $('analyse').setAttribute('aria-pressed', String(analysing));
  $('analyse').textContent = analysing ? 'Stop analysis' : 'Analyse';
  game.generation++;
  await player.stop();
  if (!analysing) {
    analysisLines = [];
    showLines();
  }
  if (!game.busy) updateTurn();
});

$('multipv').addEventListener('change', () => {
  if (analysing && !game.busy && !game.over) startAnalysis();
});

newGame(START_FEN, false, 'w');
