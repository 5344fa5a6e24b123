// The feature lines announced in answer to "protover", the engine's
// options, the check made when the interface rejects a feature, and the
// table sizes the options and "memory" ask for.
#include <cstdio>
#include <cstring>

#include "core/platform.h"
#include "core/version.h"
#include "engine/tables.h"
#include "protocol/xboard/features.h"

namespace {

struct Feature {
    const char* name;
    const char* value;  // nullptr: the name and version, quoted
    bool essential;  // the engine cannot work correctly without it
};

constexpr Feature FEATURES[] = {
    {"ping", "1", false},      {"setboard", "1", true},  {"san", "0", true},
    {"usermove", "1", false},  {"time", "0", true},      {"draw", "1", false},
    {"sigint", "0", true},     {"sigterm", "0", true},   {"reuse", "1", false},
    {"analyze", "1", false},   {"myname", nullptr, false},
    {"variants", "\"normal,fischerandom\"", false},      {"colors", "0", false},
    {"ics", "0", true},        {"pause", "0", false},    {"nps", "1", false},
    {"debug", "1", false},     {"memory", "1", false},   {"smp", "0", false},
    {"playother", "1", false}, {"egt", "\"syzygy\"", false},
};

struct SizeOption {
    const char* name;
    int default_mb;
};
constexpr SizeOption SIZE_OPTIONS[] = {
    {"Transposition_Table_MB", DEFAULT_HASH_MB},
    {"Eval_Cache_MB", DEFAULT_EVAL_CACHE_MB},
    {"Pawn_Info_Cache_MB", DEFAULT_PAWN_CACHE_MB}};

// The number of result lines, one thinking line each, as UCI's MultiPV.
constexpr const char* MULTIPV_OPTION = "MultiPV";

// The time the interface and the pipe take per move, as UCI's Move Overhead.
constexpr const char* MOVE_OVERHEAD_OPTION = "Move_Overhead";

// The tablebase settings, under their UCI names (0 to 100 and 0 to 7 are
// the whole ranges; the probe depth starts at 1).
struct SyzygyOption {
    const char* name;
    int32_t min, max;
    int32_t Engine::*field;
};
constexpr SyzygyOption SYZYGY_OPTIONS[] = {{"SyzygyProbeDepth", 1, 100, &Engine::syzygy_probe_depth},
                                           {"SyzygyProbeLimit", 0, SYZYGY_MAX_PIECES, &Engine::syzygy_probe_limit}};
constexpr const char* SYZYGY_RULE_OPTION = "Syzygy50MoveRule";

// The engine's own opening book, under the UCI names; the interface's book
// stays the interface's.
constexpr const char* OWN_BOOK_OPTION = "OwnBook";
constexpr const char* BOOK_FILE_OPTION = "BookFile";

// "BookFile=PATH": the path is the rest of the line, blanks and "=" included.
void set_book_file(Engine& e, const char* path) {
    const BookLoad r = book_open(e.book, path);
    if (!r.message[0]) return;
    // A refusal is the user's to see; a book taken is only a diagnostic.
    std::printf("%s %s\n", r.ok ? "#" : "telluser", r.message);
}

// The learned evaluation, as UCI's Use NNUE and EvalFile.
constexpr const char* USE_NNUE_OPTION = "Use_NNUE";
constexpr const char* EVAL_FILE_OPTION = "EvalFile";

// "EvalFile=PATH": the path is the rest of the line; a refused file keeps
// the network in use, and is the user's to see.
void set_eval_file(const char* path) {
    const NnueLoad r = nnue_load(path);
    std::printf("%s %s\n", r.ok ? "#" : "telluser", r.message);
}

// The playing level, as UCI's UCI_LimitStrength and UCI_Elo.
constexpr const char* LIMIT_STRENGTH_OPTION = "Limit_Strength";
constexpr const char* ELO_OPTION = "Elo";

// A whole number from 0 to max, else -1.
int32_t whole_number(const char* text, int32_t max) {
    int32_t n = 0;
    if (!*text) return -1;
    for (const char* d = text; *d; ++d) {
        if (*d < '0' || *d > '9') return -1;
        n = n * 10 + (*d - '0');
        if (n > max) return -1;
    }
    return n;
}

// A -check option's value, 0 or 1, into flag; anything else is refused.
void set_check(const char* name, const char* value, bool& flag) {
    const int32_t on = whole_number(value, 1);
    if (on < 0)
        std::printf("Error (%s takes 0 or 1): %s\n", name, value);
    else
        flag = on == 1;
}

// Splits "name=value" at the first "="; the value ends at the next "=".
// False when there is no "=".
bool split_option(char* token, char*& name, char*& value) {
    char* eq = std::strchr(token, '=');
    if (!eq) return false;
    *eq = 0;
    name = token;
    value = eq + 1;
    if (char* end = std::strchr(value, '=')) *end = 0;
    return true;
}

}  // namespace

