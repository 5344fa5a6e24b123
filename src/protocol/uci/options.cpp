// UCI identification, the option list, "setoption" and the start-up
// allocation of the three hash tables.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "core/platform.h"
#include "core/version.h"
#include "engine/tables.h"
#include "protocol/uci/uci.h"

namespace {

enum Option : int {
    HASH, EVAL_CACHE_MB, PAWN_INFO_CACHE_MB, CLEAR_HASH, PONDER, MULTIPV, FEN_VERSION,
    UCI_SHOWCURRLINE, UCI_CHESS960, INFO_DEPTH, SYZYGY_PATH, SYZYGY_PROBE_DEPTH, SYZYGY_50_MOVE_RULE,
    SYZYGY_PROBE_LIMIT, OPTION_COUNT
};

constexpr const char* OPTION_NAMES[OPTION_COUNT] = {
    "Hash", "Eval_Cache_MB", "Pawn_Info_Cache_MB", "Clear_Hash", "Ponder", "MultiPV",
    "FEN_Version", "UCI_ShowCurrLine", "UCI_Chess960", "Info_Depth", "SyzygyPath", "SyzygyProbeDepth",
    "Syzygy50MoveRule", "SyzygyProbeLimit"};

constexpr int INFO_DEPTH_MAX = 64;
constexpr int SYZYGY_PROBE_DEPTH_MAX = 100;

// Megabytes actually held by a table of count entries (0 when absent).
unsigned long long held_mb(const void* storage, uint32_t count, uint32_t entry_size) {
    return storage ? (unsigned long long)count * entry_size / 1048576 : 0;
}

// Resizes one table; a shortfall is reported with the size that was kept.
bool resize_table(Engine& e, int option, uint32_t megabytes) {
    bool ok;
    unsigned long long kept;
    if (option == HASH) {
        ok = resize_tt(e, megabytes);
        kept = held_mb(e.tt_entries, e.tt_buckets, sizeof(TTBucket));
    } else if (option == EVAL_CACHE_MB) {
        ok = resize_eval_cache(e, megabytes);
        kept = held_mb(e.eval_cache_entries, e.eval_cache_count, sizeof(EvalCacheEntry));
    } else {
        ok = resize_pawn_cache(e, megabytes);
        kept = held_mb(e.pawn_cache_entries, e.pawn_cache_count, sizeof(PawnInfo));
    }
    if (!ok)
        std::printf("info string Error: could not allocate %s %u MB, using %llu MB\n", OPTION_NAMES[option],
                    megabytes, kept);
    return ok;
}

// The value token of "value V" after the option name, or nullptr.
const char* option_value(Tokenizer& t) {
    next_token(t);
    return next_token(t);
}

}  // namespace

// The reply to "uci": name, author, the options and "uciok".
void print_uci_identity() {
    std::printf("id name %s %s\n", ENGINE_NAME, ENGINE_VERSION);
    std::printf("id author Ansel Trevane\n");
    std::printf("option name %s type spin default %d min 1 max %d\n", OPTION_NAMES[HASH], DEFAULT_HASH_MB, MAX_TABLE_MB);
    std::printf("option name %s type spin default %d min 1 max %d\n", OPTION_NAMES[EVAL_CACHE_MB], DEFAULT_EVAL_CACHE_MB,
                MAX_TABLE_MB);
    std::printf("option name %s type spin default %d min 1 max %d\n", OPTION_NAMES[PAWN_INFO_CACHE_MB],
                DEFAULT_PAWN_CACHE_MB, MAX_TABLE_MB);
    std::printf("option name %s type button\n", OPTION_NAMES[CLEAR_HASH]);
    std::printf("option name %s type check default true\n", OPTION_NAMES[PONDER]);
    std::printf("option name %s type spin default 1 min 1 max 10\n", OPTION_NAMES[MULTIPV]);
    std::printf("option name %s type combo var Standard var X-FEN var Chess960 var Arena default Standard\n",
                OPTION_NAMES[FEN_VERSION]);
    std::printf("option name %s type check default false\n", OPTION_NAMES[UCI_SHOWCURRLINE]);
    std::printf("option name %s type check default false\n", OPTION_NAMES[UCI_CHESS960]);
    std::printf("option name %s type spin default 1 min 1 max %d\n", OPTION_NAMES[INFO_DEPTH], INFO_DEPTH_MAX);
    std::printf("option name %s type string default <empty>\n", OPTION_NAMES[SYZYGY_PATH]);
    std::printf("option name %s type spin default 1 min 1 max %d\n", OPTION_NAMES[SYZYGY_PROBE_DEPTH],
                SYZYGY_PROBE_DEPTH_MAX);
    std::printf("option name %s type check default true\n", OPTION_NAMES[SYZYGY_50_MOVE_RULE]);
    std::printf("option name %s type spin default %d min 0 max %d\n", OPTION_NAMES[SYZYGY_PROBE_LIMIT],
                SYZYGY_MAX_PIECES, SYZYGY_MAX_PIECES);
    std::printf("uciok\n");
}

