// The evaluation over a game as an SVG graph: White's expected score up,
// Black's down, so a mate is simply the top or the bottom edge; the shown
// move marked; a click or a tap jumps to the move under it.
import { expectedScore } from './review.js';

const SVG = 'http://www.w3.org/2000/svg';

// The graph's points for evaluations per ply (null where not analysed yet),
// in a box of width x height: x by ply, y from White's expected score.
export function graphPoints(evals, width, height) {
  const step = evals.length > 1 ? width / (evals.length - 1) : 0;
  const points = [];
  evals.forEach((ev, i) => {
    if (ev) points.push([i * step, height * (1 - expectedScore(ev))]);
  });
  return points;
}

// The ply nearest to x in a graph of n plies over width.
export function plyAt(x, n, width) {
  if (n < 2) return 0;
  return Math.max(0, Math.min(n - 1, Math.round((x / width) * (n - 1))));
}

function el(name, attrs) {
  const node = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs)) node.setAttribute(k, v);
  return node;
}

// Draws into container (replacing what was there). marks[i - 1] is the class
// of the move to ply i and labels[i - 1] its tooltip; onJump(ply) on a click.
export function drawEvalGraph(container, { evals, marks = [], labels = [], current = 0, onJump = () => {} }) {
  const width = 600, height = 120;
  const svg = el('svg', { viewBox: `0 0 ${width} ${height}`, class: 'evalgraph', role: 'img', preserveAspectRatio: 'none' });
  const analysed = evals.filter(Boolean).length;
  svg.setAttribute('aria-label', `Evaluation graph over ${evals.length - 1} moves (${analysed} of ${evals.length} positions analysed)`);
  const points = graphPoints(evals, width, height);
  if (points.length) {
    const line = points.map(([x, y]) => `${x.toFixed(1)},${y.toFixed(1)}`).join(' L');
    const first = points[0][0].toFixed(1), last = points[points.length - 1][0].toFixed(1);
    svg.append(el('path', { class: 'evalgraph-white', d: `M${first},${height} L${line} L${last},${height} Z` }));
    svg.append(el('path', { class: 'evalgraph-line', d: `M${line}`, fill: 'none' }));
  }
  svg.append(el('line', { class: 'evalgraph-mid', x1: 0, x2: width, y1: height / 2, y2: height / 2 }));
  const step = evals.length > 1 ? width / (evals.length - 1) : 0;
  marks.forEach((mark, i) => {
    if (!mark || !evals[i + 1]) return;
    // A dot at the edge (a mate) stays whole inside the box.
    const y = Math.max(5, Math.min(height - 5, height * (1 - expectedScore(evals[i + 1]))));
    const dot = el('circle', { class: `evalgraph-mark evalgraph-${mark}`, cx: (i + 1) * step, cy: y, r: 4 });
    if (labels[i]) dot.append(Object.assign(el('title', {}), { textContent: labels[i] }));
    svg.append(dot);
  });
  svg.append(el('line', { class: 'evalgraph-current', x1: current * step, x2: current * step, y1: 0, y2: height }));
  svg.addEventListener('click', (event) => {
    const box = svg.getBoundingClientRect();
    onJump(plyAt(((event.clientX - box.left) / box.width) * width, evals.length, width));
  });
  container.replaceChildren(svg);
  return svg;
}