void send_features(XboardGame&) {
    std::printf("feature done=0\n");
    for (const Feature& f : FEATURES) {
        if (f.value)
            std::printf("feature %s=%s\n", f.name, f.value);
        else  // the name and version
            std::printf("feature %s=\"%s %s\"\n", f.name, ENGINE_NAME, ENGINE_VERSION);
    }
    for (const SizeOption& o : SIZE_OPTIONS)
        std::printf("feature option=\"%s -spin %d 1 %d\"\n", o.name, o.default_mb, MAX_TABLE_MB);
    std::printf("feature option=\"%s -check 0\"\n", "Debug");
    std::printf("feature option=\"%s -spin 1 1 %d\"\n", MULTIPV_OPTION, MAX_PV_LINES);
    std::printf("feature option=\"%s -spin %d 0 %d\"\n", MOVE_OVERHEAD_OPTION, DEFAULT_MOVE_OVERHEAD_MS,
                MAX_MOVE_OVERHEAD_MS);
    std::printf("feature option=\"%s -spin 1 %d %d\"\n", SYZYGY_OPTIONS[0].name, SYZYGY_OPTIONS[0].min,
                SYZYGY_OPTIONS[0].max);
    std::printf("feature option=\"%s -check 1\"\n", SYZYGY_RULE_OPTION);
    std::printf("feature option=\"%s -spin %d %d %d\"\n", SYZYGY_OPTIONS[1].name, SYZYGY_MAX_PIECES,
                SYZYGY_OPTIONS[1].min, SYZYGY_OPTIONS[1].max);
    std::printf("feature option=\"%s -check 0\"\n", OWN_BOOK_OPTION);
    std::printf("feature option=\"%s -file \"\n", BOOK_FILE_OPTION);
    std::printf("feature option=\"%s -check 0\"\n", LIMIT_STRENGTH_OPTION);
    std::printf("feature option=\"%s -spin %d %d %d\"\n", ELO_OPTION, LEVEL_ELO_MAX, LEVEL_ELO_MIN, LEVEL_ELO_MAX);
    std::printf("feature option=\"%s -check 1\"\n", USE_NNUE_OPTION);
    std::printf("feature option=\"%s -file <internal>\"\n", EVAL_FILE_OPTION);
    std::printf("feature done=1\n");
}

// The value of "NAME=VALUE ..." when token begins with name and "=": the
// rest of the line from there (paths may hold blanks), into path.
bool path_option(const char* token, const char* name, Tokenizer& args, char (&path)[BOOK_PATH_SIZE + 1]) {
    const size_t n = std::strlen(name);
    if (!token || std::strncmp(token, name, n) != 0 || token[n] != '=') return false;
    const char* rest = rest_of_line(args);
    std::snprintf(path, sizeof path, "%s%s%s", token + n + 1, *rest ? " " : "", rest);
    return true;
}

