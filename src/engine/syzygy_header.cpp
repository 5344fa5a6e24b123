// Walks a table file's header field by field, computing from each what the
// probing library will compute (the size of each index, the groups of
// pieces, the codes of the compression) and refusing any value that would
// send it outside the file, past its fixed arrays or into endless recursion.
// A sound file's regions then end exactly where its 16 bytes of checksum
// begin.
#include "engine/syzygy_header.h"

#include <cstring>

namespace {

// A table's material, from its name: counts by piece code (1 pawn .. 6 king,
// +8 for the second side).
struct Material {
    int count[16];
    int pieces;
    int pawns[2];  // of the leading colour (fewer pawns, when both have some), then the other
    bool symmetric, unique;
};

bool material_of(const char* name, Material& m) {
    std::memset(&m, 0, sizeof m);
    static const char LETTERS[] = "PNBRQK";
    int side = 0;
    for (const char* c = name; *c && *c != '.'; ++c) {
        if (*c == 'v') {
            if (side) return false;
            side = 1;
            continue;
        }
        const char* letter = std::strchr(LETTERS, *c);
        if (!letter || !*c) return false;
        ++m.count[int(letter - LETTERS) + 1 + 8 * side];
        ++m.pieces;
    }
    const int white = m.count[1], black = m.count[9];
    m.pawns[0] = white;
    m.pawns[1] = black;
    if (black > 0 && (white == 0 || black < white)) {
        m.pawns[0] = black;
        m.pawns[1] = white;
    }
    m.symmetric = std::memcmp(m.count, m.count + 8, 8 * sizeof(int)) == 0;
    for (int code = 1; code < 16; ++code)
        if ((code & 7) >= 1 && (code & 7) <= 5 && m.count[code] == 1) m.unique = true;
    return side == 1 && m.pieces >= 3 && m.pieces <= 7;
}

// C(n, k), 0 when k > n.
uint64_t binomial(int k, int n) {
    if (k < 0 || n < 0 || k > n) return 0;
    uint64_t r = 1;
    for (int i = 1; i <= k; ++i) r = r * uint64_t(n - k + i) / uint64_t(i);
    return r;
}

// Placements of `count` leading pawns with the foremost on the given file
// (a..d): the foremost pawn's squares are numbered 47 down, a2, h2, a3, h3
// .. and then the next file, and the others stand on squares numbered lower.
uint64_t lead_pawns_size(int count, int file) {
    uint64_t size = 0;
    for (int rank = 0; rank < 6; ++rank) size += binomial(count - 1, 47 - (file * 12 + rank * 2));
    return size;
}

struct Reader {
    const unsigned char* data;
    uint64_t size;  // of the part that holds tables (the checksum excluded)
    uint64_t at;
    const char* fault;

