#!/usr/bin/python3
"""The trainer's network file: what it writes reads back, damaged files are
refused, the integer evaluation agrees with the float one within rounding and
with the shipped reference values."""

import os
import random
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nnue_file  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHIPPED = os.path.join(ROOT, "src", "eval", "tavik.nnue")
REFERENCE = os.path.join(ROOT, "tests", "data", "nnue_reference.txt")

FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 4 4",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
]


def random_net(n, seed):
    r = random.Random(seed)
    return (n, [r.randint(-60, 60) for _ in range(768 * n)], [r.randint(-40, 120) for _ in range(n)],
            [r.randint(-127, 127) for _ in range(2 * n)], r.randint(-200000, 200000))


def mirror(fen):
    """The colour-flipped mirror: ranks reversed, cases swapped, the other side to move."""
    board, side = fen.split()[:2]
    return "%s %s - - 0 1" % ("/".join(board.split("/")[::-1]).swapcase(), "b" if side == "w" else "w")


class FileFormat(unittest.TestCase):
    def test_fnv1a_known_values(self):
        for data, expected in ((b"", 2166136261), (b"a", 0xE40C292C), (b"foobar", 0xBF9CF968)):
            self.assertEqual(nnue_file.fnv1a(data), expected)

    def test_round_trip_layout(self):
        n, ft, bias, out, out_bias = random_net(8, 1)
        data = nnue_file.pack(n, ft, bias, out, out_bias)
        self.assertEqual(len(data), nnue_file.file_size(8))
        self.assertEqual(nnue_file.file_size(256), 394772)
        self.assertEqual(data[:8], b"TAVIKNN1")
        self.assertEqual(struct.unpack_from("<II", data, 8), (8, nnue_file.fnv1a(data[16:])))
        # Feature-major: the first N int16 after the header are feature 0's column.
        self.assertEqual(list(struct.unpack_from("<8h", data, 16)), ft[:8])
        self.assertEqual(struct.unpack_from("<i", data, len(data) - 4)[0], out_bias)
        net = nnue_file.unpack(data)
        self.assertEqual((list(net["ft_weights"]), list(net["ft_bias"]), list(net["out_weights"]), net["out_bias"]),
                         (ft, bias, out, out_bias))

    def test_damaged_files_refused(self):
        data = nnue_file.pack(*random_net(4, 2))
        flipped = bytearray(data)
        flipped[100] ^= 1
        wrong_n = bytearray(data)
        wrong_n[8] = 5
        cases = {"magic": b"TAVIKNN2" + data[8:], "truncated": data[:-1], "longer": data + b"\0",
                 "checksum": bytes(flipped), "N": bytes(wrong_n), "empty": b""}
        for name, damaged in cases.items():
            with self.subTest(name):
                self.assertRaises(ValueError, nnue_file.unpack, damaged)

    def test_out_of_range_weights_refused(self):
        n, ft, bias, out, out_bias = random_net(4, 3)
        self.assertRaises(ValueError, nnue_file.pack, n, ft, bias, out[:-1] + [128], out_bias)
        self.assertRaises(ValueError, nnue_file.pack, n, ft[:-1], bias, out, out_bias)


class Evaluation(unittest.TestCase):
    def test_integer_within_rounding_of_float(self):
        net = nnue_file.unpack(nnue_file.pack(*random_net(16, 4)))
        for fen in FENS:
            with self.subTest(fen):
                exact, real = nnue_file.evaluate(net, fen), nnue_file.evaluate_float(net, fen)
                # Two truncating divisions: under 1 cp at the end, 400/16320 cp before.
                self.assertLess(abs(exact - real), 1.03)

    def test_colour_flipped_mirror_same_value(self):
        net = nnue_file.unpack(nnue_file.pack(*random_net(16, 5)))
        for fen in FENS:
            with self.subTest(fen):
                self.assertEqual(nnue_file.evaluate(net, fen), nnue_file.evaluate(net, mirror(fen)))

    def test_features_of_start_position(self):
        stm, (white, black) = nnue_file.fen_features(FENS[0])
        self.assertEqual(stm, 0)
        self.assertIn(0 * 64 + 4 + 5 * 64, white)   # White's king on e1, own piece
        self.assertIn(11 * 64 + 60, white)          # Black's king on e8, the other side's
        self.assertIn(5 * 64 + 4, black)            # Black's king seen from Black: own, on "e1"
        self.assertEqual(sorted(white), sorted(black))  # the start position is symmetric

    @unittest.skipUnless(os.path.exists(SHIPPED), "no shipped network")
    def test_shipped_network_matches_its_reference(self):
        net = nnue_file.read(SHIPPED)
        self.assertEqual(net["n"], 256)
        with open(REFERENCE) as f:
            rows = [line.split(" | ") for line in f if not line.startswith("#")]
        self.assertTrue(rows)
        for fen, exact, real in rows:
            with self.subTest(fen):
                self.assertEqual(nnue_file.evaluate(net, fen), int(exact))
                self.assertAlmostEqual(nnue_file.evaluate_float(net, fen), float(real), places=2)


if __name__ == "__main__":
    unittest.main()
