// Arbitrary bytes as FEN text. A text the reader accepts must give a sound
// position; writing it and reading the result back must give the same text,
// and every legal move of it must make and unmake cleanly.
#include <cstdint>
#include <cstring>

#include "board/fen.h"
#include "fuzz_check.h"
#include "fuzz_platform.h"
#include "moves/makemove.h"
#include "moves/movegen.h"

namespace {

MoveEntry storage[MAX_MOVES];

void check_moves(Position& pos) {
    MoveList list;
    movelist_init(list, storage, pos);
    generate_moves(list);
    const Position before = pos;
    for (const MoveEntry* entry = list.begin; entry != list.end; ++entry) {
        make_move(pos, entry->move);
        check_position(pos);
        unmake_move(pos);
        FUZZ_REQUIRE(same_position(pos, before));
    }
    FUZZ_REQUIRE(perft(pos, 2) < 100000);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_start_up();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 512) return 0;
    // The first byte is the castling notation in force before the read.
    int fen_version = data[0] & 3;
    char text[520];
    std::memcpy(text, data + 1, size - 1);
    text[size - 1] = 0;

    static Position pos, again;
    if (!parse_fen(pos, text, fen_version)) return 0;
    FUZZ_REQUIRE(fen_version >= 0 && fen_version <= 3);
    check_position(pos);
    FUZZ_REQUIRE(pos.undo_count == 0);

    char written[FEN_BUFFER_SIZE + 16];
    std::memset(written, 'x', sizeof written);
    write_fen(pos, written);
    FUZZ_REQUIRE(std::memchr(written, 0, FEN_BUFFER_SIZE) != nullptr);
    int version_again = fen_version;
    FUZZ_REQUIRE(parse_fen(again, written, version_again));
    check_position(again);
    char rewritten[FEN_BUFFER_SIZE];
    write_fen(again, rewritten);
    FUZZ_REQUIRE(std::strcmp(written, rewritten) == 0);
    FUZZ_REQUIRE(std::memcmp(pos.board, again.board, sizeof pos.board) == 0);
    FUZZ_REQUIRE(pos.hash_key == again.hash_key);

    check_moves(pos);
    return 0;
}
