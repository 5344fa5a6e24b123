// The xboard game record: the official game, both clocks and levels, the
// mode of the loop and what the interface asked for; the search works on a
// copy of the game in the Engine's Position.
#pragma once

#include "engine/engine.h"

enum class XboardMode : int { Idle, Thinking, Pondering, Analyzing };

struct XboardClock {
    int32_t time_left;   // ms
    int32_t moves_left;  // moves to the next time control
    bool running;
};

struct XboardLevel {
    int32_t base;       // ms
    int32_t increment;  // ms
    int32_t mps;        // moves per time control, 0 = whole game
};

// The longest game kept: the search needs room for its own plies on top.
constexpr int XBOARD_GAME_LIMIT = UNDO_CAPACITY - MAX_PLY - 2;

// Both clocks as they stood when a ply of the game began.
struct XboardClockRecord {
    int32_t time_left[2];
    int32_t moves_left[2];
};

constexpr int XBOARD_EGT_PATH_SIZE = 4096;

struct XboardGame {
    Position position;
    XboardClock clock[2];
    XboardLevel level[2];
    Move expected_move;  // the reply the engine ponders on, 0 = none
    XboardMode mode;
    int32_t move_time;  // "st", ms; 0 = none
    bool force;
    bool ponder_after_move;
    bool post;
    // The interface refused "usermove=1" or speaks protocol version 1: it
    // sends the opponent's moves as bare words, and a word that is no
    // command is read as a move.
    bool bare_moves;
    bool timeless_level;  // the last "level" gave neither base time nor increment
    // The clocks the interface sent with "time" (the engine's own, [0]) and
    // "otim" (its opponent's, [1]), in ms: they replace the engine's own
    // count when it next thinks.
    int32_t told_time[2];
    bool time_told[2];
    bool discard_result;  // the running ponder search was refuted: play nothing
    char hint[12];
    // Table sizes asked for while a search ran, applied when it has ended (0 = none).
    uint32_t pending_tt_mb, pending_eval_cache_mb, pending_pawn_cache_mb;
    uint32_t pending_memory_mb;  // a "memory" total asked for meanwhile (0 = none)
    // The last ponder or analysis search covers the game as it stands: wait
    // for a command rather than search the same position again.
    bool search_current;
    // The root move the running search has taken up (its number from 1 in
    // the iteration, 0 before the first), for the status line of ".".
    int32_t current_move_number;
    Move current_move;
    // "variant fischerandom" switched the castling notation; "new" restores it.
    bool variant_960;
    int32_t fen_version_before_variant;
    // The folders of the last "egtpath syzygy": the interface repeats the
    // command at every game, and only a new path is told to the user.
    char egt_path[XBOARD_EGT_PATH_SIZE];
    // Indexed by the game's ply (undo_count): a takeback returns the clocks to
    // the values of the ply it goes back to, as the interface does with its own.
    XboardClockRecord clock_history[XBOARD_GAME_LIMIT + 1];
};
