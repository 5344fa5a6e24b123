// The evaluation bar: White's share of a score, from White's side, with the
// score written at the end of the side that stands better, in a colour
// readable on that side's part of the bar.

// Score text from White's view: +0.35, −1.20, +M3, −M3 (a true minus sign).
export function scoreText(score, digits = 2) {
  if (score.mate !== undefined) return `${score.mate > 0 ? '+' : '\u2212'}M${Math.abs(score.mate)}`;
  const pawns = (Math.abs(score.cp) / 100).toFixed(digits);
  return score.cp > 0 ? `+${pawns}` : score.cp < 0 ? `\u2212${pawns}` : pawns;
}

// A score from the engine (from the side to move) seen from White.
export function whiteScore(info, turn) {
  const sign = turn === 'white' ? 1 : -1;
  return info.mate !== undefined ? { mate: info.mate * sign } : { cp: info.cp * sign };
}

export class EvalBar {
  constructor(element) {
    this.element = element;
    this.black = element.querySelector('.evalbar-black');
    this.text = element.querySelector('.evalbar-text');
    this.reset();
  }

  // No evaluation: an even bar without a figure.
  reset() {
    this.black.style.height = '50%';
    this.text.textContent = '';
    this.element.dataset.score = '';
    this.element.setAttribute('aria-label', 'Evaluation: none yet');
  }

  // White at the bottom unless the board shows Black there.
  setOrientation(colour) {
    this.element.classList.toggle('flipped', colour === 'black');
  }

  // A finished game: the winner's colour fills the bar, the result is written.
  showResult(result) {
    const white = result === '1-0' ? 1 : result === '0-1' ? 0 : 0.5;
    this.black.style.height = `${(1 - white) * 100}%`;
    const text = result === '1/2-1/2' ? '½-½' : result;
    this.text.textContent = text;
    this.element.dataset.score = text;
    this.element.setAttribute('aria-label', `Result ${text}`);
    this.element.classList.toggle('black-leads', white === 0);
  }

  show(score) {
    const share = score.mate !== undefined ? (score.mate > 0 ? 1 : 0) : 1 / (1 + Math.exp(-score.cp / 250));
    const text = scoreText(score, 1);
    this.black.style.height = `${((1 - share) * 100).toFixed(1)}%`;
    this.text.textContent = text;
    this.element.dataset.score = text;
    this.element.setAttribute('aria-label', `Evaluation ${text} from White's side`);
    // The figure sits on the side that leads (White's end when even).
    const whiteLeads = score.mate !== undefined ? score.mate > 0 : score.cp >= 0;
    this.element.classList.toggle('black-leads', !whiteLeads);
  }
}
