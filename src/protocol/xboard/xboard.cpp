// The xboard command loop: the official game and both clocks are kept here;
// the search thinks, ponders or analyses on a copy of the game in the
// Engine's position, so commands may change the game while it runs.
#include "core/version.h"
#include "protocol/xboard/xboard.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "core/platform.h"
#include "engine/tables.h"
#include "moves/makemove.h"
#include "moves/move_text.h"
#include "moves/movegen.h"
#include "protocol/debug/debug.h"
#include "protocol/xboard/clock.h"
#include "protocol/xboard/features.h"
#include "search/search.h"
#include "search/timeman.h"

namespace {

// The command words in dispatch order, the first exact match winning;
// "remove" (two undos) comes last.
enum Command : int {
    PROTOVER, GO, USERMOVE, MOVE_NOW, QUIT, PING, DRAW, RESULT, OPTION, NEW, VARIANT, RANDOM, FORCE,
    PLAYOTHER, WHITE_CMD, BLACK_CMD, LEVEL, ST, SD, NPS, TIME, OTIM, SETBOARD, HINT, BK, UNDO, HARD, EASY,
    POST, NOPOST, ANALYZE, COMPUTER, NAME, RATING, MEMORY, EXIT, ACCEPTED, REJECTED, DOT, EGTPATH, XBOARD, REMOVE,
    COMMAND_COUNT
};
constexpr const char* COMMANDS[] = {
    "protover", "go",     "usermove", "?",     "quit",     "ping",  "draw",     "result",   "option", "new",
    "variant",  "random", "force",    "playother", "white", "black", "level",  "st",       "sd",     "nps",
    "time",     "otim",   "setboard", "hint",  "bk",       "undo",  "hard",     "easy",     "post",   "nopost",
    "analyze",  "computer", "name",   "rating", "memory",  "exit",  "accepted", "rejected", ".",      "egtpath",
    "xboard",   "remove"};
static_assert(sizeof COMMANDS / sizeof COMMANDS[0] == COMMAND_COUNT);

// The longest FEN text "setboard" takes, with its terminator; a longer one
// can only carry absurd move counters and is refused.
constexpr int SETBOARD_TEXT_LIMIT = 112;

void not_legal_now(const char* word) { std::printf("Error (command not legal now): %s\n", word); }
void unknown_command(const char* word) { std::printf("Error (unknown command): %s\n", word); }

// Two squares in coordinates and perhaps a promotion letter: a move, legal
// or not, rather than a command word.
bool has_move_shape(const char* word) {
    auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    auto rank = [](char c) { return c >= '1' && c <= '8'; };
    const size_t length = std::strlen(word);
    return (length == 4 || length == 5) && file(word[0]) && rank(word[1]) && file(word[2]) && rank(word[3]);
}

void stop_both_clocks(XboardGame& g) { g.clock[WHITE].running = g.clock[BLACK].running = false; }

// Both clocks at the start of their level: its base time, its first control.
void start_clocks_at_level(XboardGame& g) {
    for (int c = WHITE; c <= BLACK; ++c) {
        g.clock[c].time_left = g.level[c].base;
        g.clock[c].moves_left = g.level[c].mps;
    }
}

// Leaving a mode: the search stops, and an analysis leaves no infinite flag
// behind for the next game search.
void enter_idle(Engine& e) {
    e.stop_search = true;
    e.limits.infinite = false;
    e.xboard_game->mode = XboardMode::Idle;
}

// The game was changed under a possible search: whatever that search finds
// belongs to another position, and a ponder move or hint no longer applies.
void game_changed(Engine& e) {
    XboardGame& g = *e.xboard_game;
    e.stop_search = true;
    if (e.searching) g.discard_result = true;
    g.expected_move = 0;
    g.hint[0] = 0;
    g.search_current = false;
    if (g.mode == XboardMode::Pondering) g.mode = XboardMode::Idle;
}

// One move back: the clocks return to the values of the ply taken back to.
// A clock that was running goes on running for the side now to move, from now.
void take_back(Engine& e) {
    game_changed(e);
    XboardGame& g = *e.xboard_game;
    Position& pos = g.position;
    if (pos.undo_count == 0) return;
    unmake_move(pos);
    const XboardClockRecord& record = g.clock_history[pos.undo_count];
    const bool running = g.clock[WHITE].running || g.clock[BLACK].running;
    for (int c = WHITE; c <= BLACK; ++c) {
        g.clock[c].time_left = record.time_left[c];
        g.clock[c].moves_left = record.moves_left[c];
        g.clock[c].running = running && c == pos.side;
    }
    if (running) e.limits.start_time = now_ms();
}

// The tables are backed here: the interface sends "memory" (the first
// setting of a game) just before "new", and a game's clocks start after it.
void new_game(Engine& e) {
    XboardGame& g = *e.xboard_game;
    xboard_back_tables(e);
    set_start_position(g.position);
    game_changed(e);
    enter_idle(e);
    stop_both_clocks(g);
    g.force = false;
    if (g.variant_960) {
        e.option_fen_version = g.fen_version_before_variant;
        g.variant_960 = false;
    }
    e.fen_version = e.option_fen_version;
    SearchLimits& l = e.limits;
    l.wtime = l.btime = l.winc = l.binc = l.movestogo = 0;
    l.start_time = l.elapsed = l.budget = 0;
    if (g.move_time == 0)
        start_clocks_at_level(g);
    else
        l.movetime = g.move_time;
    record_clocks(g);
}

// Seconds with an optional fraction ("3", "0.5") as milliseconds, saturated.
int32_t seconds_ms(const char* text) {
    int64_t ms = int64_t(parse_int(text)) * 1000;
    if (const char* point = std::strchr(text, '.')) {
        int64_t scale = 100;
        for (const char* d = point + 1; *d >= '0' && *d <= '9' && scale > 0; ++d, scale /= 10)
            ms += (text[0] == '-' ? -1 : 1) * (*d - '0') * scale;
    }
    return int32_t(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX));
}

