// The learned evaluation: accumulators kept up to date through games of
// every kind of move equal the ones computed from nothing, the integer
// inference agrees with the network's real-valued model, a position and its
// colour-flipped mirror are worth the same to the side to move, the cache
// keeps the two evaluations apart, and a damaged network file is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "engine/tables.h"
#include "eval/eval.h"
#include "moves/makemove.h"
#include "moves/movegen.h"

namespace {

namespace fs = std::filesystem;

const fs::path NETWORK = fs::path(TAVIK_TEST_DATA) / "nnue" / "random.nnue";

Position position_of(const char* fen) {
    Position pos;
    int version = FEN_STANDARD;
    EXPECT_TRUE(parse_fen(pos, fen, version)) << fen;
    return pos;
}

bool same_values(const int16_t (&a)[2][NNUE_HIDDEN], const int16_t (&b)[2][NNUE_HIDDEN]) {
    return std::memcmp(a, b, sizeof a) == 0;
}

uint64_t next_random(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Start positions for the random games: the standard one, promotions and en
// passant ready on both sides, and Chess960 castling where the king and the
// rook land on each other's squares (d1/c1 queen side, f1/g1 king side).
constexpr const char* GAME_STARTS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/1P4P1/8/2pP4/5pP1/8/1p4p1/R3K2R w KQkq c6 0 1",
    "2rkr3/pppppppp/8/8/8/8/PPPPPPPP/2RKR3 w CEce - 0 1",
    "nb3kr1/pppppppp/8/8/8/8/PPPPPPPP/NB3KR1 w Gg - 0 1",
    "8/PPPPPPPP/8/k7/7K/8/pppppppp/8 w - - 0 1",
};

// What the random games went through, to show that they covered it all.
struct Coverage {
    int castlings[2][2] = {};  // [colour][side]
    int swaps = 0;             // castlings where the king lands on the rook's square
    int en_passant = 0;
    int promotions[7] = {};
};

// Plays a legal move, preferring castling and promotions, which random
// choice alone would seldom make.
Move choose_move(Position& pos, uint64_t& rng) {
    MoveEntry storage[MAX_MOVES + 1];
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    const int n = int(list.end - list.begin);
    if (n == 0) return MOVE_INVALID;
    for (const MoveEntry* e = list.begin; e != list.end; ++e)
        if ((is_castling(e->move) || promotion_piece(e->move)) && next_random(rng) % 2) return e->move;
    return list.begin[next_random(rng) % n].move;
}

void note(const Position& pos, Move m, Coverage& c) {
    if (is_castling(m)) {
        const int side = (m == WHITE_OO || m == BLACK_OO) ? KING_SIDE : QUEEN_SIDE;
        ++c.castlings[pos.side][side];
        if (CASTLE_KING_TO[pos.side][side] == pos.castle_squares[pos.side][side] &&
            CASTLE_ROOK_TO[pos.side][side] == pos.castle_squares[pos.side][KING_START])
            ++c.swaps;
    } else if (m != NULL_MOVE) {
        if (moving_piece(m) == PAWN && to_square(m) == pos.ep_square) ++c.en_passant;
        ++c.promotions[promotion_piece(m)];
    }
}

TEST(Nnue, IncrementalAccumulatorsEqualARefreshThroughRandomGames) {
    static NnueStack stack{};
    static Position pos;
    uint64_t rng = 0x9E3779B97F4A7C15ull;
    Coverage covered;
    for (int game = 0; game < 100; ++game) {
        const char* start = GAME_STARTS[game % std::size(GAME_STARTS)];
        int version = FEN_STANDARD;
        ASSERT_TRUE(parse_fen(pos, start, version));
        for (int ply = 0; ply < 160 && pos.halfmove_count < 100; ++ply) {
            const Move m = next_random(rng) % 16 == 0 && !pos.in_check ? NULL_MOVE : choose_move(pos, rng);
            if (m == MOVE_INVALID) break;
            note(pos, m, covered);
            make_move(pos, m);
            // Evaluated after most moves, sometimes only a few moves later
            // (a chain to catch up), sometimes after a few moves taken back
            // (the parent's accumulator found again by popping).
            const uint64_t r = next_random(rng) % 8;
            if (r == 0 && pos.undo_count > 3) {
                for (int k = 0; k < 3; ++k) unmake_move(pos);
                int16_t fresh[2][NNUE_HIDDEN];
                nnue_refresh(pos, fresh);
                ASSERT_TRUE(same_values(nnue_accumulator(pos, stack).values, fresh)) << start << " game " << game;
                ply -= 3;
                continue;
            }
            if (r == 1) continue;
            int16_t fresh[2][NNUE_HIDDEN];
            nnue_refresh(pos, fresh);
            ASSERT_TRUE(same_values(nnue_accumulator(pos, stack).values, fresh))
                << start << " game " << game << " ply " << ply;
        }
    }
    for (int c = 0; c < 2; ++c)
        for (int side = 0; side < 2; ++side) EXPECT_GT(covered.castlings[c][side], 0) << c << " " << side;
    EXPECT_GT(covered.swaps, 0);
    EXPECT_GT(covered.en_passant, 0);
    for (int t = KNIGHT; t <= QUEEN; ++t) EXPECT_GT(covered.promotions[t], 0) << t;
}

// The network's real-valued model, from the same weights.
double float_model(const Position& pos) {
    const NnueWeights& w = nnue_weights();
    double hidden[2][NNUE_HIDDEN];
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < NNUE_HIDDEN; ++i) hidden[p][i] = w.ft_bias[i] / double(NNUE_QA);
        for (int c = 0; c < 2; ++c)
            for (int t = PAWN; t <= KING; ++t)
                for (Bitboard b = pos.pieces[c][t]; b;) {
                    const int f = nnue_feature(p, c, t, pop_lsb(b));
                    for (int i = 0; i < NNUE_HIDDEN; ++i) hidden[p][i] += w.ft_weights[f][i] / double(NNUE_QA);
                }
    }
    double out = w.out_bias / double(NNUE_QA * NNUE_QB);
    const int us = pos.side;
    for (int i = 0; i < NNUE_HIDDEN; ++i) {
        const double a = std::clamp(hidden[us][i], 0.0, 1.0), b = std::clamp(hidden[other(us)][i], 0.0, 1.0);
        out += a * a * w.out_weights[i] / NNUE_QB + b * b * w.out_weights[NNUE_HIDDEN + i] / NNUE_QB;
    }
    return out * NNUE_SCALE;
}