    bool has(uint64_t n) {
        if (fault) return false;
        if (at > size || n > size - at) fault = "header runs past the end of the file";
        return !fault;
    }
    unsigned byte(uint64_t offset) const { return data[offset]; }
    unsigned u16(uint64_t offset) const { return data[offset] | unsigned(data[offset + 1]) << 8; }
    uint32_t u32(uint64_t offset) const {
        return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
               uint32_t(data[offset + 3]) << 24;
    }
    void align(uint64_t to) { at = (at + to - 1) & ~(to - 1); }
};

// The sizes one compressed table's regions take: its sparse index, its block
// lengths and its blocks.
struct Pairs {
    bool single;
    unsigned flags;
    uint64_t index_bytes, lengths_bytes, block_bytes;
};

// The groups of one side's pieces as the library forms them, and the size of
// the index they span; 0 when the header's pieces or order cannot be the
// table's.
uint64_t table_size(const Material& m, const int* codes, int order0, int order1, int file, bool pawns) {
    // The pieces must be the material's, in either colour.
    int seen[16] = {0};
    for (int i = 0; i < m.pieces; ++i) {
        if (codes[i] == 0 || codes[i] == 7 || codes[i] == 8 || codes[i] == 15) return 0;
        ++seen[codes[i]];
    }
    bool same = true, flipped = true;
    for (int code = 0; code < 16; ++code) {
        same &= seen[code] == m.count[code];
        flipped &= seen[code] == m.count[code ^ 8];
    }
    if (!same && !flipped) return 0;
    const bool both_pawns = pawns && m.pawns[1] > 0;
    // The first group: the leading pawns (then the other side's pawns, a
    // group of their own), or the two kings, or three unique pieces when the
    // material has one beside the kings. The library takes these counts
    // from the material, so the header must list the pieces so.
    int length[8], n = 0;
    if (pawns) {
        length[n++] = m.pawns[0];
        if (both_pawns) length[n++] = m.pawns[1];
        for (int i = 0; i < m.pawns[0] + m.pawns[1]; ++i)
            if ((codes[i] & 7) != 1 || (codes[i] == codes[0]) != (i < m.pawns[0])) return 0;
    } else {
        length[n++] = m.unique ? 3 : 2;
        for (int i = 0; i < length[0]; ++i)
            if (seen[codes[i]] != 1) return 0;
    }
    // Then each run of equal pieces.
    for (int i = pawns ? m.pawns[0] + m.pawns[1] : length[0]; i < m.pieces;) {
        int j = i;
        while (j < m.pieces && codes[j] == codes[i]) ++j;
        length[n++] = j - i;
        i = j;
    }
    // Every group has its place in the order, the leading one at order0 and
    // the other side's pawns at order1.
    if (order0 >= n || (both_pawns && (order1 >= n || order1 == order0)) || (pawns && length[0] > 5)) return 0;
    int next = both_pawns ? 2 : 1;
    int free_squares = 64 - length[0] - (both_pawns ? length[1] : 0);
    uint64_t size = 1;
    for (int k = 0; next < n || k == order0 || k == order1; ++k) {
        uint64_t factor;
        if (k == order0)
            factor = pawns ? lead_pawns_size(length[0], file) : m.unique ? 31332 : 462;
        else if (both_pawns && k == order1)
            factor = binomial(length[1], 48 - length[0]);
        else {
            factor = binomial(length[next], free_squares);
            free_squares -= length[next++];
        }
        if (factor == 0) return 0;
        size *= factor;
        if (k > 16) return 0;
    }
    return size;
}

// Whether every pair of the symbols at pairs_at names existing symbols and
// no symbol is made of itself, however indirectly: the library computes
// each symbol's length by recursing through its pairs. A walk with an
// explicit stack, each symbol marked while it is open and once it is done.
bool pairs_acyclic(const Reader& r, uint64_t pairs_at, unsigned symbols) {
    enum : unsigned char { NEW, OPEN, DONE };
    unsigned char state[4096] = {};
    unsigned stack[4096], half[4096];
    for (unsigned root = 0; root < symbols; ++root) {
        if (state[root] == DONE) continue;
        int top = 0;
        stack[top] = root;
        half[top] = 0;
        state[root] = OPEN;
        while (top >= 0) {
            const unsigned s = stack[top];
            const uint64_t q = pairs_at + 3 * uint64_t(s);
            const unsigned left = r.byte(q) | (r.byte(q + 1) & 0xf) << 8;
            const unsigned right = r.byte(q + 1) >> 4 | r.byte(q + 2) << 4;
            if (right == 0xfff || half[top] == 2) {
                state[s] = DONE;
                --top;
                continue;
            }
            const unsigned child = half[top]++ == 0 ? left : right;
            if (child >= symbols || state[child] == OPEN) return false;
            if (state[child] == NEW) {
                state[child] = OPEN;
                stack[++top] = child;
                half[top] = 0;
            }
        }
    }
    return true;
}

// One table's compression header: block size, index span, blocks, code
// lengths, the symbols and their pairs. The library allocates by these
// numbers, writes one length per symbol and recurses through the pairs, so
// each must be one it can hold: a symbol's pair is made of earlier symbols
// (so the recursion ends), and every code the canonical lengths allow
// names a symbol that exists.
Pairs read_pairs(Reader& r, uint64_t table_entries, bool wdl) {
    Pairs p{};
    if (!r.has(1)) return p;
    p.flags = r.byte(r.at);
    if (p.flags & 0x80) {
        p.single = true;
        if (!r.has(2)) return p;
        if (wdl && r.byte(r.at + 1) > 4) r.fault = "single value out of range";
        r.at += 2;
        return p;
    }
    if (!r.has(12)) return p;
    const unsigned block_log = r.byte(r.at + 1), span_log = r.byte(r.at + 2), padding = r.byte(r.at + 3);
    const uint32_t blocks = r.u32(r.at + 4);
    const int max_length = int(r.byte(r.at + 8)), min_length = int(r.byte(r.at + 9));
    if (block_log == 0 || block_log > 32 || span_log == 0 || span_log > 31) {
        r.fault = "block size or index span out of range";
        return p;
    }
    if (min_length < 1 || max_length < min_length || max_length > 32) {
        r.fault = "code lengths out of range";
        return p;
    }
    const int lengths = max_length - min_length + 1;
    const uint64_t lowest = r.at + 10;
    r.at = lowest;
    if (!r.has(uint64_t(2) * lengths + 2)) return p;
    const unsigned symbols = r.u16(lowest + 2 * uint64_t(lengths));
    if (symbols == 0 || symbols > 4096) {
        r.fault = "symbol count out of range";
        return p;
    }
    const uint64_t pairs_at = lowest + 2 * uint64_t(lengths) + 2;
    r.at = pairs_at;
    if (!r.has(3 * uint64_t(symbols) + (symbols & 1))) return p;
    if (!pairs_acyclic(r, pairs_at, symbols)) {
        r.fault = "symbol pairs out of range or in a cycle";
        return p;
    }
    // The canonical code as the library builds it: base[i] the lowest code
    // of length min_length + i, left-aligned in 64 bits; the codes of a
    // length run up to the next shorter length's base.
    uint64_t base[32];
    base[lengths - 1] = 0;
    for (int i = lengths - 2; i >= 0; --i)
        base[i] = (base[i + 1] + r.u16(lowest + 2 * uint64_t(i)) - r.u16(lowest + 2 * uint64_t(i + 1))) / 2;
    unsigned __int128 ceiling = static_cast<unsigned __int128>(1) << 64;
    for (int i = 0; i < lengths; ++i) {
        const int bits = min_length + i;
        const uint64_t low = base[i] << (64 - bits);
        if (ceiling > low) {
            const unsigned __int128 highest = (ceiling - 1 - low) >> (64 - bits);
            if (r.u16(lowest + 2 * uint64_t(i)) + highest >= symbols) {
                r.fault = "codes name missing symbols";
                return p;
            }
            ceiling = low;
        }
    }
    r.at = pairs_at + 3 * uint64_t(symbols) + (symbols & 1);
    const uint64_t span = uint64_t(1) << span_log;
    p.index_bytes = 6 * ((table_entries + span - 1) / span);
    p.lengths_bytes = 2 * (uint64_t(blocks) + padding);
    p.block_bytes = uint64_t(blocks) << block_log;
    return p;
}

}  // namespace

