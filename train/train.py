#!/usr/bin/python3
"""Trains the engine's network on its self-play data ("FEN | score | result"
lines of `tavik datagen`, White's view) and writes it in the engine's file
format.

The float model: a = screlu(ft(x_stm)), b = screlu(ft(x_other)), out =
[a, b] . w + bias, eval = out * 400 cp from the side to move's view. The
target blends the search's score and the game's result on the win-chance
scale: lambda * sigmoid(score / K) + (1 - lambda) * result, with K fitted to
the data (the scale on which the engine's centipawns predict results).

    /usr/bin/python3 train/train.py --data DIR_OR_FILES... --out src/eval/tavik.nnue
"""

import argparse
import glob
import math
import multiprocessing
import os
import sys
import time

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nnue_file  # noqa: E402

MAX_PIECES = 32
PAD = nnue_file.FEATURES  # the index of the empty feature, an extra row that stays zero

# Feature offsets by FEN letter, from White's view: own (White) pieces first.
_WHITE_BLOCK = {ch: (i * 64) for i, ch in enumerate("PNBRQK")}
_WHITE_BLOCK.update({ch: ((6 + i) * 64) for i, ch in enumerate("pnbrqk")})


def parse_file(path):
    """A data file's positions as arrays: White-perspective features (PAD
    filled), side to move, score and result (White's view)."""
    feats, stms, scores, results = [], [], [], []
    block = _WHITE_BLOCK
    with open(path) as f:
        for line in f:
            parts = line.split(" | ")
            if len(parts) != 3:
                continue
            fen = parts[0]
            board, side = fen.split(" ", 2)[:2]
            row = []
            s = 56
            for ch in board:
                if ch == "/":
                    s -= 16
                elif ch <= "8":
                    s += ord(ch) - 48
                else:
                    row.append(block[ch] + s)
                    s += 1
            row.extend([PAD] * (MAX_PIECES - len(row)))
            feats.append(row)
            stms.append(side == "b")
            scores.append(int(parts[1]))
            results.append(float(parts[2]))
    return (np.array(feats, dtype=np.int16).reshape(-1, MAX_PIECES), np.array(stms, dtype=np.bool_),
            np.array(scores, dtype=np.int32), np.array(results, dtype=np.float32))


def load_data(paths, cache_dir):
    """Every file's arrays, parsed in parallel and cached as .npz beside the
    text (or in cache_dir) until the text changes."""
    todo, cached = [], {}
    for p in paths:
        cache = os.path.join(cache_dir or os.path.dirname(p), os.path.basename(p) + ".npz")
        if os.path.exists(cache) and os.path.getmtime(cache) >= os.path.getmtime(p):
            z = np.load(cache)
            cached[p] = (z["feats"], z["stm"], z["score"], z["result"])
        else:
            todo.append((p, cache))
    if todo:
        with multiprocessing.Pool(min(4, len(todo))) as pool:
            for (p, cache), arrays in zip(todo, pool.map(parse_file, [p for p, _ in todo])):
                np.savez(cache, feats=arrays[0], stm=arrays[1], score=arrays[2], result=arrays[3])
                cached[p] = arrays
    parts = [cached[p] for p in paths]
    return tuple(np.concatenate([part[i] for part in parts]) for i in range(4))


def fit_k(score, result):
    """K minimising the squared error of sigmoid(score / K) against the
    results (golden-section search on 50..1000)."""
    s = score.astype(np.float64)
    r = result.astype(np.float64)

    def err(k):
        return float(np.mean((1.0 / (1.0 + np.exp(-s / k)) - r) ** 2))

    lo, hi = 50.0, 1000.0
    g = (math.sqrt(5) - 1) / 2
    a, b = hi - g * (hi - lo), lo + g * (hi - lo)
    fa, fb = err(a), err(b)
    for _ in range(40):
        if fa < fb:
            hi, b, fb = b, a, fa
            a = hi - g * (hi - lo)
            fa = err(a)
        else:
            lo, a, fa = a, b, fb
            b = lo + g * (hi - lo)
            fb = err(b)
    return (lo + hi) / 2, err((lo + hi) / 2)


