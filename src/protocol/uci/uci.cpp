// The UCI command loop: engine set-up, the line reader and the command words.
// One line may carry several commands ("position", "go" with its limits);
// each word either lets the line go on or ends it.
#include "protocol/uci/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "core/platform.h"
#include "engine/tables.h"
#include "moves/makemove.h"
#include "moves/move_text.h"
#include "protocol/debug/debug.h"
#include "search/control.h"
#include "search/search.h"
#include "search/timeman.h"

namespace {

// The command words in dispatch order; the first exact match wins.
enum Word : int {
    ISREADY, PONDERHIT, STOP, SETOPTION, UCINEWGAME, POSITION, STARTPOS, FEN, MOVES, GO, PONDER,
    WTIME, BTIME, WINC, BINC, MOVESTOGO, INFINITE, DEPTH, NODES, MATE, MOVETIME, SEARCHMOVES,
    DEBUG, REGISTER, QUIT, WORD_COUNT
};

constexpr const char* WORDS[WORD_COUNT] = {
    "isready", "ponderhit", "stop", "setoption", "ucinewgame", "position", "startpos", "fen", "moves",
    "go", "ponder", "wtime", "btime", "winc", "binc", "movestogo", "infinite", "depth", "nodes", "mate",
    "movetime", "searchmoves", "debug", "register", "quit"};

constexpr int MAX_DEPTH_LIMIT = 64;
// The longest FEN text "position fen" takes, with its terminator; a longer
// one can only carry absurd move counters and is refused.
constexpr int FEN_TEXT_LIMIT = 104;
// Before a game outgrows the undo stack (leaving room for the search's own
// plies), the oldest records are dropped down to this many.
constexpr int HISTORY_KEPT = 200;

// Index of the command word token is, or WORD_COUNT for any other word.
int word_index(const char* token) {
    for (int i = 0; i < WORD_COUNT; ++i)
        if (std::strcmp(token, WORDS[i]) == 0) return i;
    return WORD_COUNT;
}

// Words that replace the position, touch the tables or start a search: while
// a search runs they must wait for it to end.
bool must_wait_for_search(int word, const char* token) {
    switch (word) {
    // A "go" gets its own search, and its own bestmove, once this one has ended.
    case SETOPTION: case UCINEWGAME: case POSITION: case STARTPOS: case FEN: case MOVES: case GO: return true;
    case WORD_COUNT: return is_debug_command(token);
    default: return false;
    }
}

// Joins the FEN fields (six, or four without the move counters, up to the
// word "moves") and sets the position from them. Any refusal (fields missing,
// too long, or no playable game) is reported and leaves the position as it was.
// Castling file letters (HAha) write this position's castling king-takes-rook;
// any other notation brings back the style the options select.
bool read_fen(Engine& e, Tokenizer& t) {
    char text[FEN_BUFFER_SIZE];
    const bool fits = join_fen_fields(t, text, FEN_TEXT_LIMIT, "moves");
    int style = e.option_fen_version;
    if (fits && parse_fen(e.position, text, style)) {
        e.fen_version = style;
        return true;
    }
    std::printf("info string Error: illegal FEN\n");
    return false;
}

// Plays every remaining token as a move; the first one that is not a legal
// move is reported and ends the list, so nothing illegal is ever made.
void play_moves(Engine& e, Tokenizer& t) {
    while (const char* token = next_token(t)) {
        if (e.position.undo_count >= UNDO_CAPACITY - MAX_PLY - 2) compact_history(e.position, HISTORY_KEPT);
        Move m = parse_legal_move(token, e.position);
        if (m == MOVE_INVALID) {
            std::printf("info string Error: illegal move %s\n", token);
            return;
        }
        make_move(e.position, m);
    }
}

// Whether the next token is one of go's own words (which end a list of moves
// and are never a value), or there is none.
bool go_word_or_end_next(const Tokenizer& t) {
    for (int w = PONDER; w <= SEARCHMOVES; ++w)
        if (next_token_is(t, WORDS[w])) return true;
    const char* p = t.cursor;
    while (is_blank(*p)) ++p;
    return *p == 0;
}

// Fills the root list with the legal moves named by the tokens up to the
// next word of "go" (duplicates once). The first illegal token ends the
// list; an empty list leaves the search free to consider every move.
void read_searchmoves(Engine& e, Tokenizer& t) {
    MoveList& root = e.ply_frames[0].moves;
    movelist_init(root, e.move_store, e.position);
    while (!go_word_or_end_next(t)) {
        const char* token = next_token(t);
        Move m = parse_legal_move(token, e.position);
        if (m == MOVE_INVALID) {
            std::printf("info string Error: illegal move %s\n", token);
            break;
        }
        bool listed = false;
        for (const MoveEntry* entry = root.begin; entry != root.end; ++entry) listed |= entry->move == m;
        if (listed) continue;
        root.end->move = m;
        ++root.end;
    }
    root.count = root.sort_limit = int32_t(root.end - root.begin);
    e.limits.searchmoves_given = root.count > 0;
}

// The limit field a word sets from the next token, or none.
int32_t* limit_field(Engine& e, int word) {
    switch (word) {
    case WTIME: return &e.limits.wtime;
    case BTIME: return &e.limits.btime;
    case WINC: return &e.limits.winc;
    case BINC: return &e.limits.binc;
    case MOVESTOGO: return &e.limits.movestogo;
    case DEPTH: return &e.limits.depth;
    case NODES: return &e.limits.nodes;
    case MATE: return &e.limits.mate;
    case MOVETIME: return &e.limits.movetime;
    default: return nullptr;
    }
}

}  // namespace

