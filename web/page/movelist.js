// The moves of a game in SAN, numbered, the shown position's move marked;
// a click on a move asks for the position after it.
import { moveNumber } from './game.js';

export class MoveList {
  // onSelect(n): the person asked for the position after the first n plies.
  constructor(element, onSelect) {
    this.element = element;
    element.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-ply]');
      if (button) onSelect(Number(button.dataset.ply));
    });
  }

  // current: the number of plies of the position on the board.
  render(game, current, result = null) {
    const list = this.element;
    list.textContent = '';
    game.plies.forEach((ply, i) => {
      const { number, white } = moveNumber(game, i);
      if (white || i === 0) {
        const num = document.createElement('span');
        num.className = 'move-number';
        num.textContent = white ? `${number}.` : `${number}…`;
        list.append(num);
      }
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'move';
      button.dataset.ply = String(i + 1);
      button.textContent = ply.san;
      if (i + 1 === current) button.setAttribute('aria-current', 'step');
      list.append(button);
    });
    if (result) {
      const end = document.createElement('span');
      end.className = 'result';
      end.textContent = result;
      list.append(end);
    }
    if (game.plies.length === 0) list.textContent = 'No moves yet.';
    // Keep the marked move in view inside the list, without scrolling the page
    // (the list is positioned, so its moves' offsets are within it).
    // At the start position that is the top of the list.
    const mark = current === 0 ? list.firstElementChild : list.querySelector('[aria-current]') || list.lastElementChild;
    if (mark && mark.offsetParent === list) {
      if (mark.offsetTop < list.scrollTop || mark.offsetTop + mark.offsetHeight > list.scrollTop + list.clientHeight) {
        list.scrollTop = mark.offsetTop - list.clientHeight / 2;
      }
      if (mark.offsetLeft + mark.offsetWidth > list.scrollLeft + list.clientWidth || mark.offsetLeft < list.scrollLeft) {
        list.scrollLeft = mark.offsetLeft - list.clientWidth / 2;
      }
    }
  }
}
