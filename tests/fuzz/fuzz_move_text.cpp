// Arbitrary bytes as move text against a few fixed positions. parse_move
// and parse_legal_move must agree with the generator, a legal result must
// make and unmake with the position restored, and its own text (in every
// castling notation) must read back as the same move.
#include <cstdint>
#include <cstring>

#include "board/fen.h"
#include "fuzz_check.h"
#include "fuzz_platform.h"
#include "moves/makemove.h"
#include "moves/move_text.h"
#include "moves/movegen.h"

namespace {

// Castling both ways, en passant, promotions, Chess960 rooks inside the
// corners, a position in check and one without legal moves.
constexpr const char* FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/Pp2P3/2N2Q1p/1PPBBPPP/R3K2R b KQkq a3 0 1",
    "n1r1k1rn/pP3p1p/8/8/8/8/Pp3P1P/N1R1K1RN w GCgc - 0 1",
    "1r2k1r1/8/8/8/8/8/8/1R2K1R1 b BGbg - 3 40",
    "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "r3k2r/1P6/8/2pP4/8/8/6p1/R3K2R w KQkq c6 0 1",
};
constexpr int FEN_COUNT = sizeof FENS / sizeof FENS[0];

Position positions[FEN_COUNT];
int versions[FEN_COUNT];
MoveEntry storage[MAX_MOVES];

bool generated(Position& pos, Move m) {
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    for (const MoveEntry* entry = list.begin; entry != list.end; ++entry)
        if (entry->move == m) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start_up();
    for (int i = 0; i < FEN_COUNT; ++i)
        if (!parse_fen(positions[i], FENS[i], versions[i])) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 64) return 0;
    static Position pos, before;
    pos = positions[data[0] % FEN_COUNT];
    before = pos;
    char text[72];
    std::memcpy(text, data + 1, size - 1);
    text[size - 1] = 0;

    const Move loose = parse_move(text, pos);
    FUZZ_REQUIRE(same_position(pos, before));
    const Move legal = parse_legal_move(text, pos);
    FUZZ_REQUIRE(same_position(pos, before));
    if (loose != MOVE_INVALID && generated(pos, loose))
        FUZZ_REQUIRE(legal == loose);
    else
        FUZZ_REQUIRE(legal == MOVE_INVALID);
    if (legal == MOVE_INVALID) return 0;

    for (int version = 0; version < 4; ++version) {
        char written[16];
        move_to_text(written, legal, pos, version);
        FUZZ_REQUIRE(parse_legal_move(written, pos) == legal);
    }
    make_move(pos, legal);
    check_position(pos);
    unmake_move(pos);
    FUZZ_REQUIRE(same_position(pos, before));
    return 0;
}
