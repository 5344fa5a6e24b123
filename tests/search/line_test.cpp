// The printed line: the search's moves continued from the table, each legal
// in its position, up to the depth (or the mate), a repetition or a bad move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moves/makemove.h"
#include "search/line.h"
#include "search_fixture.h"

namespace {

// The word of a move read in pos, else in the root position (a move of the
// other side, to stand for a table entry that does not fit its position).
Move word(const char* text, const Position& pos, const Position& root) {
    const Move m = parse_move(text, pos);
    return m != MOVE_INVALID ? m : parse_move(text, root);
}

// The moves as text, separated by spaces.
std::string line_text(const Engine& e, const Move* moves, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        char text[12];
        move_to_text(text, moves[i], e.position, e.fen_version);
        if (i) s += ' ';
        s += text;
    }
    return s;
}

struct LineCase {
    const char* name;
    std::vector<const char*> search;  // the search's own line
    std::vector<const char*> table;   // table moves along the way from the root
    int depth;
    int score;
    const char* printed;
};

TEST(FullLine, ContinuesFromTheTableAsFarAsItMay) {
    const LineCase cases[] = {
        {"the table carries a short line to its depth", {"e2e4"}, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}, 4, 20,
         "e2e4 e7e5 g1f3 b8c6"},
        {"a line as long as its depth is left as it is", {"e2e4", "e7e5"}, {"e2e4", "e7e5", "g1f3"}, 2, 20,
         "e2e4 e7e5"},
        {"a mate line goes on to the mate", {"e2e4"}, {"e2e4", "e7e5", "g1f3", "b8c6"}, 1, MATE_SCORE - 3,
         "e2e4 e7e5 g1f3"},
        {"a table move not legal in its position ends the line", {}, {"e2e4", "d2d4", "g1f3"}, 6, 0, "e2e4"},
        {"so does one of the search's own moves", {"e2e4", "d2d4"}, {}, 6, 0, "e2e4"},
        {"a repetition ends the line with the move that repeats", {"g1f3"},
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"}, 10, 0, "g1f3 g8f6 f3g1 f6g8"},
        {"an empty table adds nothing", {"d2d4"}, {}, 8, 0, "d2d4"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine& e = fresh_engine(START_FEN);
        const Position root = e.position;
        // Each table move is stored in the position the ones before it reach.
        int made = 0;
        for (const char* text : c.table) {
            const Move m = word(text, e.position, root);
            tt_store(e, 1, 1, TT_EXACT, 0, m);
            if (!is_legal_move(e.position, m)) break;
            make_move(e.position, m);
            ++made;
        }
        for (int i = 0; i < made; ++i) unmake_move(e.position);
        PvLine line{};
        line.depth = c.depth;
        line.score = c.score;
        // The search's moves are read one after another from the root.
        Position walk = root;
        for (size_t i = 0; i < c.search.size(); ++i) {
            line.pv[i] = word(c.search[i], walk, root);
            if (!is_legal_move(walk, line.pv[i])) break;
            make_move(walk, line.pv[i]);
        }
        Move out[MAX_PLY];
        const int n = full_line(e, line, out);
        EXPECT_EQ(line_text(e, out, n), c.printed);
        EXPECT_EQ(e.position.hash_key, root.hash_key);
        EXPECT_EQ(e.position.undo_count, root.undo_count);
    }
}

// A position of the game before the root counts as a repetition too.
TEST(FullLine, StopsAtAPositionOfTheGame) {
    Engine& e = fresh_engine(START_FEN);
    const char* game[] = {"g1f3", "g8f6"};
    for (const char* text : game) make_move(e.position, parse_move(text, e.position));
    const char* table[] = {"f3g1", "f6g8", "g1f3"};
    int made = 0;
    for (const char* text : table) {
        const Move m = parse_move(text, e.position);
        tt_store(e, 1, 1, TT_EXACT, 0, m);
        make_move(e.position, m);
        ++made;
    }
    for (int i = 0; i < made; ++i) unmake_move(e.position);
    PvLine line{};
    line.depth = 10;
    Move out[MAX_PLY];
    const int n = full_line(e, line, out);
    EXPECT_EQ(line_text(e, out, n), "f3g1 f6g8");  // back at the start of the game
}

}  // namespace
