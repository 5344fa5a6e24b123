// The one record of the run: the position, the options, the limits and state
// of the search, its statistics, the three hash tables and the protocol flags.
// The command loop owns it on its stack; nearly every operation takes it.
#pragma once

#include "board/position.h"
#include "core/command_input.h"
#include "core/platform.h"
#include "engine/book.h"
#include "engine/syzygy.h"
#include "eval/eval.h"
#include "moves/move.h"

constexpr int MAX_PV_LINES = 10;
// Room for the move lists of a whole search path: 64 plies of at most
// MAX_MOVES moves each, so no path through move-rich positions can overflow.
constexpr int MOVE_STORE_SIZE = MAX_PLY * MAX_MOVES;

enum Protocol : int { PROTOCOL_NONE = 0, PROTOCOL_UCI = 1, PROTOCOL_XBOARD = 2 };

// Move Overhead: the time the interface and the pipe take per move, outside
// the engine's own count (ms).
constexpr int DEFAULT_MOVE_OVERHEAD_MS = 30;
constexpr int MAX_MOVE_OVERHEAD_MS = 5000;

// The playing levels on the rating scale interfaces use (UCI_Elo): a
// beginner at the bottom, the engine's own measured strength with the
// network at the top, where a limited level plays exactly as full strength.
constexpr int LEVEL_ELO_MIN = 500;
constexpr int LEVEL_ELO_MAX = 2150;

// A search at a limited level: the settings it runs under (see
// search/level.h), the result lines of its last completed iteration and the
// candidate it picked among them.
struct LevelSearch {
    bool on;
    uint64_t nodes;      // no further iteration once the search has spent this many
    int32_t lines;       // candidate moves searched with full windows
    int32_t blind;       // of 1000 opponent moves at a node, how many go unseen
    int32_t root_blind;  // of 1000 own moves at the root, how many go unseen
    int32_t noise;       // the judgement's error, up to this many centipawns either way
    int32_t tie;         // candidates this close to the best look as good as the best
    bool keep_recaptures;  // a recapture at the root is always seen
    uint64_t seed, draw;   // this search's blind spots and noise; its pick among ties
    int32_t count, depth, chosen;
    Move moves[MAX_PV_LINES], replies[MAX_PV_LINES];
    int32_t scores[MAX_PV_LINES];
};

// Which kind of search filled the transposition table.
constexpr uint8_t TT_FILLED_AT_FULL_STRENGTH = 1;
constexpr uint8_t TT_FILLED_BY_LEVEL = 2;

struct SearchLimits {
    uint8_t infinite;
    int32_t wtime, btime, winc, binc, movestogo;
    int32_t start_time, elapsed, budget;
    int32_t mate, depth, nodes, movetime;
    uint8_t searchmoves_given;
    // A clock was given for that colour (a clock of 0 or less then means
    // "move at once", never "no time limit").
    uint8_t time_given[2];
    // That clock is empty because the level has no time at all (an xboard
    // "level 40 0 0"), not because it is running out: the search is short,
    // but a search.
    uint8_t clockless;
    // The root has a single legal move, or the tablebases keep a single one:
    // nothing to choose, so a search with a time limit answers after its
    // first iteration.
    uint8_t single_move;
};

// The evaluation's own counters come first (EvalStats).
struct SearchStats : EvalStats {
    uint64_t nodes;
    uint64_t quiescence_nodes;
    uint64_t tt_hits, tt_moves, iid_calls;
    uint64_t null_tries, null_cutoffs, futility_prunes, razoring_prunes;
    uint64_t lmr_reductions, lmr_fail_highs, pv_fail_highs, pv_zw_searches;
    uint64_t tb_hits;  // tablebase probes that answered
};

struct PlyFrame {
    uint8_t null_move_made;
    uint8_t move_reducible;
    Move pv[MAX_PLY];
    Move killers[2];
    Move mate_killers[2];
    MoveList moves;
};

struct PvLine {
    int32_t score;
    int32_t depth;
    int32_t bound;
    Move pv[MAX_PLY];
};

struct TTEntry {
    uint64_t key;
    uint64_t data;
};
// A probe reads one whole bucket: one cache line, as the tables are
// allocated line-aligned.
struct alignas(64) TTBucket {
    TTEntry slot[4];
};
static_assert(sizeof(TTEntry) == 16 && sizeof(TTBucket) == 64);

struct XboardGame;
struct Engine;

// How a search speaks: each protocol's loop fills the table when it starts,
// so the search knows no protocol. An entry left empty (as in a zeroed
// record, the silent bench) says nothing; without input_line the search
// reads no input at all.
struct SearchOutput {
    void (*current_move)(Engine& e, int number, Move m);  // root move about to be searched
    void (*progress)(Engine& e);                           // periodic depth, time and nodes
    void (*iteration)(Engine& e);                          // the result of a completed iteration
    void (*best_move)(Engine& e, Move best, Move ponder);  // the answer
    void (*input_line)(Engine& e);                         // e.input.line, read during a search or held back
    const char* prefix;                                    // of diagnostic lines ("info string", "#")
};

// The evaluation caches are the engine's base (EvalCaches), so that the
// evaluation reads them without knowing the rest of the record.
struct Engine : EvalCaches {
    Position position;

