// The analysis lines: each engine line as its score from White's side, its
// depth and its moves in SAN, numbered from the analysed position.
import { sanLine } from './game.js';
import { scoreText, whiteScore } from './evalbar.js';

// The SAN of a line with move numbers: "12. Nf3 Nc6 13. d4" or "12… Nc6 13. d4".
export function numberedLine(pos, texts) {
  const whiteFirst = pos.turn === 'white';
  return sanLine(pos, texts).map((san, i) => {
    const number = pos.fullmoves + Math.floor((i + (whiteFirst ? 0 : 1)) / 2);
    const white = (i % 2 === 0) === whiteFirst;
    if (white) return `${number}. ${san}`;
    return i === 0 ? `${number}… ${san}` : san;
  }).join(' ');
}

// Draws the lines (parsed "info" lines, by MultiPV index) of position pos.
export function renderLines(element, pos, infos) {
  element.textContent = '';
  for (const info of infos) {
    if (!info) continue;
    const line = document.createElement('div');
    const score = document.createElement('span');
    score.className = 'score';
    score.textContent = scoreText(whiteScore(info, pos.turn));
    line.append(score, ` d${info.depth} `, numberedLine(pos, info.pv));
    element.append(line);
  }
}
