// The analysis lines: each engine line as its score from White's side, its
// depth and its moves in SAN, numbered from the analysed position.
import { sanLine } from './game.js';
import { scoreText, whiteScore } from './evalbar.js';

// Draws the lines (parsed "info" lines, by MultiPV index) of position pos;
// each move is a button (data-line: the line's index, data-upto: how many
// of its moves lead to it) that the page plays the line up to.
export function renderLines(element, pos, infos) {
  element.textContent = '';
  const whiteFirst = pos.turn === 'white';
  infos.forEach((info, index) => {
    if (!info) return;
    const line = document.createElement('div');
    line.className = 'pv-line';
    const score = document.createElement('span');
    score.className = 'score';
    score.textContent = scoreText(whiteScore(info, pos.turn));
    line.append(score, ` d${info.depth}`);
    sanLine(pos, info.pv).forEach((san, i) => {
      const number = pos.fullmoves + Math.floor((i + (whiteFirst ? 0 : 1)) / 2);
      const white = (i % 2 === 0) === whiteFirst;
      line.append(white ? ` ${number}. ` : i === 0 ? ` ${number}… ` : ' ');
      const move = document.createElement('button');
      move.type = 'button';
      move.className = 'pv-move';
      move.textContent = san;
      move.dataset.line = String(index);
      move.dataset.upto = String(i + 1);
      line.append(move);
    });
    element.append(line);
  });
}