    // Options.
    int32_t info_depth;
    int32_t multipv;
    // Castling text, a FenVersion (board/fen.h): fen_version is the style in
    // force; option_fen_version the one the options select, which a position
    // given with file letters (HAha) replaces only until the next position.
    int32_t fen_version;
    int32_t option_fen_version;
    uint32_t tt_size_mb;
    uint32_t eval_cache_mb;
    uint32_t pawn_cache_mb;
    // A limit of the engine's own for the three tables together (0 = none);
    // the machine's, read whenever a table is sized, applies as well.
    uint32_t memory_limit_mb;
    int32_t move_overhead;  // ms, 0..MAX_MOVE_OVERHEAD_MS
    int32_t protocol;
    SearchOutput output;
    int32_t syzygy_probe_depth;  // 1..100
    int32_t syzygy_probe_limit;  // 0..7
    bool syzygy_rule50;
    bool own_book;        // play from the book when the position is in it
    Book book;
    bool nnue_enabled;    // the learned evaluation at full strength (option Use NNUE)
    bool limit_strength;  // play at the level uci_elo instead of full strength
    int uci_elo;          // LEVEL_ELO_MIN..LEVEL_ELO_MAX
    // The generator of the choices made in play (the book's move, the level's
    // candidate): seeded at start from the clock, or from TAVIK_SEED in the
    // environment so that a run can be repeated.
    uint64_t random_state;

    SearchLimits limits;
    LevelSearch level;
    uint8_t tt_filler;  // who filled the transposition table: 0 none yet, or a TT_FILLED_* value

    // Search state.
    PlyFrame ply_frames[MAX_PLY];
    MoveEntry move_store[MOVE_STORE_SIZE];
    PvLine pv_lines[MAX_PV_LINES];
    int32_t iteration_depth;
    // The node count of the last progress line: two polls at one count (an
    // internal deepening, the root's check after a move) print it once.
    uint64_t progress_nodes;
    int32_t root_material[2];
    Move best_move;
    Move ponder_move;
    SearchStats stats;
    // What the search probes the tablebases by: positions of up to tb_pieces
    // pieces, at nodes of at least tb_probe_depth plies to go. Without tables
    // tb_probe_depth lies beyond every depth, so a node pays one compare.
    int32_t tb_pieces;
    int32_t tb_probe_depth;
    bool tb_root;           // the root's moves were ranked by the tables
    int32_t tb_root_score;  // the result they keep, as a root score
    bool tb_fault;          // a damaged table file switched the tables off

    // Transposition table.
    uint32_t tt_buckets, tt_mask, tt_generation, tt_filled;
    TTBucket* tt_entries;
    // Some table was allocated since the last prefault_tables.
    bool tables_cold;

    bool debug;
    bool pondering;
    bool stop_search;  // true while no search runs and when a stop is requested
    bool searching;    // search_root is running (lines arrive through polling)

    // Standard input: its reader, the line being handled, the commands held back.
    CommandInput input;
    XboardGame* xboard_game;  // the official game under xboard, none under UCI
    // Side to move at the root of the running search (set by allocate_time):
    // the clock that limits the search, whoever moves inside the tree.
    int32_t root_side;
};

// Sets every field to its start value: defaults of the options, no tables,
// an idle search and the start position.
void engine_init(Engine& e, int protocol);

// The seed of the generator of play's choices: the number in TAVIK_SEED when
// the environment has one, else the clock's nanoseconds mixed with the
// record's address (engines started in the same millisecond by a tournament
// still differ).
uint64_t engine_seed(const Engine& e);

// Back to the idle state between searches: frames, move store and counters
// zeroed, under UCI also the clock fields of the limits (the xboard loop
// keeps its own). pondering off, stop_search on.
void reset_search_state(Engine& e);

// The prefix of the protocol's diagnostic lines ("#" before one is set).
inline const char* diagnostic_prefix(const Engine& e) { return e.output.prefix ? e.output.prefix : "#"; }

// How many plies of a game the book serves at the engine's level.
inline int engine_book_ply_limit(const Engine& e) { return book_ply_limit(e.limit_strength, e.uci_elo); }

// Loads the Syzygy tables of path (see syzygy_load) and derives the probe
// limits; the result holds the line to show the user.
SyzygyLoad set_syzygy_path(Engine& e, const char* path);
// The probe limits from the options and the tables loaded.
void update_syzygy_limits(Engine& e);
constexpr int32_t TB_PROBE_NEVER = 1000;  // beyond every remaining depth

// The levels up to this keep the classic evaluation their play was calibrated
// with, and this one is the classic full strength; the levels above it and
// full strength play with the network.
constexpr int LEVEL_CLASSIC_ELO_MAX = 1950;
// Whether a search evaluates with the network: the option, and the level.
inline bool engine_uses_nnue(const Engine& e) {
    return e.nnue_enabled && !(e.limit_strength && e.uci_elo <= LEVEL_CLASSIC_ELO_MAX);
}

// The evaluation of the engine's position with the engine's caches.
inline int evaluate(Engine& e, int alpha, int beta) { return evaluate(e.position, e, e.stats, alpha, beta); }
inline const PawnInfo& pawn_structure(Engine& e, int& score) { return pawn_structure(e.position, e, e.stats, score); }