// Minutes, or minutes and seconds written "m:s", as milliseconds. Some
// interfaces write the base as a clock, "h:mm:ss" ("00:01:00" for a minute):
// with two colons the fields are hours, minutes and seconds.
int32_t level_base_ms(const char* text) {
    int64_t ms = int64_t(parse_int(text)) * 60000;
    if (const char* colon = std::strchr(text, ':')) {
        if (const char* second = std::strchr(colon + 1, ':'))
            ms = ms * 60 + int64_t(parse_int(colon + 1)) * 60000 + int64_t(parse_int(second + 1)) * 1000;
        else
            ms += int64_t(parse_int(colon + 1)) * 1000;
    }
    if (ms > INT32_MAX) return INT32_MAX;
    if (ms < 0) return 0;
    return int32_t(ms);
}

void set_level(Engine& e, Tokenizer& args) {
    XboardGame& g = *e.xboard_game;
    const char* mps = next_token(args);
    const char* base = next_token(args);
    const char* inc = next_token(args);
    if (!inc) return;
    g.move_time = 0;
    int32_t base_ms = level_base_ms(base);
    int32_t inc_ms = seconds_ms(inc);
    g.timeless_level = base_ms == 0 && inc_ms <= 0;
    for (int c = WHITE; c <= BLACK; ++c) g.level[c] = XboardLevel{base_ms, inc_ms < 0 ? 0 : inc_ms, parse_int(mps)};
    start_clocks_at_level(g);
    record_clocks(g);
}

