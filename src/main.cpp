// Program entry: builds the start-up tables in their fixed order, makes the
// streams unbuffered and lets the first input line choose the protocol.
#include <cstring>

#include "core/bitboard.h"
#include "core/platform.h"
#include "core/zobrist.h"
#include "protocol/uci/uci.h"
#include "protocol/xboard/xboard.h"
#include "search/search.h"

int main() {
    seed_random();  // before the keys, which are drawn from the generator
    init_attack_tables();
    init_zobrist_keys();
    init_reduction_tables();
    set_unbuffered_streams();

    // Only the first nine characters decide; the rest of a longer line is
    // left for the command loop as the start of its first line.
    char first[10] = {};
    if (!read_first_line(first, 9)) return 0;
    bool plain = std::strncmp(first, "uci", 3) == 0 || std::strncmp(first, "xboard", 6) == 0;
    set_plain_protocol(plain);
    if (std::strncmp(first, "uci", 3) == 0) uci_loop();
    if (std::strncmp(first, "xboard", 6) == 0) xboard_loop(true);
    if (std::strncmp(first, "cuci", 4) == 0) uci_loop();
    if (std::strncmp(first, "cxboard", 7) == 0) xboard_loop(false);
    return 0;
}
