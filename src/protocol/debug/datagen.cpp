// Self-play for training data: a random opening per seed index, then a
// fixed node count per move until the rules or an adjudication end the game.
#include "protocol/debug/datagen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "core/zobrist.h"
#include "engine/tables.h"
#include "moves/makemove.h"
#include "moves/movegen.h"
#include "search/search.h"

namespace {

// Random plies from the start: 8 or 9, so that both sides get to move first
// out of the opening; a Chess960 start (one game in ten) takes fewer, as its
// back rank is random already.
constexpr int OPENING_PLIES = 8;
constexpr int CHESS960_OPENING_PLIES = 4;
constexpr int CHESS960_ONE_IN = 10;
// An opening the search finds lost for one side already teaches little.
constexpr int OPENING_MAX_SCORE = 300;
// Both sides' searches agree that one side is this far ahead for this many
// plies in a row: the game is that side's.
constexpr int RESIGN_SCORE = 1000;
constexpr int RESIGN_PLIES = 6;
// A long quiet stretch late in the game is a draw.
constexpr int DRAW_SCORE = 10;
constexpr int DRAW_PLIES = 12;
constexpr int DRAW_FROM_PLY = 80;
// Game plies after the opening, after which a game is called a draw; the
// undo stack holds them with room for the search's path.
constexpr int MAX_GAME_PLIES = 400;
static_assert(OPENING_PLIES + 1 + MAX_GAME_PLIES + MAX_PLY < UNDO_CAPACITY);

enum GameResult : int { BLACK_WINS = 0, DRAWN = 1, WHITE_WINS = 2, UNDECIDED = 3 };
constexpr const char* RESULT_TEXT[] = {"0", "0.5", "1"};

struct Record {
    char fen[FEN_BUFFER_SIZE];
    int32_t score;  // White's view
};

// The k-th empty square (file) of a back rank being filled.
int nth_empty(const char* rank, int k) {
    for (int f = 0; f < 8; ++f)
        if (rank[f] == '.' && k-- == 0) return f;
    return -1;
}

// One of the 960 start positions by its number: the bishops on opposite
// colours, the queen, the knights, then rook, king, rook on the squares left.
void set_chess960_start(Position& pos, int n) {
    char rank[9] = "........";
    rank[(n % 4) * 2 + 1] = 'b';
    n /= 4;
    rank[(n % 4) * 2] = 'b';
    n /= 4;
    rank[nth_empty(rank, n % 6)] = 'q';
    n /= 6;
    static constexpr int KNIGHTS[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                           {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    const int first = nth_empty(rank, KNIGHTS[n][0]), second = nth_empty(rank, KNIGHTS[n][1]);
    rank[first] = rank[second] = 'n';
    const char rest[] = "rkr";
    char rights[5] = {};
    for (int i = 0, k = 0; i < 3; ++i) {
        const int f = nth_empty(rank, 0);
        rank[f] = rest[i];
        if (rest[i] == 'r') {
            rights[k] = char('A' + f);
            rights[k + 2] = char('a' + f);
            ++k;
        }
    }
    char upper[9];
    for (int f = 0; f < 9; ++f) upper[f] = char(rank[f] >= 'a' ? rank[f] - 32 : rank[f]);
    char fen[FEN_BUFFER_SIZE];
    std::snprintf(fen, sizeof fen, "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s - 0 1", rank, upper, rights);
    int version = FEN_CHESS960;
    parse_fen(pos, fen, version);
}

// A legal move drawn at random, or NULL_MOVE when there is none.
Move random_move(Engine& e, uint64_t& rng) {
    MoveList list;
    movelist_init(list, e.move_store, e.position);
    generate_moves(list);
    const int count = int(list.end - list.begin);
    return count ? list.begin[splitmix64(rng) % uint64_t(count)].move : NULL_MOVE;
}

// A search of the engine's position at the node count, silent and reading
// no input; the best move and its score from the side to move's view.
Move search_nodes(Engine& e, int32_t nodes, int& score) {
    reset_search_state(e);
    e.limits = SearchLimits{};
    e.limits.nodes = nodes;
    e.stop_search = false;
    search_root(e);
    score = e.pv_lines[0].score;
    return e.best_move;
}

// Neither side can ever mate: bare kings, or a single minor piece.
bool insufficient_material(const Position& pos) {
    for (int c = WHITE; c <= BLACK; ++c)
        if (pos.pieces[c][PAWN] | pos.pieces[c][ROOK] | pos.pieces[c][QUEEN]) return false;
    const Bitboard minors = pos.pieces[WHITE][KNIGHT] | pos.pieces[WHITE][BISHOP] | pos.pieces[BLACK][KNIGHT] |
                            pos.pieces[BLACK][BISHOP];
    return popcount(minors) <= 1;
}

// The position stands for the third time, counting back over the plies
// since the last capture or pawn move.
bool threefold(const Position& pos) {
    const int limit = std::min(pos.halfmove_count, pos.undo_count);
    int seen = 0;
    for (int i = 2; i <= limit; i += 2)
        if (pos.undo_stack[pos.undo_count - i].hash_key == pos.hash_key && ++seen == 2) return true;
    return false;
}

// The result the rules give the position, or UNDECIDED.
GameResult rules_result(Engine& e) {
    Position& pos = e.position;
    if (count_legal_moves(pos) == 0) return pos.in_check ? (pos.side == WHITE ? BLACK_WINS : WHITE_WINS) : DRAWN;
    if (pos.halfmove_count >= 100 || threefold(pos) || insufficient_material(pos)) return DRAWN;
    return UNDECIDED;
}

// Sets up the game of this seed: a start position and random plies, drawn
// again until the side to move has a move and the search finds the position
// roughly level.
void set_opening(Engine& e, uint64_t& rng) {
    const bool chess960 = splitmix64(rng) % CHESS960_ONE_IN == 0;
    for (;;) {
        if (chess960) {
            set_chess960_start(e.position, int(splitmix64(rng) % 960));
        } else {
            set_start_position(e.position);
        }
        const int plies = (chess960 ? CHESS960_OPENING_PLIES : OPENING_PLIES) + int(splitmix64(rng) & 1);
        bool playable = true;
        for (int i = 0; i < plies && playable; ++i) {
            const Move m = random_move(e, rng);
            if (m) make_move(e.position, m);
            playable = m != NULL_MOVE;
        }
        if (!playable || rules_result(e) != UNDECIDED) continue;
        int score = 0;
        search_nodes(e, 1000, score);
        if (std::abs(score) <= OPENING_MAX_SCORE) return;
    }
}

// Whether a position teaches the evaluation: a quiet one, where the static
// value should match the search's. In check, a capture or promotion as the
// best move, or a mate found: left out.
bool keep_position(const Position& pos, Move best, Move line_head, int score) {
    if (pos.in_check || std::abs(score) >= TB_WIN_BOUND) return false;
    for (Move m : {best, line_head})
        if (m && !is_castling(m) && (captured_piece(m) || promotion_piece(m))) return false;
    return true;
}

// Plays the game of one seed index; records receives its kept positions.
GameResult play_game(Engine& e, uint64_t seed_index, int32_t nodes, Record* records, int& kept) {
    uint64_t rng = seed_index * 0x2545F4914F6CDD1Dull + 0x7461766B64617461ull;
    clear_tables(e);
    set_opening(e, rng);
    kept = 0;
    int ahead_plies = 0, quiet_plies = 0, ahead_sign = 0;
    for (int ply = 0; ply < MAX_GAME_PLIES; ++ply) {
        if (const GameResult r = rules_result(e); r != UNDECIDED) return r;
        Position& pos = e.position;
        int score = 0;
        const Move best = search_nodes(e, nodes, score);
        const int white_score = pos.side == WHITE ? score : -score;
        if (keep_position(pos, best, e.pv_lines[0].pv[0], score)) {
            write_fen(pos, records[kept].fen);
            records[kept++].score = white_score;
        }
        const int sign = white_score >= RESIGN_SCORE ? 1 : white_score <= -RESIGN_SCORE ? -1 : 0;
        ahead_plies = sign && sign == ahead_sign ? ahead_plies + 1 : sign ? 1 : 0;
        ahead_sign = sign;
        if (ahead_plies >= RESIGN_PLIES) return sign > 0 ? WHITE_WINS : BLACK_WINS;
        quiet_plies = std::abs(white_score) <= DRAW_SCORE ? quiet_plies + 1 : 0;
        if (ply >= DRAW_FROM_PLY && quiet_plies >= DRAW_PLIES) return DRAWN;
        make_move(pos, best);
    }
    return DRAWN;
}

}  // namespace

DatagenTotals generate_games(Engine& e, uint64_t first, uint64_t count, int32_t nodes, FILE* out) {
    DatagenTotals totals{};
    const SearchOutput saved_output = e.output;
    e.output = SearchOutput{};  // silent, and reading no input
    static_assert(sizeof(Record) * MAX_GAME_PLIES < 128 * 1024, "the game's records live on the stack");
    Record records[MAX_GAME_PLIES];
    for (uint64_t index = first; index < first + count; ++index) {
        int kept = 0;
        const GameResult result = play_game(e, index, nodes, records, kept);
        for (int i = 0; i < kept; ++i)
            std::fprintf(out, "%s | %d | %s\n", records[i].fen, records[i].score, RESULT_TEXT[result]);
        totals.games++;
        totals.positions += uint64_t(kept);
        totals.white_wins += result == WHITE_WINS;
        totals.black_wins += result == BLACK_WINS;
        totals.draws += result == DRAWN;
    }
    e.output = saved_output;
    reset_search_state(e);
    set_start_position(e.position);
    return totals;
}