// The FEN of the rest of the line: six fields, or four without the move
// counters. Any other text, one too long for the buffer, or a position the
// engine cannot play from is refused and the game stays as it was.
void set_board(Engine& e, Tokenizer& args) {
    XboardGame& g = *e.xboard_game;
    e.stop_search = true;
    char fen[FEN_BUFFER_SIZE];
    const bool fits = join_fen_fields(args, fen, SETBOARD_TEXT_LIMIT, nullptr);
    // parse_fen leaves the position untouched when it refuses the text. File
    // letters write this game's castling king-takes-rook; any other notation
    // brings back the style of the variant.
    int style = e.option_fen_version;
    if (!fits || !parse_fen(g.position, fen, style)) {
        // The refused position is named when it was read whole: the user sees
        // what was sent, and an interface can tell a refusal it provoked on
        // purpose (an empty board sent to end an analysis) from a real one.
        size_t length = fits ? std::strlen(fen) : 0;
        while (length > 0 && fen[length - 1] == ' ') --length;
        if (length > 0)
            std::printf("tellusererror Illegal position: %.*s\n", int(length), fen);
        else
            std::printf("tellusererror Illegal position\n");
        return;
    }
    e.fen_version = style;
    game_changed(e);
    record_clocks(g);
}

// "memory": the three tables together take at most N megabytes, the most
// the engine may use in all; they are backed at the "new" that follows.
// What is no positive number of megabytes leaves the tables as they are,
// as with the size options (held to 1 MB, it would shrink them to nothing).
void set_memory(Engine& e, Tokenizer& args) {
    const char* value = next_token(args);
    if (!value) return;
    const int32_t mb = parse_int(value);
    if (mb <= 0) return;
    fit_tables_to_memory(e, clamp_table_mb(mb));
}

// "egtpath syzygy PATH": the Syzygy tables of the folders in PATH (the rest
// of the line, blanks included). The interface sends the command at every
// game, from its settings even when the user never chose tables (a stock
// configuration names a folder few machines have): the outcome is told to the
// user when the path is new and names tables that exist, and is a diagnostic
// line when the path is repeated or its tables cannot be found, so that no popup
// greets every start of the engine.
void set_egtpath(Engine& e, Tokenizer& args) {
    XboardGame& g = *e.xboard_game;
    const char* kind = next_token(args);
    if (!kind || std::strcmp(kind, "syzygy") != 0) {
        std::printf("telluser Error: no %s tablebases, only syzygy\n", kind ? kind : "such");
        return;
    }
    const char* path = rest_of_line(args);
    const SyzygyLoad r = set_syzygy_path(e, path);
    const bool quiet = std::strcmp(path, g.egt_path) == 0 || r.not_found;
    // A missing folder of the stock setting is no error of the user's: the
    // comment line says what happened without the word an interface's log
    // would flag.
    auto say = [&](const char* text) {
        if (quiet && std::strncmp(text, "Error: ", 7) == 0) text += 7;
        std::printf("%s %s\n", quiet ? "#" : "telluser", text);
    };
    for (int i = 0; i < r.error_count; ++i) say(r.errors[i]);
    say(r.message);
    std::snprintf(g.egt_path, sizeof g.egt_path, "%s", path);
}

}  // namespace

DrawState game_draw_state(const Position& pos) {
    if (pos.halfmove_count > 99) return DRAW_FIFTY_MOVES;
    int repeats = 0;
    for (int back = 2; back <= pos.halfmove_count && back <= pos.undo_count; back += 2)
        if (pos.undo_stack[pos.undo_count - back].hash_key == pos.hash_key && ++repeats == 2) return DRAW_REPETITION;
    return NO_DRAW;
}

void xboard_usermove(Engine& e, Tokenizer& args) {
    XboardGame& g = *e.xboard_game;
    const char* text = next_token(args);
    if (!text) return;
    Move m = parse_legal_move(text, g.position);
    if (m == MOVE_INVALID) {
        std::printf("Illegal move: %s\n", text);
        return;
    }
    if (g.position.undo_count >= XBOARD_GAME_LIMIT) {
        std::printf("Error (game too long): %s\n", text);
        return;
    }
    clock_after_opponent_move(e, g.position.side);
    if (m == g.expected_move) {
        // Ponder hit: the running search goes on as the search for the reply.
        ponder_hit(e);
    } else {
        e.stop_search = true;
        if (g.mode == XboardMode::Pondering || (e.searching && g.mode == XboardMode::Thinking))
            g.discard_result = true;
    }
    g.expected_move = 0;
    g.hint[0] = 0;  // it suggested the move just played, or another one
    g.search_current = false;
    if (g.mode != XboardMode::Analyzing && !g.force) g.mode = XboardMode::Thinking;
    make_move(g.position, m);
    record_clocks(g);
    const DrawState draw = game_draw_state(g.position);
    if (draw != NO_DRAW) {
        std::printf("1/2-1/2 {%s}\n", draw == DRAW_FIFTY_MOVES ? "Draw by 50 move rule" : "Draw by repetition");
        enter_idle(e);
    }
}

