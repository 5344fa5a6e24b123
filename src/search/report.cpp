// The search statistics: the same seven lines under every protocol (an
// eighth with tablebases), behind the protocol's diagnostic prefix.
#include "search/report.h"

#include <cstdio>

namespace {

using ull = unsigned long long;

// A share in per cent; 0 when there is nothing to share.
double percent(uint64_t part, uint64_t base) { return base ? 100.0 * double(part) / double(base) : 0.0; }

}  // namespace

// Reads the counters of the current search only, since reset_search clears e.stats at the start of
// each one. The ull casts make every argument match %llu, whatever integer type the counter has.
void report_statistics(Engine& e) {
    if (!e.output.prefix) return;
    const char* p = e.output.prefix;
    const SearchStats& s = e.stats;
    // Hits are stored results that settled a node in tt_cutoff, not every probe that found an
    // entry; 50 of them in 200 nodes print as 25.00%.
    std::printf("%s Transposition Table: [Hits %llu (%.2f%%) | Moves %llu (%.2f%%) | IID calls: %llu (%.2f%%)]\n", p,
                ull(s.tt_hits), percent(s.tt_hits, s.nodes), ull(s.tt_moves), percent(s.tt_moves, s.nodes),
                ull(s.iid_calls), percent(s.iid_calls, s.nodes));
    std::printf("%s Evaluation:          [Calls %llu | Cache hits %llu (%.2f%%)]\n", p, ull(s.eval_calls),
                ull(s.eval_cache_hits), percent(s.eval_cache_hits, s.eval_calls));
    std::printf("%s Pawn evaluation:     [Calls %llu | Cache hits %llu (%.2f%%)]\n", p, ull(s.pawn_eval_calls),
                ull(s.pawn_cache_hits), percent(s.pawn_cache_hits, s.pawn_eval_calls));
    // The base is the tries, so this shows how often passing held beta.
    std::printf("%s Null move:           [Tries %llu | Cutoffs %llu (%.2f%%)]\n", p, ull(s.null_tries),
                ull(s.null_cutoffs), percent(s.null_cutoffs, s.null_tries));
    std::printf("%s Reductions:          [LMR %llu (%.2f%%) | Futility %llu (%.2f%%) | Razoring %llu (%.2f%%)]\n", p,
                ull(s.lmr_reductions), percent(s.lmr_reductions, s.nodes), ull(s.futility_prunes),
                percent(s.futility_prunes, s.nodes), ull(s.razoring_prunes), percent(s.razoring_prunes, s.nodes));
    // Each share has its own base: zero-window searches at PV nodes that beat alpha, and reduced
    // searches that had to be repeated at full depth.
    std::printf("%s Fail High:           [PV %llu (%.2f%%) | LMR %llu (%.2f%%)]\n", p, ull(s.pv_fail_highs),
                percent(s.pv_fail_highs, s.pv_zw_searches), ull(s.lmr_fail_highs),
                percent(s.lmr_fail_highs, s.lmr_reductions));
    // Counted before the exchange test in quiesce, so captures skipped there as losing are
    // included.
    std::printf("%s Quiescence Nodes:    [%llu (%.2f%%)]\n", p, ull(s.quiescence_nodes),
                percent(s.quiescence_nodes, s.nodes));
    // Includes the hit rank_root_moves adds for the root.
    if (e.tb_pieces) std::printf("%s Tablebase hits:      [%llu]\n", p, ull(s.tb_hits));
}
