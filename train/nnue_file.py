"""The network file of the engine (src/eval/tavik.nnue) and its integer
evaluation, in plain Python so that the checks run without torch or numpy.

File, little-endian: "TAVIKNN1", uint32 N, uint32 FNV-1a of every byte from
offset 16 on, then int16 ft_weights[768][N], int16 ft_bias[N], int16
out_weights[2N] (side to move's half first), int32 out_bias.
"""

import struct
import sys
from array import array

MAGIC = b"TAVIKNN1"
FEATURES = 768
QA, QB, SCALE = 255, 64, 400
HEADER_SIZE = 16

PIECE_TYPES = "pnbrqk"  # PAWN = 1 ... KING = 6


def file_size(n):
    return HEADER_SIZE + 2 * FEATURES * n + 2 * n + 4 * n + 4


def fnv1a(data):
    h = 2166136261
    for byte in data:
        h = ((h ^ byte) * 16777619) & 0xFFFFFFFF
    return h


def _little_endian(a):
    if sys.byteorder != "little":
        a.byteswap()
    return a


def pack(n, ft_weights, ft_bias, out_weights, out_bias):
    """The bytes of a network from its integers: ft_weights flat, feature-major
    (the N weights of feature 0 first)."""
    if len(ft_weights) != FEATURES * n or len(ft_bias) != n or len(out_weights) != 2 * n:
        raise ValueError("layer sizes do not match N = %d" % n)
    for name, values, limit in (("ft_weights", ft_weights, 32767), ("ft_bias", ft_bias, 32767),
                                ("out_weights", out_weights, 127)):
        low, high = min(values), max(values)
        if low < -limit - (limit == 32767) or high > limit:
            raise ValueError("%s outside +-%d: %d .. %d" % (name, limit, low, high))
    if not -2**31 <= out_bias < 2**31:
        raise ValueError("out_bias outside int32")
    body = (_little_endian(array("h", ft_weights)).tobytes() + _little_endian(array("h", ft_bias)).tobytes()
            + _little_endian(array("h", out_weights)).tobytes() + struct.pack("<i", out_bias))
    return MAGIC + struct.pack("<II", n, fnv1a(body)) + body


def unpack(data):
    """The network of a file's bytes: a dict of n and the four layers; a
    ValueError names what is wrong with a damaged file."""
    if len(data) < HEADER_SIZE or data[:8] != MAGIC:
        raise ValueError("not a network file (magic)")
    n, checksum = struct.unpack_from("<II", data, 8)
    if n == 0 or len(data) != file_size(n):
        raise ValueError("size %d does not match N = %d" % (len(data), n))
    if fnv1a(data[HEADER_SIZE:]) != checksum:
        raise ValueError("checksum does not match the contents")
    offset = HEADER_SIZE

    def take(code, count):
        nonlocal offset
        a = array(code)
        a.frombytes(data[offset:offset + a.itemsize * count])
        offset += a.itemsize * count
        return _little_endian(a)

    ft_weights = take("h", FEATURES * n)
    ft_bias = take("h", n)
    out_weights = take("h", 2 * n)
    (out_bias,) = struct.unpack_from("<i", data, offset)
    return {"n": n, "ft_weights": ft_weights, "ft_bias": ft_bias, "out_weights": out_weights,
            "out_bias": out_bias}


def write(path, n, ft_weights, ft_bias, out_weights, out_bias):
    with open(path, "wb") as f:
        f.write(pack(n, ft_weights, ft_bias, out_weights, out_bias))


def read(path):
    with open(path, "rb") as f:
        return unpack(f.read())


def fen_features(fen):
    """The side to move (0 White, 1 Black) and the active features of each
    perspective, [white's, black's], of a FEN's board."""
    fields = fen.split()
    white, black = [], []
    rank, file = 7, 0
    for ch in fields[0]:
        if ch == "/":
            rank, file = rank - 1, 0
        elif ch.isdigit():
            file += int(ch)
        else:
            colour = 0 if ch.isupper() else 1
            piece = PIECE_TYPES.index(ch.lower())  # type - 1
            s = rank * 8 + file
            white.append(((colour * 6) + piece) * 64 + s)
            black.append((((1 - colour) * 6) + piece) * 64 + (s ^ 56))
            file += 1
    return (0 if fields[1] == "w" else 1), [white, black]


def _wrap32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x >= 1 << 31 else x


def _wrap16(x):
    x &= 0xFFFF
    return x - (1 << 16) if x >= 1 << 15 else x


def _cdiv(a, b):
    """C++ integer division: truncation toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def evaluate(net, fen):
    """The engine's integer evaluation of a FEN: centipawns, side to move's view."""
    n, ft, out = net["n"], net["ft_weights"], net["out_weights"]
    stm, features = fen_features(fen)
    accumulators = []
    for p in (stm, 1 - stm):
        acc = list(net["ft_bias"])
        for f in features[p]:
            row = f * n
            for i in range(n):
                acc[i] = _wrap16(acc[i] + ft[row + i])
        accumulators.append(acc)
    total = 0
    for half, acc in enumerate(accumulators):
        for i in range(n):
            v = min(max(acc[i], 0), QA)
            total = _wrap32(total + v * v * out[half * n + i])
    return _cdiv(_wrap32((_cdiv(total, QA) + net["out_bias"]) * SCALE), QA * QB)


def evaluate_float(net, fen):
    """The same network's value in floating point (weights divided by their
    scales, nothing rounded on the way): centipawns, side to move's view."""
    n, ft, out = net["n"], net["ft_weights"], net["out_weights"]
    stm, features = fen_features(fen)
    value = net["out_bias"] / (QA * QB)
    for half, p in enumerate((stm, 1 - stm)):
        acc = list(net["ft_bias"])
        for f in features[p]:
            row = f * n
            for i in range(n):
                acc[i] += ft[row + i]
        for i in range(n):
            v = min(max(acc[i] / QA, 0.0), 1.0)
            value += v * v * out[half * n + i] / QB
    return value * SCALE