void xboard_handle_line(Engine& e) {
    XboardGame& g = *e.xboard_game;
    if (e.input.line_too_long) {
        e.input.line_too_long = false;
        std::printf("Error (line too long)\n");
        return;
    }
    Tokenizer args = tokenize(e.input.line);
    const char* word = next_token(args);
    if (!word) return;
    int command = 0;
    while (command < COMMAND_COUNT && std::strcmp(word, COMMANDS[command]) != 0) ++command;
    switch (command) {
        case PROTOVER:
            send_features(g);
            break;
        case GO:
            if (g.mode != XboardMode::Idle) return not_legal_now(word);
            g.force = false;
            e.limits.infinite = false;
            g.clock[g.position.side].running = true;
            e.limits.start_time = now_ms();
            g.mode = XboardMode::Thinking;
            break;
        case USERMOVE: xboard_usermove(e, args); break;
        case MOVE_NOW: e.stop_search = true; break;
        case QUIT: quit_engine(e);
        case PING:
            if (const char* n = next_token(args)) {
                // Pondering and analysing do not count: the answer goes out at
                // once and the search goes on. A search for the engine's own
                // move answers after its move: the ping waits with the other
                // commands held back, each ping in its turn. The number goes
                // back as it came, whatever its size.
                if (e.searching && g.mode == XboardMode::Thinking)
                    defer_command(e.input, diagnostic_prefix(e), word, n);
                else
                    std::printf("pong %s\n", n);
            }
            break;
        case RESULT:
        case EXIT:
            enter_idle(e);
            break;
        case OPTION: xboard_option(e, args); break;
        case NEW: new_game(e); break;
        case VARIANT:  // Chess960 castling is written king-takes-rook
            if (const char* name = next_token(args); name && std::strcmp(name, "fischerandom") == 0) {
                if (!g.variant_960) g.fen_version_before_variant = e.option_fen_version;
                g.variant_960 = true;
                e.fen_version = e.option_fen_version = FEN_CHESS960;
            }
            break;
        case FORCE:
            enter_idle(e);
            g.force = true;
            stop_both_clocks(g);
            break;
        case PLAYOTHER:
            if (g.mode != XboardMode::Idle) return not_legal_now(word);
            g.force = false;
            g.clock[g.position.side].running = true;
            e.limits.start_time = now_ms();
            break;
        case WHITE_CMD:
        case BLACK_CMD: unknown_command(word); break;
        case TIME:
        case OTIM:
            if (const char* n = next_token(args)) {
                const int who = command == TIME ? 0 : 1;
                g.told_time[who] = int32_t(std::clamp<int64_t>(int64_t(parse_int(n)) * 10, INT32_MIN, INT32_MAX));
                g.time_told[who] = true;
            }
            break;
        case LEVEL: set_level(e, args); break;
        case ST:
            // A negative time per move is refused: the clocks stay as they are.
            if (const char* n = next_token(args)) {
                const int32_t ms = seconds_ms(n);
                if (ms < 0)
                    std::printf("Error (st takes 0 or more seconds): %s\n", n);
                else
                    g.move_time = ms;
            }
            break;
        case SD:
            if (const char* n = next_token(args)) e.limits.depth = parse_int(n);
            break;
        case SETBOARD: set_board(e, args); break;
        case HINT:  // nothing to suggest before a search has found a move
            if (g.hint[0]) std::printf("Hint: %s\n", g.hint);
            break;
        case UNDO: take_back(e); break;
        case HARD: g.ponder_after_move = true; break;
        case EASY: g.ponder_after_move = false; break;
        case POST: g.post = true; break;
        case NOPOST: g.post = false; break;
        case ANALYZE:
            if (g.mode == XboardMode::Thinking) return not_legal_now(word);
            e.stop_search = true;
            g.expected_move = 0;
            g.search_current = false;
            g.mode = XboardMode::Analyzing;
            break;
        case MEMORY: set_memory(e, args); break;
        case EGTPATH:
            // The tables cannot change under a running search's probes.
            if (e.searching) {
                defer_command(e.input, diagnostic_prefix(e), word, args.cursor);
                break;
            }
            set_egtpath(e, args);
            break;
        case REJECTED: feature_rejected(e, args); break;
        case REMOVE:  // the engine's and the opponent's last moves
            take_back(e);
            take_back(e);
            break;
        case DRAW:
        case RANDOM:
        case NPS:
        case BK:
        case COMPUTER:
        case NAME:
        case RATING:
        case ACCEPTED:
        case XBOARD:  // a repeat: interfaces send it again when the engine was slow to answer
            break;
        case DOT:  // the status line of an analysis; other modes have none
            if (e.searching && g.mode == XboardMode::Analyzing) xboard_search_status(e);
            break;
        default:
            // The search's moves are made on the engine's position: a debug
            // command waits for the search to end.
            if (e.searching && is_debug_command(word)) {
                defer_command(e.input, diagnostic_prefix(e), word, args.cursor);
                break;
            }
            if (debug_command(e, word, args, &g.position)) break;
            if (g.bare_moves && has_move_shape(word)) {
                // The whole line is the move: "usermove" without its word.
                Tokenizer move = tokenize(e.input.line);
                xboard_usermove(e, move);
                break;
            }
            unknown_command(word);
            break;
    }
}