// Castling notation named by the start of text; anything unknown is Arena.
int fen_version_from_text(const char* text) {
    if (!text) return FEN_ARENA;
    if (std::strncmp(text, "Standard", 8) == 0) return FEN_STANDARD;
    if (std::strncmp(text, "X-FEN", 5) == 0) return FEN_XFEN;
    if (std::strncmp(text, "Chess960", 8) == 0) return FEN_CHESS960;
    return FEN_ARENA;
}

// One option from "name N value V". Sizes of 0 or less are refused, larger
// than MAX_TABLE_MB taken as MAX_TABLE_MB; MultiPV is kept to 1..10.
bool setoption(Engine& e, Tokenizer& t) {
    next_token(t);  // "name"
    const char* name = next_token(t);
    if (!name) return false;
    int option = 0;
    while (option < OPTION_COUNT && std::strcmp(name, OPTION_NAMES[option]) != 0) ++option;

    switch (option) {
    case HASH:
    case EVAL_CACHE_MB:
    case PAWN_INFO_CACHE_MB: {
        const char* value = option_value(t);
        if (!value) return false;
        int32_t megabytes = parse_int(value);
        if (megabytes <= 0) return false;
        if (megabytes > MAX_TABLE_MB) megabytes = MAX_TABLE_MB;
        return resize_table(e, option, uint32_t(megabytes));
    }
    case CLEAR_HASH:
        clear_tables(e);
        return true;
    case PONDER:
        return true;
    case UCI_CHESS960: {
        // Without a value the option is taken without effect.
        const char* value = option_value(t);
        if (value && std::strcmp(value, "true") == 0) e.fen_version = FEN_CHESS960;
        if (value && std::strcmp(value, "false") == 0) e.fen_version = FEN_STANDARD;
        return true;
    }
    case MULTIPV: {
        const char* value = option_value(t);
        if (!value) return false;
        int32_t lines = parse_int(value);
        if (lines == 0) return false;
        e.multipv = lines < 1 ? 1 : lines > MAX_PV_LINES ? MAX_PV_LINES : lines;
        return true;
    }
    case FEN_VERSION: {
        const char* value = option_value(t);
        if (!value) return false;
        e.fen_version = fen_version_from_text(value);
        return true;
    }
    case INFO_DEPTH: {
        const char* value = option_value(t);
        if (!value) return false;
        e.info_depth = parse_int(value);
        return true;
    }
    case SYZYGY_PATH: {
        // The folders may hold blanks: the value is the rest of the line;
        // none at all is the empty path.
        next_token(t);  // "value"
        const SyzygyLoad r = set_syzygy_path(e, rest_of_line(t));
        std::printf("info string %s\n", r.message);
        return true;
    }
    case SYZYGY_PROBE_DEPTH:
    case SYZYGY_PROBE_LIMIT: {
        const char* value = option_value(t);
        if (!value) return false;
        const int32_t v = parse_int(value);
        if (option == SYZYGY_PROBE_DEPTH)
            e.syzygy_probe_depth = std::clamp(v, 1, SYZYGY_PROBE_DEPTH_MAX);
        else
            e.syzygy_probe_limit = std::clamp(v, 0, SYZYGY_MAX_PIECES);
        update_syzygy_limits(e);
        return true;
    }
    case SYZYGY_50_MOVE_RULE: {
        const char* value = option_value(t);
        if (value && std::strcmp(value, "true") == 0) e.syzygy_rule50 = true;
        if (value && std::strcmp(value, "false") == 0) e.syzygy_rule50 = false;
        return true;
    }
    default:  // UCI_ShowCurrLine is refused, and so is an unknown name
        return false;
    }
}

// The tables at start-up, from the option sizes.
void allocate_tables(Engine& e) {
    resize_table(e, HASH, e.tt_size_mb);
    resize_table(e, EVAL_CACHE_MB, e.eval_cache_mb);
    resize_table(e, PAWN_INFO_CACHE_MB, e.pawn_cache_mb);
}
