// UCI identification, the option table with its "uci" lines and "setoption",
// and the start-up allocation of the three hash tables. Each option is one
// row: its name, kind, announced default and range or values, and the step
// that takes a checked value. Names are matched without regard to case;
// values of check and combo options must be one of those announced.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "core/platform.h"
#include "core/version.h"
#include "engine/tables.h"
#include "protocol/uci/uci.h"

namespace {

enum class Kind { Spin, Check, Combo, Button, String };

constexpr int INFO_DEPTH_MAX = 64;
constexpr int SYZYGY_PROBE_DEPTH_MAX = 100;
// Longer than any option name: a longer one names none.
constexpr int NAME_SIZE = 64;

// The castling notations of FEN_Version, in FenVersion order.
constexpr const char* FEN_VERSIONS[] = {"Standard", "X-FEN", "Chess960", "Arena", nullptr};

// A value checked against the option's kind: the number of a spin, 1 or 0
// for a check, the index of a combo's value, the text of a string.
struct Value {
    const char* text;  // nullptr: the command gave none
    int32_t number;
};

struct UciOption {
    const char* name;
    Kind kind;
    int32_t default_value, min, max;  // a spin's range; a check's default 0 or 1; a combo's default index
    const char* const* vars;          // a combo's values, ended by nullptr
    // Takes the value; true when the setting was taken and the line may go on.
    bool (*take)(Engine& e, Value v);
    const char* default_text = nullptr;  // a string's, when it is not <empty>
};

void value_error(const char* name, const char* value) {
    std::printf("info string Error: invalid value %s for option %s\n", value, name);
}

// Resizes one table; a shortfall (the machine's memory, or the system's
// refusal) is reported with the size that was had instead.
bool resize_reporting(Engine& e, const char* name, bool (*resize)(Engine&, uint32_t), const uint32_t& size_mb,
                      uint32_t asked) {
    if (resize(e, asked)) return true;
    std::printf("info string %s %u MB cannot be had, using %u MB\n", name, asked, size_mb);
    return false;
}

// A size below 1 MB is refused; above the 8192 MB announced, held to it.
// The new table is backed at once.
bool take_table(Engine& e, const char* name, bool (*resize)(Engine&, uint32_t), const uint32_t& size_mb,
                Value v) {
    if (v.number <= 0) {
        value_error(name, v.text);
        return false;
    }
    const bool had = resize_reporting(e, name, resize, size_mb, clamp_table_mb(v.number));
    // Backed now, while no clock runs: an interface may send "go" next
    // without "isready", and backing a large table can take seconds.
    uci_back_tables(e);
    return had;
}

bool take_hash(Engine& e, Value v) { return take_table(e, "Hash", resize_tt, e.tt_size_mb, v); }
bool take_eval_cache(Engine& e, Value v) {
    return take_table(e, "Eval_Cache_MB", resize_eval_cache, e.eval_cache_mb, v);
}
bool take_pawn_cache(Engine& e, Value v) {
    return take_table(e, "Pawn_Info_Cache_MB", resize_pawn_cache, e.pawn_cache_mb, v);
}

bool take_clear_hash(Engine& e, Value) {
    clear_tables(e);
    return true;
}

bool take_without_effect(Engine&, Value) { return true; }

// UCI_ShowCurrLine is announced but never shown: the setting is not taken.
bool refuse(Engine&, Value) { return false; }

// MultiPV keeps to the ten result lines the search holds; 0 is refused.
bool take_multipv(Engine& e, Value v) {
    if (v.number == 0) {
        value_error("MultiPV", v.text);
        return false;
    }
    e.multipv = std::clamp(v.number, 1, MAX_PV_LINES);
    return true;
}

// The castling style the options select; a position written with file
// letters replaces it only until the next position.
void select_style(Engine& e, int fen_version) { e.fen_version = e.option_fen_version = fen_version; }

bool take_fen_version(Engine& e, Value v) {
    select_style(e, v.number);
    return true;
}

// Without a value the option is taken without effect.
bool take_chess960(Engine& e, Value v) {
    if (v.text) select_style(e, v.number ? FEN_CHESS960 : FEN_STANDARD);
    return true;
}

bool take_info_depth(Engine& e, Value v) {
    e.info_depth = v.number;
    return true;
}

// The folders may hold blanks: the value is the rest of the line; none at
// all is the empty path.
bool take_syzygy_path(Engine& e, Value v) {
    const SyzygyLoad r = set_syzygy_path(e, v.text ? v.text : "");
    for (int i = 0; i < r.error_count; ++i) std::printf("info string %s\n", r.errors[i]);
    std::printf("info string %s\n", r.message);
    return true;
}

bool take_syzygy_probe_depth(Engine& e, Value v) {
    e.syzygy_probe_depth = std::clamp(v.number, 1, SYZYGY_PROBE_DEPTH_MAX);
    update_syzygy_limits(e);
    return true;
}

bool take_syzygy_50_move_rule(Engine& e, Value v) {
    if (v.text) e.syzygy_rule50 = v.number != 0;
    return true;
}

bool take_syzygy_probe_limit(Engine& e, Value v) {
    e.syzygy_probe_limit = std::clamp(v.number, 0, SYZYGY_MAX_PIECES);
    update_syzygy_limits(e);
    return true;
}

bool take_move_overhead(Engine& e, Value v) {
    e.move_overhead = std::clamp(v.number, 0, MAX_MOVE_OVERHEAD_MS);
    return true;
}

bool take_own_book(Engine& e, Value v) {
    if (v.text) e.own_book = v.number != 0;
    return true;
}

// The path may hold blanks: the value is the rest of the line. A refused
// path keeps the book that was open.
bool take_book_file(Engine& e, Value v) {
    const BookLoad r = book_open(e.book, v.text ? v.text : "");
    if (r.message[0]) std::printf("info string %s\n", r.message);
    return true;
}

// Without a value the option is taken without effect.
bool take_limit_strength(Engine& e, Value v) {
    if (v.text) e.limit_strength = v.number != 0;
    return true;
}

// A level outside the scale is refused, the level unchanged.
bool take_uci_elo(Engine& e, Value v) {
    if (v.number < LEVEL_ELO_MIN || v.number > LEVEL_ELO_MAX) {
        value_error("UCI_Elo", v.text);
        return false;
    }
    e.uci_elo = v.number;
    return true;
}

// Read when a search starts: safe at any time.
bool take_use_nnue(Engine& e, Value v) {
    if (v.text) e.nnue_enabled = v.number != 0;
    return true;
}

// The path may hold blanks: the value is the rest of the line. A refused
// file keeps the network in use; none at all is the built-in one.
bool take_eval_file(Engine&, Value v) {
    const NnueLoad r = nnue_load(v.text ? v.text : "");
    std::printf("info string %s\n", r.message);
    return true;
}

// The options in the order "uci" announces them.
constexpr UciOption OPTIONS[] = {
    {"Hash", Kind::Spin, DEFAULT_HASH_MB, MIN_TABLE_MB, MAX_TABLE_MB, nullptr, take_hash},
    {"Eval_Cache_MB", Kind::Spin, DEFAULT_EVAL_CACHE_MB, MIN_TABLE_MB, MAX_TABLE_MB, nullptr, take_eval_cache},
    {"Pawn_Info_Cache_MB", Kind::Spin, DEFAULT_PAWN_CACHE_MB, MIN_TABLE_MB, MAX_TABLE_MB, nullptr, take_pawn_cache},
    {"Clear_Hash", Kind::Button, 0, 0, 0, nullptr, take_clear_hash},
    {"Ponder", Kind::Check, 1, 0, 1, nullptr, take_without_effect},
    {"MultiPV", Kind::Spin, 1, 1, MAX_PV_LINES, nullptr, take_multipv},
    {"FEN_Version", Kind::Combo, 0, 0, 0, FEN_VERSIONS, take_fen_version},
    {"UCI_ShowCurrLine", Kind::Check, 0, 0, 1, nullptr, refuse},
    {"UCI_Chess960", Kind::Check, 0, 0, 1, nullptr, take_chess960},
    {"Info_Depth", Kind::Spin, 1, 1, INFO_DEPTH_MAX, nullptr, take_info_depth},
    {"SyzygyPath", Kind::String, 0, 0, 0, nullptr, take_syzygy_path},
    {"SyzygyProbeDepth", Kind::Spin, 1, 1, SYZYGY_PROBE_DEPTH_MAX, nullptr, take_syzygy_probe_depth},
    {"Syzygy50MoveRule", Kind::Check, 1, 0, 1, nullptr, take_syzygy_50_move_rule},
    {"SyzygyProbeLimit", Kind::Spin, SYZYGY_MAX_PIECES, 0, SYZYGY_MAX_PIECES, nullptr, take_syzygy_probe_limit},
    {"Move Overhead", Kind::Spin, DEFAULT_MOVE_OVERHEAD_MS, 0, MAX_MOVE_OVERHEAD_MS, nullptr, take_move_overhead},
    {"OwnBook", Kind::Check, 0, 0, 1, nullptr, take_own_book},
    {"BookFile", Kind::String, 0, 0, 0, nullptr, take_book_file},
    {"UCI_LimitStrength", Kind::Check, 0, 0, 1, nullptr, take_limit_strength},
    {"UCI_Elo", Kind::Spin, LEVEL_ELO_MAX, LEVEL_ELO_MIN, LEVEL_ELO_MAX, nullptr, take_uci_elo},
    {"Use NNUE", Kind::Check, 1, 0, 1, nullptr, take_use_nnue},
    {"EvalFile", Kind::String, 0, 0, 0, nullptr, take_eval_file, "<internal>"},
};

bool same_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const char x = *a >= 'A' && *a <= 'Z' ? char(*a - 'A' + 'a') : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? char(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

const UciOption* find_option(const char* name) {
    for (const UciOption& o : OPTIONS)
        if (same_ignoring_case(name, o.name)) return &o;
    return nullptr;
}

// A whole decimal number, optionally signed; read saturated to 32 bits.
bool is_number(const char* text) {
    if (*text == '+' || *text == '-') ++text;
    if (!*text) return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// Checks the value against the option's kind and fills in its number; false
// (reported) when it is not one the option takes.
bool check_value(const UciOption& o, Value& v) {
    if (!v.text) {
        // A check or a button may come without a value; the others need one.
        if (o.kind == Kind::Check || o.kind == Kind::Button || o.kind == Kind::String) return true;
        std::printf("info string Error: option %s needs a value\n", o.name);
        return false;
    }
    switch (o.kind) {
        case Kind::Spin:
            v.number = parse_int(v.text);
            if (is_number(v.text)) return true;
            break;
        case Kind::Check:
            v.number = std::strcmp(v.text, "true") == 0;
            if (v.number || std::strcmp(v.text, "false") == 0) return true;
            break;
        case Kind::Combo:
            for (int i = 0; o.vars[i]; ++i)
                if (std::strcmp(v.text, o.vars[i]) == 0) {
                    v.number = i;
                    return true;
                }
            break;
        case Kind::Button:
        case Kind::String: return true;
    }
    value_error(o.name, v.text);
    return false;
}

void print_option(const UciOption& o) {
    std::printf("option name %s type ", o.name);
    switch (o.kind) {
        case Kind::Spin: std::printf("spin default %d min %d max %d\n", o.default_value, o.min, o.max); break;
        case Kind::Check: std::printf("check default %s\n", o.default_value ? "true" : "false"); break;
        case Kind::Combo:
            std::printf("combo");
            for (int i = 0; o.vars[i]; ++i) std::printf(" var %s", o.vars[i]);
            std::printf(" default %s\n", o.vars[o.default_value]);
            break;
        case Kind::Button: std::printf("button\n"); break;
        case Kind::String: std::printf("string default %s\n", o.default_text ? o.default_text : "<empty>"); break;
    }
}

}  // namespace

// The reply to "uci": name, author, the options and "uciok".
void print_uci_identity() {
    std::printf("id name %s %s\n", ENGINE_NAME, ENGINE_VERSION);
    std::printf("id author %s\n", ENGINE_AUTHOR);
    for (const UciOption& o : OPTIONS) print_option(o);
    std::printf("uciok\n");
}

// The castling notation (a FenVersion) named exactly by text; -1 for any
// other text.
int fen_version_from_text(const char* text) {
    for (int i = 0; text && FEN_VERSIONS[i]; ++i)
        if (std::strcmp(text, FEN_VERSIONS[i]) == 0) return i;
    return -1;
}

// One option from "name N value V", where the name may hold blanks ("Move
// Overhead"). An unknown name, or a value the option does not take, changes
// nothing and is reported in one line.
bool setoption(Engine& e, Tokenizer& t) {
    next_token(t);  // "name"
    char name[NAME_SIZE] = "";
    bool fits = true, has_value = false;
    while (const char* word = next_token(t)) {
        if (std::strcmp(word, "value") == 0) {
            has_value = true;
            break;
        }
        const size_t used = std::strlen(name), n = std::strlen(word);
        if (used + n + 2 > sizeof name) {
            fits = false;
            continue;
        }
        if (used) name[used] = ' ';
        std::memcpy(name + used + (used ? 1 : 0), word, n + 1);
    }
    if (!name[0]) {
        std::printf("info string Error: setoption without an option name\n");
        return false;
    }
    const UciOption* o = fits ? find_option(name) : nullptr;
    if (!o) {
        std::printf("info string Error: unknown option %s\n", name);
        return false;
    }
    Value v{nullptr, 0};
    if (has_value) {
        v.text = o->kind == Kind::String ? rest_of_line(t) : next_token(t);
        if (o->kind == Kind::String && v.text && !*v.text) v.text = nullptr;
    }
    if (!check_value(*o, v)) return false;
    return o->take(e, v);
}

// The tables at start-up, from the option sizes; a shortfall is reported.
void allocate_tables(Engine& e) {
    resize_reporting(e, "Hash", resize_tt, e.tt_size_mb, e.tt_size_mb);
    resize_reporting(e, "Eval_Cache_MB", resize_eval_cache, e.eval_cache_mb, e.eval_cache_mb);
    resize_reporting(e, "Pawn_Info_Cache_MB", resize_pawn_cache, e.pawn_cache_mb, e.pawn_cache_mb);
}

void uci_back_tables(Engine& e) {
    if (e.searching) return;  // the running search keeps the tables it probes
    back_tables(e, "info string", "Hash");
}