// Runs the search a line asked for, then every command that was held back
// during it (each of which may ask for another search), in arrival order.
bool uci_execute_line(Engine& e) {
    uci_handle_line(e);
    for (;;) {
        if (!e.stop_search) {
            if (!search_root(e)) {
                // An ended game. Analysed (infinite), its result is the
                // answer: mated or stalemate, at once. An infinite or ponder
                // search answers only once released, also with nothing to search.
                const bool analysis = e.limits.infinite;
                if (analysis) std::printf("info depth 0 score %s\n", e.position.in_check ? "mate 0" : "cp 0");
                e.searching = true;
                wait_for_release(e);
                e.searching = false;
                if (!analysis) std::printf("info string Error: No legal moves\n");
                std::printf("bestmove 0000\n");
            }
            reset_search_state(e);
            continue;
        }
        if (!take_deferred_line(e)) return !e.input_closed;  // after the end of input nothing more can arrive
        uci_handle_line(e);
    }
}

// The UCI main loop: the tables, the identity (the "uci" was read at
// start-up), then one line at a time; the end of the input is taken as
// "quit". The tables are backed before "uciok": the interface starts no
// clock until it has that answer, and a first search may follow with no
// "isready".
[[noreturn]] void uci_loop() {
    Engine e;
    engine_init(e, PROTOCOL_UCI);
    e.output = UCI_OUTPUT;
    allocate_tables(e);
    uci_back_tables(e);
    print_uci_identity();
    for (;;) {
        ReadStatus status = read_line(e.reader, e.input_line, INPUT_LINE_SIZE);
        if (status == ReadStatus::Eof) quit_engine(e);
        e.line_too_long = status == ReadStatus::TooLong;
        if (!uci_execute_line(e) || output_failed()) quit_engine(e);
    }
}

// Executes the commands of input_line, also when called from the polling of
// a running search; what would disturb that search is queued for after it.
void uci_handle_line(Engine& e) {
    if (e.line_too_long) {
        e.line_too_long = false;
        std::printf("info string Error: line too long\n");
        return;
    }
    Tokenizer t = tokenize(e.input_line);
    bool in_go = false;  // go's words follow: any other word is skipped
    while (const char* token = next_token(t)) {
        int word = word_index(token);
        if (in_go && word == WORD_COUNT) continue;
        if (e.searching && must_wait_for_search(word, token)) {
            defer_command(e, token, t.cursor);
            return;
        }
        switch (word) {
        case ISREADY:
            // Fresh tables are backed here; a running search, which backs
            // the pages it touches anyway, is not held up for it.
            uci_back_tables(e);
            std::printf("readyok\n");
            return;
        case PONDERHIT:
            ponder_hit(e);
            return;
        case STOP:
            e.stop_search = true;
            return;
        case SETOPTION:
            if (!setoption(e, t)) return;
            break;
        case UCINEWGAME:
            uci_back_tables(e);
            clear_tables(e);
            reset_search_state(e);
            e.fen_version = e.option_fen_version;
            return;
        case POSITION:
        case REGISTER:
            break;
        case STARTPOS:
            set_start_position(e.position);
            e.fen_version = e.option_fen_version;
            break;
        case FEN:
            if (!read_fen(e, t)) return;
            break;
        case MOVES:
            play_moves(e, t);
            return;
        case GO:
            e.stop_search = false;
            in_go = true;
            break;
        case PONDER:
            e.pondering = true;
            break;
        case INFINITE:
            e.limits.infinite = 1;
            break;
        case SEARCHMOVES:
            // The running search walks the root list: it is not rewritten under it.
            if (!e.searching) read_searchmoves(e, t);
            break;
        case DEBUG: {
            const char* value = next_token(t);
            e.debug = value && std::strncmp(value, "on", 2) == 0;
            break;
        }
        case QUIT:
            quit_engine(e);
        case WORD_COUNT:
            debug_command(e, token, t);
            return;
        default: {
            // A limit given no value is no limit: the word is reported and
            // the next word read as a word of its own.
            if (go_word_or_end_next(t)) {
                std::printf("info string Error: no value for %s\n", token);
                break;
            }
            const char* value = next_token(t);
            int32_t number = parse_int(value);
            if (word == DEPTH && number > MAX_DEPTH_LIMIT) number = MAX_DEPTH_LIMIT;
            *limit_field(e, word) = number;
            if (word == WTIME) e.limits.time_given[WHITE] = 1;
            if (word == BTIME) e.limits.time_given[BLACK] = 1;
            break;
        }
        }
    }
}