namespace {

// Reads the next line into input_line; false at the end of input, and once
// the interface can no longer be written to (nobody is left to answer).
bool read_input(Engine& e) {
    if (output_failed()) return false;
    const ReadStatus status = read_line(e.input.reader, e.input.line, INPUT_LINE_SIZE - 1);
    if (status == ReadStatus::Eof) return false;
    e.input.line_too_long = status == ReadStatus::TooLong;
    return true;
}

// Reads the next command and runs it; false when there is none to read.
bool read_command(Engine& e) {
    if (!read_input(e)) return false;
    xboard_handle_line(e);
    return true;
}

// Runs one search on the engine's copy of the game; table sizes and debug
// commands asked for meanwhile take effect once it has ended. False: no
// legal move.
bool run_search(Engine& e) {
    XboardGame& g = *e.xboard_game;
    bool searched = search_root(e);
    e.stop_search = true;
    e.pondering = false;
    if (g.pending_memory_mb) {
        fit_tables_to_memory(e, g.pending_memory_mb);
        g.pending_memory_mb = 0;
    }
    if (g.pending_tt_mb || g.pending_eval_cache_mb || g.pending_pawn_cache_mb) {
        resize_tables(e, g.pending_tt_mb, g.pending_eval_cache_mb, g.pending_pawn_cache_mb);
        g.pending_tt_mb = g.pending_eval_cache_mb = g.pending_pawn_cache_mb = 0;
    }
    xboard_back_tables(e);
    while (!e.input.closed && take_deferred_line(e.input, diagnostic_prefix(e))) xboard_handle_line(e);
    return searched;
}

// The engine's copy of the game, and the flags of a search whose result
// counts: pondering or not, infinite (an analysis) or not.
void set_up_search(Engine& e, bool pondering, bool infinite) {
    XboardGame& g = *e.xboard_game;
    e.position = g.position;
    e.pondering = pondering;
    e.stop_search = false;
    e.limits.infinite = infinite;
    g.discard_result = false;
    g.current_move_number = 0;
}

void think(Engine& e) {
    XboardGame& g = *e.xboard_game;
    // Time already gone on the engine's running clock (a ponder search given
    // up, a search discarded) is charged now: the search times itself from
    // its own start.
    XboardClock& clock = g.clock[g.position.side];
    // The interface's clocks (centiseconds) are the ones that count: its own
    // was read when the engine's clock started, and the time since is charged
    // below.
    for (int who = 0; who < 2; ++who) {
        if (!g.time_told[who]) continue;
        g.clock[who == 0 ? g.position.side : other(g.position.side)].time_left = g.told_time[who];
        g.time_told[who] = false;
    }
    if (clock.running) {
        int32_t t = now_ms();
        int64_t left = int64_t(clock.time_left) - ms_between(e.limits.start_time, t);
        clock.time_left = int32_t(std::max<int64_t>(left, INT32_MIN));
        e.limits.start_time = t;
    }
    set_up_search(e, false, false);
    limits_from_clocks(e);
    if (!run_search(e)) g.mode = XboardMode::Idle;
}

void ponder(Engine& e) {
    XboardGame& g = *e.xboard_game;
    g.search_current = true;
    set_up_search(e, true, false);
    make_move(e.position, g.expected_move);
    std::printf("Hint: %s\n", g.hint);
    limits_from_clocks(e);
    if (!run_search(e)) g.mode = XboardMode::Idle;
}

// An analysis that ends by itself (a depth limit, a forced mate) waits for
// the next command instead of starting again on the same game.
void analyze(Engine& e) {
    XboardGame& g = *e.xboard_game;
    g.search_current = true;
    set_up_search(e, false, true);
    // An ended game has nothing to search: its result is the analysis.
    if (!run_search(e)) xboard_no_moves_line(e);
}

// Whether line, past its leading blanks, begins with the whole word.
bool starts_with_word(const char* line, const char* word) {
    while (is_blank(*line)) ++line;
    const size_t n = std::strlen(word);
    return std::strncmp(line, word, n) == 0 && (is_blank(line[n]) || line[n] == 0);
}

}  // namespace

