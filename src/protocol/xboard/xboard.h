// The xboard (protocol version 2) command loop with its own game record and
// clocks: the official game lives in XboardGame; the search plays, ponders or
// analyses on a copy of it in the Engine's Position.
#pragma once

#include "core/text.h"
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

struct XboardGame {
    Position position;
    XboardClock clock[2];
    XboardLevel level[2];
    Move expected_move;  // the reply the engine ponders on, 0 = none
    int32_t pending_ping;
    XboardMode mode;
    bool protover_seen;
    int32_t move_time;  // "st", ms; 0 = none
    bool force;
    bool ponder_after_move;
    bool post;
    bool discard_result;  // the running ponder search was refuted: play nothing
    char hint[12];
    MoveEntry legal_moves[MAX_MOVES];
    // Table sizes asked for while a search ran, applied when it has ended (0 = none).
    uint32_t pending_tt_mb, pending_eval_cache_mb, pending_pawn_cache_mb;
    // The last ponder or analysis search covers the game as it stands: wait
    // for a command rather than search the same position again.
    bool search_current;
    // "variant fischerandom" switched the castling notation; "new" restores it.
    bool variant_960;
    int32_t fen_version_before_variant;
    // Indexed by the game's ply (undo_count): a takeback returns the clocks to
    // the values of the ply it goes back to, as the interface does with its own.
    XboardClockRecord clock_history[XBOARD_GAME_LIMIT + 1];
};

[[noreturn]] void xboard_loop(bool ignore_sigint);
void xboard_handle_line(Engine& e);
// One turn of the loop: the pending pong, then a command read, or the search
// the mode asks for. False once the input has ended (the program then quits).
bool xboard_step(Engine& e);
// How a search speaks under xboard: thinking lines, its own move, "#" lines.
extern const SearchOutput XBOARD_OUTPUT;
// The engine's move from a finished search, played in the game unless the
// result was discarded; then pondering on the expected reply, when asked for.
void xboard_play_move(Engine& e, Move best, Move ponder);
// 0 none, 1 fifty-move rule, 2 threefold repetition.
int game_draw_state(const Position& pos);

// The opponent's move (the rest of a "usermove" line).
void xboard_usermove(Engine& e, Tokenizer& args);
// Clock bookkeeping for a move just chosen by colour, before it is made.
void clock_after_move(Engine& e, int colour);
// The game clocks copied into the search limits before thinking or pondering.
void limits_from_clocks(Engine& e);
// Notes the clocks as those of the game's current ply (after a move is made,
// and whenever the clocks or the game are set anew).
void record_clocks(XboardGame& g);

// Resizes the tables whose size is not 0, or, while a search runs, keeps
// the sizes until it has ended.
void resize_tables(Engine& e, uint32_t tt_mb, uint32_t eval_mb, uint32_t pawn_mb);

// Features and options.
void send_features(XboardGame& game);
void xboard_option(Engine& e, Tokenizer& args);
void feature_rejected(Engine& e, Tokenizer& args);
