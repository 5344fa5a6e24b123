// Perft counts of the reference positions: generation, make/unmake, FEN
// reading and castling in standard chess and Chess960 all meet here.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/fen.h"
#include "moves/movegen.h"

namespace {

struct PerftLine {
    std::string id;
    std::string fen;
    std::vector<uint64_t> counts;  // counts[d - 1] for depth d
};

std::vector<PerftLine> read_perft_file() {
    std::vector<PerftLine> lines;
    std::ifstream in(std::string(TAVIK_TEST_DATA) + "/perft.epd");
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty()) continue;
        PerftLine line;
        std::stringstream fields(text);
        std::string field;
        std::getline(fields, line.fen, ';');
        while (line.fen.size() && line.fen.back() == ' ') line.fen.pop_back();
        while (std::getline(fields, field, ';')) {
            std::stringstream words(field);
            std::string key, value;
            words >> key >> value;
            if (key == "id") line.id = value;
            if (key.size() == 2 && key[0] == 'D') line.counts.push_back(std::stoull(value));
        }
        lines.push_back(line);
    }
    return lines;
}

// Depths whose count stays below this are checked, which keeps the whole run
// at about fourteen million leaves.
constexpr uint64_t NODE_LIMIT = 1000000;

TEST(Perft, ReferencePositions) {
    const std::vector<PerftLine> lines = read_perft_file();
    ASSERT_EQ(lines.size(), 41u);
    static Position pos;
    for (const PerftLine& line : lines) {
        int fen_version = 0;
        ASSERT_TRUE(parse_fen(pos, line.fen.c_str(), fen_version)) << line.id;
        for (size_t d = 1; d <= line.counts.size() && (d == 1 || line.counts[d - 1] <= NODE_LIMIT); ++d)
            EXPECT_EQ(perft(pos, int(d)), line.counts[d - 1]) << line.id << " depth " << d;
    }
}

}  // namespace