constexpr const char* FIXTURE[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/pp3p1k/2p2q1p/3r1P2/5R2/7P/P1P1QP2/7K b - - 2 30",
    "8/PPPPPPPP/8/k7/7K/8/pppppppp/8 b - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
};

TEST(Nnue, IntegerInferenceFollowsTheRealValuedModel) {
    for (const char* fen : FIXTURE) {
        const Position pos = position_of(fen);
        int16_t acc[2][NNUE_HIDDEN];
        nnue_refresh(pos, acc);
        const int value = nnue_output(acc[pos.side], acc[other(pos.side)]);
        // Two truncating divisions: the integer value lies within one
        // centipawn of the model's, on the side of zero.
        EXPECT_NEAR(value, float_model(pos), 1.0) << fen;
    }
}

// The output layer's arithmetic written plainly: every build must give these
// integers, also for sums outside the clipped range and wrapping 32 bits.
TEST(Nnue, OutputLayerGivesThePlainLoopsIntegers) {
    const NnueWeights& w = nnue_weights();
    uint64_t rng = 12345;
    for (int trial = 0; trial < 200; ++trial) {
        alignas(64) int16_t acc[2][NNUE_HIDDEN];
        const int spread = trial < 100 ? 400 : 65536;
        for (auto& side : acc)
            for (int16_t& v : side) v = int16_t(int(next_random(rng) % spread) - (spread > 400 ? 32768 : 100));
        uint32_t sum = 0;
        for (int i = 0; i < NNUE_HIDDEN; ++i) {
            const int32_t a = std::clamp<int32_t>(acc[0][i], 0, NNUE_QA), b = std::clamp<int32_t>(acc[1][i], 0, NNUE_QA);
            sum += uint32_t(a * a * w.out_weights[i]) + uint32_t(b * b * w.out_weights[NNUE_HIDDEN + i]);
        }
        const int64_t expected =
            (int64_t(int32_t(sum)) / NNUE_QA + w.out_bias) * NNUE_SCALE / (NNUE_QA * NNUE_QB);
        EXPECT_EQ(nnue_output(acc[0], acc[1]), expected) << trial;
    }
}