void xboard_option(Engine& e, Tokenizer& args) {
    char* token = next_token(args);
    char *name, *value;
    char path[BOOK_PATH_SIZE + 1];
    if (path_option(token, BOOK_FILE_OPTION, args, path)) {
        set_book_file(e, path);
        return;
    }
    if (path_option(token, EVAL_FILE_OPTION, args, path)) {
        set_eval_file(path);
        return;
    }
    if (!token || !split_option(token, name, value)) return;
    uint32_t sizes[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (std::strcmp(name, SIZE_OPTIONS[i].name) != 0) continue;
        int32_t mb = parse_int(value);
        if (mb <= 0) return;
        sizes[i] = clamp_table_mb(mb);
        resize_tables(e, sizes[0], sizes[1], sizes[2]);
        xboard_back_tables(e);
        return;
    }
    if (std::strcmp(name, "Debug") == 0) {
        e.debug = parse_int(value) != 0;
        if (e.debug) std::printf("# Debug output enabled\n");
    } else if (std::strcmp(name, MULTIPV_OPTION) == 0) {
        const int32_t lines = whole_number(value, MAX_PV_LINES);
        if (lines < 1) {
            std::printf("Error (%s takes 1 to %d): %s\n", MULTIPV_OPTION, MAX_PV_LINES, value);
        } else if (lines != e.multipv) {
            e.multipv = lines;
            // An analysis starts again to show them; a game search keeps its lines.
            if (e.xboard_game->mode == XboardMode::Analyzing) {
                e.stop_search = true;
                e.xboard_game->search_current = false;
            }
        }
    } else if (std::strcmp(name, MOVE_OVERHEAD_OPTION) == 0) {
        // Read by the time allocation when a search starts: safe at any time.
        const int32_t ms = whole_number(value, MAX_MOVE_OVERHEAD_MS);
        if (ms < 0)
            std::printf("Error (%s takes 0 to %d ms): %s\n", MOVE_OVERHEAD_OPTION, MAX_MOVE_OVERHEAD_MS, value);
        else
            e.move_overhead = ms;
    } else if (std::strcmp(name, OWN_BOOK_OPTION) == 0) {
        set_check(OWN_BOOK_OPTION, value, e.own_book);
    } else if (std::strcmp(name, USE_NNUE_OPTION) == 0) {
        // Read when a search starts, as the level below.
        set_check(USE_NNUE_OPTION, value, e.nnue_enabled);
    } else if (std::strcmp(name, SYZYGY_RULE_OPTION) == 0) {
        set_check(SYZYGY_RULE_OPTION, value, e.syzygy_rule50);
    } else if (std::strcmp(name, LIMIT_STRENGTH_OPTION) == 0) {
        // Read when a search starts, as the level below.
        set_check(LIMIT_STRENGTH_OPTION, value, e.limit_strength);
    } else if (std::strcmp(name, ELO_OPTION) == 0) {
        const int32_t elo = whole_number(value, LEVEL_ELO_MAX);
        if (elo < LEVEL_ELO_MIN)
            std::printf("Error (%s takes %d to %d): %s\n", ELO_OPTION, LEVEL_ELO_MIN, LEVEL_ELO_MAX, value);
        else
            e.uci_elo = elo;
    } else {
        // The limits are read at every node: a search under way takes them at once.
        for (const SyzygyOption& o : SYZYGY_OPTIONS) {
            if (std::strcmp(name, o.name) != 0) continue;
            const int32_t n = whole_number(value, o.max);
            if (n < o.min)
                std::printf("Error (%s takes %d to %d): %s\n", o.name, o.min, o.max, value);
            else
                e.*o.field = n;
            update_syzygy_limits(e);
        }
    }
}

void feature_rejected(Engine& e, Tokenizer& args) {
    const char* name = next_token(args);
    if (!name) return;
    // Without the word the interface falls back to the older form of moves.
    if (std::strcmp(name, "usermove") == 0) e.xboard_game->bare_moves = true;
    for (const Feature& f : FEATURES)
        if (f.essential && std::strcmp(name, f.name) == 0) {
            std::printf("# Feature \"%s\" is essential for ", f.name);
            std::printf("%s %s to work correctly.\n", ENGINE_NAME, ENGINE_VERSION);
            return;
        }
}

namespace {

void resize_tables_telling(Engine& e, uint32_t tt_mb, uint32_t eval_mb, uint32_t pawn_mb, const char* tell) {
    XboardGame& g = *e.xboard_game;
    if (e.searching) {
        if (tt_mb) g.pending_tt_mb = tt_mb;
        if (eval_mb) g.pending_eval_cache_mb = eval_mb;
        if (pawn_mb) g.pending_pawn_cache_mb = pawn_mb;
        return;
    }
    // A shortfall (the machine's memory, or the system's refusal) is told
    // with the size that was had instead.
    auto resize = [&e, tell](bool (*resize_table)(Engine&, uint32_t), const uint32_t& size_mb, uint32_t asked,
                       const char* name) {
        if (asked && !resize_table(e, asked))
            std::printf("%s %s %u MB cannot be had, using %u MB\n", tell, name, asked, size_mb);
    };
    resize(resize_tt, e.tt_size_mb, tt_mb, SIZE_OPTIONS[0].name);
    resize(resize_eval_cache, e.eval_cache_mb, eval_mb, SIZE_OPTIONS[1].name);
    resize(resize_pawn_cache, e.pawn_cache_mb, pawn_mb, SIZE_OPTIONS[2].name);
}

}  // namespace

void resize_tables(Engine& e, uint32_t tt_mb, uint32_t eval_mb, uint32_t pawn_mb) {
    resize_tables_telling(e, tt_mb, eval_mb, pawn_mb, "telluser");
}

void allocate_default_tables(Engine& e) {
    resize_tables_telling(e, e.tt_size_mb, e.eval_cache_mb, e.pawn_cache_mb, "#");
}

void fit_tables_to_memory(Engine& e, uint32_t total_mb) {
    if (e.searching) {
        e.xboard_game->pending_memory_mb = total_mb;
        return;
    }
    if (!fit_tables(e, total_mb))
        std::printf("telluser memory %u MB cannot be had, using %u MB\n", total_mb, tables_mb(e));
}

void xboard_back_tables(Engine& e) {
    if (e.searching) return;  // the running search keeps the tables it probes
    back_tables(e, "telluser", SIZE_OPTIONS[0].name);
}