const char* syzygy_header_fault(const unsigned char* data, uint64_t size, const char* name) {
    Material m;
    const size_t name_length = std::strlen(name);
    if (name_length < 6 || !material_of(name, m)) return "not a table's name";
    const bool wdl = std::strcmp(name + name_length - 5, ".rtbw") == 0;
    if (size < 80) return "wrong size";
    Reader r{data, size - 16, 4, nullptr};
    const bool pawns = m.count[1] + m.count[9] > 0;
    if (!r.has(1)) return r.fault;
    const unsigned flags = r.byte(4);
    // The count of pieces, whether there are pawns, and whether the material
    // differs between the sides (then a win/draw/loss file holds a table
    // for each side to move; a distance file holds one side only).
    if ((flags >> 4) != unsigned(m.pieces) || (flags & 12) != 0 || bool(flags & 2) != pawns ||
        bool(flags & 1) == m.symmetric)
        return "header flags do not fit the material";
    const int sides = wdl && !m.symmetric ? 2 : 1;
    const int files = pawns ? 4 : 1;
    const bool both_pawns = pawns && m.pawns[1] > 0;
    uint64_t entries[4][2];
    r.at = 5;
    for (int f = 0; f < files; ++f) {
        if (!r.has(uint64_t(1 + both_pawns + m.pieces))) return r.fault;
        for (int side = 0; side < sides; ++side) {
            auto nibble = [&](unsigned b) { return int(side ? b >> 4 : b & 0xf); };
            const int order0 = nibble(r.byte(r.at)), order1 = both_pawns ? nibble(r.byte(r.at + 1)) : 0xf;
            int codes[8];
            for (int i = 0; i < m.pieces; ++i) codes[i] = nibble(r.byte(r.at + 1 + both_pawns + i));
            entries[f][side] = table_size(m, codes, order0, order1, f, pawns);
            if (!entries[f][side]) return "pieces or their order do not fit the material";
        }
        r.at += 1 + both_pawns + m.pieces;
    }
    r.align(2);
    Pairs pairs[4][2];
    for (int f = 0; f < files; ++f)
        for (int side = 0; side < sides; ++side) {
            pairs[f][side] = read_pairs(r, entries[f][side], wdl);
            if (r.fault) return r.fault;
        }
    if (!wdl) {
        // The distance maps: four lists of bytes (or of 16-bit words).
        for (int f = 0; f < files; ++f) {
            if (!(pairs[f][0].flags & 2)) continue;
            const bool wide = pairs[f][0].flags & 16;
            if (wide) r.align(2);
            for (int i = 0; i < 4; ++i) {
                if (!r.has(wide ? 2 : 1)) return r.fault;
                r.at += wide ? 2 + 2 * uint64_t(r.u16(r.at)) : 1 + uint64_t(r.byte(r.at));
            }
        }
        r.align(2);
    }
    uint64_t end = r.at;
    for (int f = 0; f < files; ++f)
        for (int side = 0; side < sides; ++side) end += pairs[f][side].index_bytes;
    for (int f = 0; f < files; ++f)
        for (int side = 0; side < sides; ++side) end += pairs[f][side].lengths_bytes;
    for (int f = 0; f < files; ++f)
        for (int side = 0; side < sides; ++side) {
            end = (end + 63) & ~uint64_t(63);
            end += pairs[f][side].block_bytes;
        }
    if (end > size - 16) return "header describes more than the file holds";
    // The last blocks are padded to a multiple of 64 bytes, as every
    // table's blocks begin.
    if (((end + 63) & ~uint64_t(63)) != size - 16) return "header does not describe the whole file";
    return nullptr;
}