// The same position with colours exchanged and the board turned over, with
// its castling rights and en-passant square.
std::string colour_mirror(const std::string& fen) {
    std::vector<std::string> fields;
    for (size_t at = 0; at <= fen.size();) {
        const size_t space = std::min(fen.find(' ', at), fen.size());
        fields.push_back(fen.substr(at, space - at));
        at = space + 1;
    }
    auto swap_case = [](char ch) { return char(std::isupper(ch) ? std::tolower(ch) : std::toupper(ch)); };
    std::vector<std::string> ranks(1);
    for (char ch : fields[0]) {
        if (ch == '/')
            ranks.emplace_back();
        else
            ranks.back() += std::isalpha(ch) ? swap_case(ch) : ch;
    }
    std::string out;
    for (int i = 7; i >= 0; --i) out += ranks[i] + (i ? "/" : "");
    std::string rights;
    for (char ch : fields[2]) rights += ch == '-' ? ch : swap_case(ch);
    std::string ep = fields[3];
    if (ep != "-") ep[1] = char('1' + '8' - ep[1]);
    return out + (fields[1] == "w" ? " b " : " w ") + rights + " " + ep + " " + fields[4] + " " + fields[5];
}

TEST(Nnue, AColourFlippedMirrorIsWorthTheSameToTheSideToMove) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "8/pp3p1k/2p2q1p/3r1P2/5R2/7P/P1P1QP2/7K b - - 2 30",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    };
    static NnueStack stack{};
    for (const char* fen : fens) {
        const Position pos = position_of(fen);
        const std::string mirrored = colour_mirror(fen);
        const Position twin = position_of(mirrored.c_str());
        EXPECT_EQ(nnue_evaluate(pos, stack), nnue_evaluate(twin, stack)) << fen << " / " << mirrored;
    }
}

// One engine with small caches, its position set from a FEN.
Engine& engine_at(const char* fen, bool use_nnue) {
    static Engine e;
    static bool allocated = false;
    if (!allocated) {
        resize_eval_cache(e, 1);
        resize_pawn_cache(e, 1);
        allocated = true;
    }
    int version = FEN_STANDARD;
    EXPECT_TRUE(parse_fen(e.position, fen, version)) << fen;
    e.use_nnue = use_nnue;
    e.stats = SearchStats{};
    return e;
}

TEST(Nnue, TheCacheNeverAnswersOneEvaluationWithTheOther) {
    const char* fen = FIXTURE[1];
    Engine& e = engine_at(fen, false);
    clear_eval_cache(e);
    const int classic = evaluate(e, -MATE_SCORE, MATE_SCORE);
    engine_at(fen, true);
    const int net = evaluate(e, -MATE_SCORE, MATE_SCORE);
    ASSERT_NE(classic, net);
    EXPECT_EQ(net, nnue_evaluate(e.position, e.nnue));
    EXPECT_EQ(e.stats.eval_cache_hits, 0u);
    // Each is then found in the cache for its own kind.
    EXPECT_EQ(evaluate(e, -MATE_SCORE, MATE_SCORE), net);
    EXPECT_EQ(e.stats.eval_cache_hits, 1u);
    engine_at(fen, false);
    EXPECT_EQ(evaluate(e, -MATE_SCORE, MATE_SCORE), classic);
    // The network's values have no lazy exit: a window far away changes nothing.
    engine_at(fen, true);
    clear_eval_cache(e);
    EXPECT_EQ(evaluate(e, 5000, 5001), net);
}

