// The little chess knowledge the page needs beside the engine's own: the
// squares of a FEN, whether the side to move is in check (mate or stalemate
// when it has no move), and Chess960 start positions. Legal moves and the
// position after each move come from the engine itself.

const FILES = 'abcdefgh';

// Square name -> piece letter (FEN letters) of a FEN's placement field.
export function placement(fen) {
  const board = {};
  const rows = fen.split(' ')[0].split('/');
  for (let r = 0; r < 8 && r < rows.length; r++) {
    let file = 0;
    for (const ch of rows[r]) {
      if (ch >= '1' && ch <= '8') file += Number(ch);
      else { board[FILES[file] + (8 - r)] = ch; file++; }
    }
  }
  return board;
}

export function sideToMove(fen) {
  return fen.split(' ')[1] === 'b' ? 'b' : 'w';
}

function square(f, r) {
  return f >= 0 && f < 8 && r >= 0 && r < 8 ? FILES[f] + (r + 1) : null;
}

// Whether the king of colour side ('w' or 'b') stands attacked.
export function kingAttacked(board, side) {
  const own = (p) => (side === 'w' ? p === p.toUpperCase() : p === p.toLowerCase());
  const king = Object.keys(board).find((s) => board[s] === (side === 'w' ? 'K' : 'k'));
  if (!king) return false;
  const kf = FILES.indexOf(king[0]), kr = Number(king[1]) - 1;
  const enemy = (s, types) => {
    const p = s && board[s];
    return p && !own(p) && types.includes(p.toLowerCase());
  };
  // Pawns attack diagonally forwards, so a white king fears black pawns above it.
  const dir = side === 'w' ? 1 : -1;
  if (enemy(square(kf - 1, kr + dir), 'p') || enemy(square(kf + 1, kr + dir), 'p')) return true;
  for (const [df, dr] of [[1, 2], [2, 1], [2, -1], [1, -2], [-1, -2], [-2, -1], [-2, 1], [-1, 2]])
    if (enemy(square(kf + df, kr + dr), 'n')) return true;
  for (let df = -1; df <= 1; df++)
    for (let dr = -1; dr <= 1; dr++)
      if ((df || dr) && enemy(square(kf + df, kr + dr), 'k')) return true;
  const rays = [[[1, 0], [-1, 0], [0, 1], [0, -1]], [[1, 1], [1, -1], [-1, 1], [-1, -1]]];
  const sliders = ['rq', 'bq'];
  for (let i = 0; i < 2; i++) {
    for (const [df, dr] of rays[i]) {
      for (let f = kf + df, r = kr + dr; square(f, r); f += df, r += dr) {
        const p = board[square(f, r)];
        if (!p) continue;
        if (!own(p) && sliders[i].includes(p.toLowerCase())) return true;
        break;
      }
    }
  }
  return false;
}

// FEN of Chess960 start position n (0..959) in the standard numbering:
// bishops on light and dark squares, the queen, then the knights, and the
// king between the rooks on the three squares left. Castling rights name
// the rooks' files, king side first.
export function chess960Fen(n) {
  const rank = new Array(8).fill(null);
  const free = () => rank.map((p, i) => (p ? -1 : i)).filter((i) => i >= 0);
  rank[2 * (n % 4) + 1] = 'b'; n = Math.floor(n / 4);
  rank[2 * (n % 4)] = 'b'; n = Math.floor(n / 4);
  rank[free()[n % 6]] = 'q'; n = Math.floor(n / 6);
  const knights = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]][n];
  const f = free();
  rank[f[knights[0]]] = 'n';
  rank[f[knights[1]]] = 'n';
  const [r1, k, r2] = free();
  rank[r1] = 'r'; rank[k] = 'k'; rank[r2] = 'r';
  const black = rank.join('');
  const castling = FILES[r2].toUpperCase() + FILES[r1].toUpperCase() + FILES[r2] + FILES[r1];
  return `${black}/pppppppp/8/8/8/8/PPPPPPPP/${black.toUpperCase()} w ${castling} - 0 1`;
}

export const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

// The part of a FEN that decides a repetition: pieces, side, castling, en passant.
export function repetitionKey(fen) {
  return fen.split(' ').slice(0, 4).join(' ');
}

export function halfmoveClock(fen) {
  return Number(fen.split(' ')[4] || 0);
}
