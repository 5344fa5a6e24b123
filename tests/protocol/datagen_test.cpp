// Self-play data: a seed index always gives the same game, and every line
// is a playable quiet position with a score and a result.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "protocol/debug/datagen.h"
#include "search/search_fixture.h"

namespace {

// The text generate_games writes for the seed range, and its totals.
std::string generated(uint64_t first, uint64_t count, int32_t nodes, DatagenTotals& totals) {
    Engine& e = fresh_engine(START_FEN);
    FILE* out = std::tmpfile();
    totals = generate_games(e, first, count, nodes, out);
    std::rewind(out);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    std::fclose(out);
    return text;
}

TEST(Datagen, SameSeedsSameGamesAndOtherSeedsOthers) {
    DatagenTotals a{}, b{}, c{};
    const std::string first = generated(3, 2, 600, a);
    EXPECT_EQ(generated(3, 2, 600, b), first);
    EXPECT_NE(generated(5, 2, 600, c), first);
    EXPECT_EQ(a.games, 2u);
    EXPECT_EQ(a.white_wins + a.black_wins + a.draws, 2u);
    // The second game of a range is the game of its own index.
    DatagenTotals d{};
    const std::string second = generated(4, 1, 600, d);
    EXPECT_EQ(first.substr(first.size() - second.size()), second);
}

TEST(Datagen, LinesAreQuietPositionsWithScoreAndResult) {
    DatagenTotals totals{};
    std::istringstream lines(generated(0, 6, 400, totals));
    uint64_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        SCOPED_TRACE(line);
        const size_t bar = line.find(" | "), bar2 = line.rfind(" | ");
        ASSERT_NE(bar, std::string::npos);
        ASSERT_NE(bar, bar2);
        Position pos;
        int version = FEN_STANDARD;
        ASSERT_TRUE(parse_fen(pos, line.substr(0, bar).c_str(), version));
        EXPECT_FALSE(pos.in_check);
        EXPECT_GT(count_legal_moves(pos), 0);
        const std::string score = line.substr(bar + 3, bar2 - bar - 3), result = line.substr(bar2 + 3);
        EXPECT_LT(std::abs(std::stoi(score)), TB_WIN_BOUND);
        EXPECT_TRUE(result == "1" || result == "0.5" || result == "0");
    }
    EXPECT_EQ(count, totals.positions);
    EXPECT_GT(count, 6u * 10);
}

}  // namespace