TEST(Nnue, BareKingEndingsKeepTheirRulesWithTheNetwork) {
    Engine& e = engine_at("8/8/8/8/8/8/8/k3K2R w - - 0 1", true);
    clear_eval_cache(e);
    EXPECT_EQ(evaluate(e, -MATE_SCORE, MATE_SCORE), 616);
    engine_at("4k3/8/8/8/8/8/8/3NKN2 b - - 0 1", true);
    EXPECT_EQ(evaluate(e, -MATE_SCORE, MATE_SCORE), 0);
}

TEST(Nnue, TheBuiltInNetworkIsAWholeFileOfTheFormat) {
    const NnueLoad r = nnue_load("<internal>");
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(std::string(r.message).rfind("Network <internal> loaded (checksum ", 0), 0u) << r.message;
}

// Damaged copies of a good network, each refused with its reason while the
// network in use stays; then the good one is taken and <internal> restores
// the built-in one.
TEST(Nnue, ADamagedFileIsRefusedAndTheNetworkInUseKept) {
    std::ifstream in(NETWORK, std::ios::binary);
    const std::vector<char> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(good.size(), NNUE_FILE_BYTES);
    const fs::path dir = fs::temp_directory_path() / ("tavik-nnue-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto write = [&dir](const char* name, std::vector<char> bytes) {
        std::ofstream(dir / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return (dir / name).string();
    };
    std::vector<char> magic = good, hidden = good, body = good, longer = good;
    magic[3] ^= 1;
    hidden[9] = 2;  // 512 hidden neurons
    body[NNUE_FILE_BYTES / 2] ^= 0x40;
    longer.push_back(0);
    const std::string fifo = (dir / "fifo.nnue").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {(dir / "missing.nnue").string(), "Error: cannot open the network %s"},
        {dir.string(), "Error: %s is no network (not a regular file)"},
        {fifo, "Error: %s is no network (not a regular file)"},
        {write("short.nnue", {good.begin(), good.begin() + 100}),
         "Error: %s is no network (its size is 100 bytes, not 394772)"},
        {write("long.nnue", longer), "Error: %s is no network (its size is 394773 bytes, not 394772)"},
        {write("magic.nnue", magic), "Error: %s is no network (it does not begin with TAVIKNN1)"},
        {write("hidden.nnue", hidden), "Error: %s is no network (its hidden size is 512, not 256)"},
        {write("body.nnue", body), "Error: %s is no network (its checksum does not match its contents)"},
    };
    const Position pos = position_of(FIXTURE[3]);
    static NnueStack stack{};
    const int before = nnue_evaluate(pos, stack);
    const uint32_t id = nnue_net_id();
    for (const auto& c : cases) {
        const NnueLoad r = nnue_load(c.path.c_str());
        char expected[1200];
        std::snprintf(expected, sizeof expected, c.message.c_str(), c.path.c_str());
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_STREQ(r.message, expected);
        EXPECT_EQ(nnue_net_id(), id) << c.path;
        EXPECT_EQ(nnue_evaluate(pos, stack), before) << c.path;
    }
    const std::string good_path = write("good.nnue", good);
    const NnueLoad r = nnue_load(good_path.c_str());
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_NE(nnue_net_id(), id);
    EXPECT_EQ(std::memcmp(nnue_weights().ft_weights, good.data() + NNUE_HEADER_BYTES, 16), 0);
    EXPECT_TRUE(nnue_load("<internal>").ok);
    EXPECT_EQ(nnue_evaluate(pos, stack), before);
    fs::remove_all(dir);
}

}  // namespace