// Such an interface may never send a level (without one every search would
// run until "?") nor its clocks: 5 minutes for the whole game stand in until
// it does. A level with moves per control would presume time that may never
// come, and flag the engine once the interface's real clock has run out.
// Nor does it expect thinking output unless it asks for it with "post": it
// reads every line the engine writes, and one such interface (KDE's) takes
// the principal variations for moves and falls over them.
void xboard_protocol_1(Engine& e) {
    XboardGame& g = *e.xboard_game;
    g.bare_moves = true;
    g.post = false;
    for (int c = WHITE; c <= BLACK; ++c) g.level[c] = XboardLevel{5 * 60000, 0, 0};
    start_clocks_at_level(g);
    record_clocks(g);
}

void xboard_loop(bool ignore_sigint) {
    if (ignore_sigint) ignore_interrupt_signal();
    Engine e{};
    engine_init(e, PROTOCOL_XBOARD);
    e.output = XBOARD_OUTPUT;
    XboardGame game{};
    // A game the interface never set up with "new" or "setboard" is the
    // standard one: a board without kings has no moves to search or play.
    set_start_position(game.position);
    game.post = true;
    e.xboard_game = &game;
    allocate_default_tables(e);
    if (xboard_open(e))
        while (xboard_step(e)) {
        }
    quit_engine(e);
}

// An interface of protocol version 2 sends "protover" right after "xboard"
// (which it may repeat); any other line comes from one of version 1, which
// negotiates no features: it writes its moves bare and may never give a time
// control.
bool xboard_open(Engine& e) {
    do {
        if (!read_input(e)) return false;
    } while (!e.input.line_too_long && starts_with_word(e.input.line, "xboard"));
    if (!starts_with_word(e.input.line, "protover")) xboard_protocol_1(e);
    xboard_handle_line(e);
    return true;
}

// One turn of the loop: what the mode asks for.
bool xboard_step(Engine& e) {
    XboardGame& g = *e.xboard_game;
    switch (g.mode) {
        case XboardMode::Idle: return read_command(e);
        case XboardMode::Thinking: think(e); break;
        case XboardMode::Pondering:
            if (g.search_current) return read_command(e);
            ponder(e);
            break;
        case XboardMode::Analyzing:
            if (g.search_current) return read_command(e);
            analyze(e);
            break;
    }
    return !e.input.closed;
}