class Net(torch.nn.Module):
    def __init__(self, n):
        super().__init__()
        self.ft = torch.nn.EmbeddingBag(PAD + 1, n, mode="sum", padding_idx=PAD)
        self.ft_bias = torch.nn.Parameter(torch.zeros(n))
        self.out = torch.nn.Linear(2 * n, 1)
        with torch.no_grad():
            self.ft.weight.normal_(0.0, 0.1)
            self.ft.weight[PAD].zero_()

    def forward(self, stm_features, other_features):
        # Both perspectives in one pass of the shared first layer.
        both = (self.ft(torch.cat([stm_features, other_features])) + self.ft_bias).clamp(0.0, 1.0) ** 2
        a, b = both.split(len(stm_features))
        return self.out(torch.cat([a, b], dim=1)).squeeze(1)

    def clip(self):
        """Output weights within what the integer net can hold (v * w in int16)."""
        with torch.no_grad():
            self.out.weight.clamp_(-127.0 / nnue_file.QB, 127.0 / nnue_file.QB)


def flip_table():
    """The feature a White-perspective feature is from Black's view: colours
    swapped, the board mirrored top to bottom."""
    f = torch.arange(PAD + 1)
    flipped = ((f // 64 + 6) % 12) * 64 + ((f % 64) ^ 56)
    flipped[PAD] = PAD
    return flipped


def batch_inputs(feats, stm, flip):
    white = feats.long()
    black = flip[white]
    black_to_move = stm.unsqueeze(1)
    return torch.where(black_to_move, black, white), torch.where(black_to_move, white, black)


def targets(score, result, stm, k, lam):
    sign = torch.where(stm, -1.0, 1.0)
    result_stm = torch.where(stm, 1.0 - result, result)
    return lam * torch.sigmoid(sign * score / k) + (1.0 - lam) * result_stm


def evaluate_loss(model, data, flip, k, lam, batch):
    feats, stm, score, result = data
    total, count = 0.0, 0
    with torch.no_grad():
        for i in range(0, len(score), batch):
            s, o = batch_inputs(feats[i:i + batch], stm[i:i + batch], flip)
            pred = torch.sigmoid(model(s, o) * nnue_file.SCALE / k)
            t = targets(score[i:i + batch], result[i:i + batch], stm[i:i + batch], k, lam)
            total += float(((pred - t) ** 2).sum())
            count += len(t)
    return total / count


def quantise(model):
    """The integer layers of the file: ft and its bias times QA, output
    weights times QB (clipped to +-127), output bias times QA * QB."""
    qa, qb = nnue_file.QA, nnue_file.QB
    ft = torch.round(model.ft.weight.detach()[:PAD] * qa).clamp(-32768, 32767).to(torch.int32)
    ft_bias = torch.round(model.ft_bias.detach() * qa).clamp(-32768, 32767).to(torch.int32)
    out_w = torch.round(model.out.weight.detach()[0] * qb).clamp(-127, 127).to(torch.int32)
    out_b = int(torch.round(model.out.bias.detach()[0] * qa * qb))
    return ft.flatten().tolist(), ft_bias.tolist(), out_w.tolist(), out_b


REFERENCE_FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 6 11",
    "8/pp3p1k/2p2q1p/3r1P2/5R2/7P/P1P1QP2/7K b - - 2 30",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/8/2k5/8/8/8/3K1Q2/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--data", nargs="+", required=True, help="data files, or directories of *.txt")
    ap.add_argument("--out", required=True, help="the network file to write")
    ap.add_argument("--hidden", type=int, default=256)
    ap.add_argument("--epochs", type=int, default=8)
    ap.add_argument("--batch", type=int, default=16384)
    ap.add_argument("--lr", type=float, default=1e-3)
    ap.add_argument("--gamma", type=float, default=0.7, help="learning-rate factor per epoch")
    ap.add_argument("--lam", type=float, default=0.7, help="weight of the score in the target (rest: result)")
    ap.add_argument("--k", type=float, default=0.0, help="the sigmoid's scale in cp (0: fitted to the data)")
    ap.add_argument("--val", type=float, default=0.02, help="share of the positions held out")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--cache", default="", help="directory for the parsed arrays (default: beside the data)")
    ap.add_argument("--minutes", type=float, default=0.0, help="stop after the epoch that passes this time")
    ap.add_argument("--reference", default="", help="write FEN | integer eval | float eval lines here")
    args = ap.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)
    paths = []
    for d in args.data:
        paths.extend(sorted(glob.glob(os.path.join(d, "*.txt"))) if os.path.isdir(d) else [d])
    t0 = time.time()
    feats, stm, score, result = load_data(paths, args.cache)
    print("data: %d positions from %d files, read in %.0f s" % (len(score), len(paths), time.time() - t0))

    k = args.k
    if k <= 0:
        sample = rng.choice(len(score), size=min(len(score), 2_000_000), replace=False)
        k, err = fit_k(score[sample], result[sample])
        print("K = %.1f (squared error of sigmoid(score / K) against the results: %.5f)" % (k, err))

    # The held-out positions are the last ones of the data: whole games that
    # the training never saw, not neighbours of trained positions.
    n_val = max(1, int(len(score) * args.val))
    def tensors(sl):
        return (torch.from_numpy(feats[sl]), torch.from_numpy(stm[sl]), torch.from_numpy(score[sl]).float(),
                torch.from_numpy(result[sl]))
    train = tensors(slice(0, len(score) - n_val))
    val = tensors(slice(len(score) - n_val, len(score)))
    n_train = len(train[2])

    flip = flip_table()
    model = Net(args.hidden)
    opt = torch.optim.Adam(model.parameters(), lr=args.lr)
    sched = torch.optim.lr_scheduler.ExponentialLR(opt, gamma=args.gamma)
    print("epoch 0: validation loss %.6f" % evaluate_loss(model, val, flip, k, args.lam, args.batch))
    t_train = time.time()
    for epoch in range(1, args.epochs + 1):
        t_epoch = time.time()
        perm = torch.from_numpy(rng.permutation(n_train))
        total = 0.0
        for i in range(0, n_train, args.batch):
            idx = perm[i:i + args.batch]
            s, o = batch_inputs(train[0][idx], train[1][idx], flip)
            pred = torch.sigmoid(model(s, o) * nnue_file.SCALE / k)
            t = targets(train[2][idx], train[3][idx], train[1][idx], k, args.lam)
            loss = ((pred - t) ** 2).mean()
            opt.zero_grad(set_to_none=True)
            loss.backward()
            opt.step()
            model.clip()
            total += float(loss) * len(idx)
        sched.step()
        vloss = evaluate_loss(model, val, flip, k, args.lam, args.batch)
        print("epoch %d: train loss %.6f, validation loss %.6f, lr %.2e, %.0f s" %
              (epoch, total / n_train, vloss, opt.param_groups[0]["lr"], time.time() - t_epoch), flush=True)
        if args.minutes and time.time() - t_train > args.minutes * 60:
            print("time limit reached after epoch %d" % epoch)
            break
    print("training took %.0f s" % (time.time() - t_train))

    ft, ft_bias, out_w, out_b = quantise(model)
    nnue_file.write(args.out, args.hidden, ft, ft_bias, out_w, out_b)
    net = nnue_file.read(args.out)
    print("wrote %s (%d bytes)" % (args.out, nnue_file.file_size(args.hidden)))
    lines = []
    for fen in REFERENCE_FENS:
        with torch.no_grad():
            stm_, features = nnue_file.fen_features(fen)
            pad = lambda fs: torch.tensor([fs + [PAD] * (MAX_PIECES - len(fs))])
            model_cp = float(model(pad(features[stm_]), pad(features[1 - stm_]))) * nnue_file.SCALE
        exact = nnue_file.evaluate(net, fen)
        dequantised = nnue_file.evaluate_float(net, fen)
        print("%6d int %9.2f float %9.2f model  %s" % (exact, dequantised, model_cp, fen))
        lines.append("%s | %d | %.3f\n" % (fen, exact, dequantised))
    if args.reference:
        with open(args.reference, "w") as f:
            f.write("# FEN | integer eval | float eval of the same (quantised) network, cp, side to move\n")
            f.writelines(lines)


if __name__ == "__main__":
    main()
