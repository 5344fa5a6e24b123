// Syzygy endgame tablebases: loading the tables of a list of folders, the
// win/draw/loss probe of the search and the ranking of the root moves by the
// distance to the next capture or pawn move. The probing library keeps the
// tables in one process-wide state; a build without it has no tables and
// every probe fails.
#pragma once

#include "moves/move.h"

#if defined(TAVIK_SYZYGY)
constexpr bool SYZYGY_BUILT = true;
#else
constexpr bool SYZYGY_BUILT = false;
#endif

// Folders of a path are separated as the system separates the folders of PATH.
#if defined(_WIN32)
constexpr char SYZYGY_PATH_SEPARATOR = ';';
#else
constexpr char SYZYGY_PATH_SEPARATOR = ':';
#endif

constexpr int SYZYGY_MAX_PIECES = 7;
constexpr int SYZYGY_MESSAGE_SIZE = 320;
constexpr int SYZYGY_ERROR_LINES = 8;  // damaged files named one by one; the count covers the rest

// Results for the side to move. A cursed win is a win that the opponent can
// hold to a draw by the 50-move rule, a blessed loss its mirror image.
enum SyzygyWdl : int { WDL_LOSS = -2, WDL_BLESSED_LOSS = -1, WDL_DRAW = 0, WDL_CURSED_WIN = 1, WDL_WIN = 2 };
// Probe outcomes that are no result: no table answered, or a table file
// turned out damaged in the middle of a probe (every table is then off).
constexpr int SYZYGY_FAILED = 8;
constexpr int SYZYGY_FAULT = 9;

struct SyzygyLoad {
    bool ok;  // false: the path was refused and the previous tables stay
    bool not_found;  // refused because a folder is missing, or the build reads no tables
    int wdl_tables, dtz_tables;
    int damaged;  // files of table names left out as damaged
    int largest;  // pieces of the largest table in use after the call, 0 none
    char message[SYZYGY_MESSAGE_SIZE];  // one line for the user, no protocol prefix
    // Lines naming the first damaged files and why each is left out, to be
    // shown before message.
    int error_count;
    char errors[SYZYGY_ERROR_LINES][SYZYGY_MESSAGE_SIZE];
};

// Replaces the tables by those of the folders in path (separated by
// SYZYGY_PATH_SEPARATOR); "" and "<empty>" leave no tables. A folder that does
// not exist, or folders without one sound table file, change nothing. A file
// is sound when it is a regular file of a standard table's name, of a table's
// size, with its kind's header and the checksum published for its name at
// its end, and when a child process that opens it and probes it on a sample
// of positions neither dies nor hangs nor finds a result that differs from
// the best of its successors' (or, in a distance table, from the win/draw/
// loss table's); any other file is left out and named in errors.
SyzygyLoad syzygy_load(const char* path);
// Pieces of the largest table that can be probed; 0 when none is.
int syzygy_largest();

// The side to move's result in a position without castling rights whose
// half-move clock is 0; SYZYGY_FAILED or SYZYGY_FAULT when there is none.
int syzygy_probe_wdl(const Position& pos);

struct SyzygyRoot {
    int wdl;    // the result the kept moves hold
    int score;  // that result as a score of the root (TB_WIN_SCORE - 1 for a win)
    bool dtz;   // ranked by distance to zeroing; false: by win/draw/loss alone
};

// Ranks the moves of list (legal moves of pos, which has no castling rights)
// with the distance-to-zero tables, or with the win/draw/loss tables where a
// distance table is missing, and keeps only the moves of the best rank, in
// their order. With rule50, a win that the 50-move rule would turn into a
// draw ranks below every win within the rule; among wins, the distance
// tables keep only the moves nearest to the next zeroing move, so that the
// kept moves make progress. Returns SYZYGY_FAILED or SYZYGY_FAULT, and
// leaves list alone, when any move could not be ranked; else 0.
int syzygy_filter_root(Position& pos, bool rule50, MoveList& list, SyzygyRoot& out);
