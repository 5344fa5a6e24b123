// The board on screen (cm-chessboard): the position, the last move and a
// king in check marked, dots on the squares a picked-up piece may go to,
// the promotion dialog, flipping, and moves by mouse, touch or keyboard
// (the accessibility extension: Tab to the board, arrows, Enter).
import { Chessboard, COLOR, INPUT_EVENT_TYPE, BORDER_TYPE } from './vendor/cm-chessboard/src/Chessboard.js';
import { Markers, MARKER_TYPE } from './vendor/cm-chessboard/src/extensions/markers/Markers.js';
import { PromotionDialog, PROMOTION_DIALOG_RESULT_TYPE } from './vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { Accessibility } from './vendor/cm-chessboard/src/extensions/accessibility/Accessibility.js';
import { Arrows } from './vendor/cm-chessboard/src/extensions/arrows/Arrows.js';

const ROLE_OF = { q: 'queen', r: 'rook', b: 'bishop', n: 'knight' };

export class BoardView {
  // input: { canStart(square), targets(square) -> squares, move(from, to) -> boolean }
  constructor(element, input) {
    this.board = new Chessboard(element, {
      position: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR',
      assetsUrl: './vendor/cm-chessboard/assets/',
      style: { borderType: BORDER_TYPE.none, showCoordinates: true, animationDuration: 150 },
      extensions: [
        { class: Markers, props: { autoMarkers: MARKER_TYPE.frame } },
        { class: PromotionDialog },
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
