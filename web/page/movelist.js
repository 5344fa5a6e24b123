// The moves of a game in SAN, numbered, as a tree: the main line, each
// variation in brackets after the move it replaces, the comments and the
// annotation glyphs. The moves of the line on the board carry their ply
// number (data-ply) and the shown one is marked; each move button is
// named in words for screen readers. A click asks for the move's node.

// SAN as it is said: "Nxe5+" is "knight takes e5, check".
const PIECE_WORDS = { N: 'knight', B: 'bishop', R: 'rook', Q: 'queen', K: 'king' };
export function spokenSan(san) {
  const check = san.endsWith('#') ? ', checkmate' : san.endsWith('+') ? ', check' : '';
  if (san.startsWith('O-O-O')) return `castles long${check}`;
  if (san.startsWith('O-O')) return `castles short${check}`;
  const m = san.match(/^([NBRQK])?([a-h]?[1-8]?)(x)?([a-h][1-8])(?:=([NBRQ]))?([+#])?$/);
  if (!m) return san;
  const [, piece, from, takes, to, promotion] = m;
  return [piece ? PIECE_WORDS[piece] : 'pawn', from, takes ? 'takes' : '', to, promotion ? `promotes to ${PIECE_WORDS[promotion]}` : '']
    .filter(Boolean).join(' ') + check;
}

// The annotation glyphs people write for the common NAGs, with their words.
export const NAG_GLYPHS = {
  1: ['!', 'good move'], 2: ['?', 'mistake'], 3: ['!!', 'brilliant move'], 4: ['??', 'blunder'], 5: ['!?', 'interesting move'],
  6: ['?!', 'dubious move'], 7: ['□', 'only move'], 10: ['=', 'equal position'], 13: ['∞', 'unclear position'],
  14: ['⩲', 'White is slightly better'], 15: ['⩱', 'Black is slightly better'], 16: ['±', 'White is better'],
  17: ['∓', 'Black is better'], 18: ['+−', 'White is winning'], 19: ['−+', 'Black is winning'],
};

export class MoveList {
  // onSelect(node): the person asked for the position after that move.
  constructor(element, onSelect) {
    this.element = element;
    this.nodes = new Map();
    element.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-node]');
      if (button) onSelect(this.nodes.get(Number(button.dataset.node)));
    });
  }

  // current: the number of plies of the position on the board.
  render(game, current, result = null) {
    const list = this.element;
    list.textContent = '';
    this.nodes.clear();
    const onLine = new Map(game.plies.map((node, i) => [node, i + 1]));
    const moveButton = (parentEl, node, numbered) => {
      const white = node.before.turn === 'white';
      // After a comment Black's move is numbered again, as PGN writes it.
      if (white || numbered || parentEl.lastElementChild?.classList.contains('comment')) {
        const num = document.createElement('span');
        num.className = 'move-number';
        num.textContent = white ? `${node.before.fullmoves}.` : `${node.before.fullmoves}…`;
        parentEl.append(num);
      }
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'move';
      button.dataset.node = String(node.id);
      this.nodes.set(node.id, node);
      const ply = onLine.get(node);
      if (ply) button.dataset.ply = String(ply);
      const glyphs = (node.nags || []).map((n) => NAG_GLYPHS[n]).filter(Boolean);
      button.textContent = node.san + glyphs.map(([g]) => g).join('');
      const number = `${node.before.fullmoves}${white ? '' : ', Black'}`;
      // The name starts with what is shown (as speech input needs it), then says it.
      button.setAttribute('aria-label', `${button.textContent} (${number}: ${spokenSan(node.san)}${glyphs.map(([, w]) => `, ${w}`).join('')})`);
      if (ply === current) button.setAttribute('aria-current', 'step');
      parentEl.append(button);
      for (const text of node.comments || []) {
        if (!text) continue;
        const c = document.createElement('span');
        c.className = 'comment';
        c.textContent = text;
        parentEl.append(c);
      }
    };
    // A line from a node: its main reply, that reply's alternatives in
    // brackets, then the main line on.
    const line = (parentEl, from, firstNumbered) => {
      let numbered = firstNumbered;
      for (let node = from; node.children.length; node = node.children[0]) {
        const [main, ...others] = node.children;
        moveButton(parentEl, main, numbered);
        numbered = false;
        for (const alt of others) {
          const v = document.createElement('span');
          v.className = 'variation';
          v.setAttribute('role', 'group');
          v.setAttribute('aria-label', 'Variation');
          moveButton(v, alt, true);
          line(v, alt, false);
          parentEl.append(v);
          numbered = true;
        }
      }
    };
    line(list, game.root, true);
    if (result) {
      const end = document.createElement('span');
      end.className = 'result';
      end.textContent = result;
      list.append(end);
    }
    if (game.root.children.length === 0) list.textContent = 'No moves yet.';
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
