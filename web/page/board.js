// The board on screen (cm-chessboard): the position, the last move and a
// king in check marked, dots on the squares a picked-up piece may go to,
// the promotion dialog, flipping, and moves by mouse, touch or keyboard
// (the accessibility extension: Tab to the board, arrows, Enter).
import { Chessboard, COLOR, PIECE, INPUT_EVENT_TYPE, BORDER_TYPE } from './vendor/cm-chessboard/src/Chessboard.js';
import { Svg } from './vendor/cm-chessboard/src/lib/Svg.js';
import { Markers, MARKER_TYPE } from './vendor/cm-chessboard/src/extensions/markers/Markers.js';
import { PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE } from './vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { Accessibility } from './vendor/cm-chessboard/src/extensions/accessibility/Accessibility.js';
import { Arrows } from './vendor/cm-chessboard/src/extensions/arrows/Arrows.js';

const ROLE_OF = { q: 'queen', r: 'rook', b: 'bishop', n: 'knight' };

// The board's colour themes (the board library's own styles).
export const BOARD_THEMES = { green: 'green', brown: 'default', blue: 'blue' };

// The library's promotion dialog, drawn over the promotion square and the
// three squares towards the board's centre (the library starts it at the
// square's middle, half a square off), and out of the accessibility tree
// while it is closed (the library leaves an empty "dialog" there).
class PlacedPromotionDialog extends PromotionDialog {
  redrawDialog() {
    const group = this.promotionDialogGroup;
    while (group.firstChild) group.removeChild(group.firstChild);
    const shown = this.state.displayState === 'shown';
    for (const [name, value] of [['role', 'dialog'], ['aria-modal', 'true'], ['aria-label', this.t.choosePromotion]]) {
      if (shown) group.setAttribute(name, value); else group.removeAttribute(name);
    }
    if (shown) group.removeAttribute('aria-hidden'); else group.setAttribute('aria-hidden', 'true');
    if (!shown) return;
    const view = this.chessboard.view;
    const { square, color } = this.state.dialogParams;
    const point = view.squareToPoint(square);
    const rank = parseInt(square.charAt(1), 10);
    const white = this.chessboard.getOrientation() === COLOR.white;
    // At the board's top the buttons go down from the square, at its bottom up.
    this.turned = white ? rank < 5 : rank >= 5;
    const top = this.turned ? point.y - 3 * view.squareHeight : point.y;
    Svg.addElement(group, 'rect', { x: point.x, y: top, width: view.squareWidth, height: view.squareHeight * 4, class: 'promotion-dialog' });
    this.pieceOrder.forEach((pieceType, index) => {
      const row = this.turned ? 3 - index : index;
      this.drawPieceButton(PIECE[color + pieceType], { x: point.x, y: top + row * view.squareHeight }, index);
    });
  }
}

export class BoardView {
  // input: { canStart(square), targets(square) -> squares, move(from, to) -> boolean }
  constructor(element, input, theme = 'green') {
    this.board = new Chessboard(element, {
      position: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR',
      assetsUrl: './vendor/cm-chessboard/assets/',
      style: { cssClass: BOARD_THEMES[theme] || 'green', borderType: BORDER_TYPE.none, showCoordinates: true, animationDuration: 150, pieces: { file: 'pieces/standard.svg' } },
      extensions: [
        { class: Markers, props: { autoMarkers: MARKER_TYPE.frame } },
        { class: PlacedPromotionDialog },
        { class: Arrows },
        { class: Accessibility, props: { keyboardMoveInput: true, language: 'en', movePieceForm: false, boardAsTable: true, piecesAsList: false, brailleNotationInAlt: true } },
      ],
    });
    const svg = this.board.view.svg;
    svg.setAttribute('aria-label', 'Chessboard: arrow keys choose a square, Enter picks up and puts down');
    // A click does not give the board the keyboard focus: the arrow keys
    // then keep stepping through the moves. Tab still reaches it.
    svg.addEventListener('mousedown', (event) => event.preventDefault());
    this.board.enableMoveInput((event) => {
      switch (event.type) {
        case INPUT_EVENT_TYPE.moveInputStarted: {
          if (!input.canStart(event.squareFrom)) return false;
          for (const sq of input.targets(event.squareFrom)) this.board.addMarker(MARKER_TYPE.dot, sq);
          return true;
        }
        case INPUT_EVENT_TYPE.validateMoveInput:
          this.board.removeMarkers(MARKER_TYPE.dot);
          return input.move(event.squareFrom, event.squareTo);
        case INPUT_EVENT_TYPE.moveInputCanceled:
        case INPUT_EVENT_TYPE.moveInputFinished:
          this.board.removeMarkers(MARKER_TYPE.dot);
          return true;
        default:
          return true;
      }
    });
  }

  // Shows a position: FEN placement, the last move's squares, the checked king's square.
  async show(fen, last, check) {
    const done = this.board.setPosition(fen.split(' ')[0], true);
    this.board.removeMarkers(MARKER_TYPE.square);
    this.board.removeMarkers(MARKER_TYPE.circleDanger);
    if (last) {
      this.board.addMarker(MARKER_TYPE.square, last.from);
      this.board.addMarker(MARKER_TYPE.square, last.to);
    }
    if (check) this.board.addMarker(MARKER_TYPE.circleDanger, check);
    await done;
  }

  // One of BOARD_THEMES' names.
  setTheme(theme) {
    const svg = this.board.view.svg;
    const cls = BOARD_THEMES[theme] || 'green';
    this.board.props.style.cssClass = cls;
    for (const c of Object.values(BOARD_THEMES)) svg.classList.remove(c);
    svg.classList.add(cls);
  }

  // Marks a premove's squares (none: null).
  showPremove(premove) {
    this.board.removeMarkers(MARKER_TYPE.framePrimary);
    if (premove) for (const sq of [premove.from, premove.to]) this.board.addMarker(MARKER_TYPE.framePrimary, sq);
  }

  // 'white' or 'black' at the bottom.
  orientation() {
    return this.board.getOrientation() === COLOR.white ? 'white' : 'black';
  }

  // Turns are queued: the board takes one turn at a time.
  setOrientation(colour) {
    this.turning = (this.turning || Promise.resolve()).then(() => {
      if (colour !== this.orientation()) return this.board.setOrientation(colour === 'white' ? COLOR.white : COLOR.black);
      return undefined;
    });
    return this.turning;
  }

  // The piece a promoting pawn becomes, or null when the person closes the dialog.
  choosePromotion(square, colour) {
    return new Promise((resolve) => {
      this.board.showPromotionDialog(square, colour === 'white' ? COLOR.white : COLOR.black, (choice) => {
        resolve(choice.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected ? ROLE_OF[choice.piece[1]] : null);
      });
    });
  }
}
