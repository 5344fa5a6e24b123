#!/usr/bin/env python3
"""Writes a random network in the engine's network format (doc/nnue.md):
small weights from a fixed seed, so that the first layer's sums stay far
inside int16 and the same file comes out on every machine. A few neurons
count each side's material (so that a search with it stays a chess search),
the rest are noise over every feature. It stands in for a trained network
in tests and development.

    scripts/make-random-net.py OUT [SEED]
"""
import random
import struct
import sys

N = 256
INPUTS = 768


def fnv1a(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def main():
    out = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 22
    rng = random.Random(seed)
    # Noise: +-8 per column (32 pieces at most: |sum| < 300 + bias), biases
    # inside the clipped range so that most neurons are active, small
    # output weights, the other side's the negation of the side to move's
    # so that a position that looks the same from both sides is level.
    ft = [rng.randint(-8, 8) for _ in range(INPUTS * N)]
    bias = [rng.randint(20, 120) for _ in range(N)]
    out_w = [rng.randint(-12, 12) for _ in range(N)]
    out_w += [-w for w in out_w]
    out_b = 400
    # Material: the side's own pieces at a 32nd of their value (a full set
    # sums to 126), weighed for the side to move and against the other; ten
    # of them make a pawn worth about 90 at the start.
    values = [100, 310, 315, 520, 950, 0]
    for neuron in range(10):
        bias[neuron] = 0
        for t in range(6):
            for s in range(64):
                ft[(t * 64 + s) * N + neuron] = values[t] // 32
                ft[((6 + t) * 64 + s) * N + neuron] = 0
        out_w[neuron] = 127
        out_w[N + neuron] = -127
    body = struct.pack("<%dh" % len(ft), *ft) + struct.pack("<%dh" % N, *bias)
    body += struct.pack("<%dh" % (2 * N), *out_w) + struct.pack("<i", out_b)
    header = b"TAVIKNN1" + struct.pack("<II", N, fnv1a(body))
    with open(out, "wb") as f:
        f.write(header + body)


if __name__ == "__main__":
    main()
