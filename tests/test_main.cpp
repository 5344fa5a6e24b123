// Unit tests need the start-up tables and keys, built once as the engine does.
#include <gtest/gtest.h>

#include "core/bitboard.h"
#include "core/zobrist.h"
#include "eval/nnue.h"
#include "search/search.h"

int main(int argc, char** argv) {
    // Fixed keys: the levels' tests at fixed seeds give the same games every run.
    seed_random_with(1, 2);
    init_attack_tables();
    init_zobrist_keys();
    init_reduction_tables();
    nnue_init();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
