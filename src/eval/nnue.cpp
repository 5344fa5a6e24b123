// The learned evaluation: the network's weights (built in, or loaded from a
// file), the accumulators brought up to date from the undo records, and the
// integer inference, vectorised where the build targets AVX2, SSE2 or
// WebAssembly SIMD and a plain loop elsewhere, all with the same integers:
// 16-bit sums wrap, and 32-bit sums wrap the same in any order.
#include "eval/nnue.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "eval/nnue_builtin.h"
#include "moves/move.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

// TAVIK_NNUE_PLAIN builds the plain loops on any target, to compare them.
#if defined(TAVIK_NNUE_PLAIN)
#elif defined(__AVX2__)
#include <immintrin.h>
#define NNUE_SIMD 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#define NNUE_SIMD 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define NNUE_SIMD 1
#endif

namespace {

// The network in use, and the file read into memory before it may replace it.
NnueWeights active;
uint32_t active_id = 0;
unsigned char file_bytes[NNUE_FILE_BYTES];

#if !defined(NNUE_SIMD)
#elif defined(__AVX2__)
using Vec = __m256i;
constexpr int LANES = 16;
inline Vec load(const int16_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store(int16_t* p, Vec v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
inline Vec add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
inline Vec sub16(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
inline Vec clamp16(Vec v) {
    return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(NNUE_QA));
}
inline Vec mul16(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
inline Vec dot16(Vec a, Vec b) { return _mm256_madd_epi16(a, b); }
inline Vec add32(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
inline Vec zero32() { return _mm256_setzero_si256(); }
inline uint32_t sum32(Vec v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return uint32_t(_mm_cvtsi128_si32(s));
}
#elif defined(__SSE2__)
using Vec = __m128i;
constexpr int LANES = 8;
inline Vec load(const int16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(int16_t* p, Vec v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
inline Vec add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
inline Vec sub16(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
inline Vec clamp16(Vec v) { return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(NNUE_QA)); }
inline Vec mul16(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
inline Vec dot16(Vec a, Vec b) { return _mm_madd_epi16(a, b); }
inline Vec add32(Vec a, Vec b) { return _mm_add_epi32(a, b); }
inline Vec zero32() { return _mm_setzero_si128(); }
inline uint32_t sum32(Vec v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return uint32_t(_mm_cvtsi128_si32(v));
}
#elif defined(__wasm_simd128__)
using Vec = v128_t;
constexpr int LANES = 8;
inline Vec load(const int16_t* p) { return wasm_v128_load(p); }
inline void store(int16_t* p, Vec v) { wasm_v128_store(p, v); }
inline Vec add16(Vec a, Vec b) { return wasm_i16x8_add(a, b); }
inline Vec sub16(Vec a, Vec b) { return wasm_i16x8_sub(a, b); }
inline Vec clamp16(Vec v) { return wasm_i16x8_min(wasm_i16x8_max(v, wasm_i16x8_splat(0)), wasm_i16x8_splat(NNUE_QA)); }
inline Vec mul16(Vec a, Vec b) { return wasm_i16x8_mul(a, b); }
inline Vec dot16(Vec a, Vec b) { return wasm_i32x4_dot_i16x8(a, b); }
inline Vec add32(Vec a, Vec b) { return wasm_i32x4_add(a, b); }
inline Vec zero32() { return wasm_i32x4_splat(0); }
inline uint32_t sum32(Vec v) {
    return uint32_t(wasm_i32x4_extract_lane(v, 0)) + uint32_t(wasm_i32x4_extract_lane(v, 1)) +
           uint32_t(wasm_i32x4_extract_lane(v, 2)) + uint32_t(wasm_i32x4_extract_lane(v, 3));
}
#endif

// 16-bit arithmetic that wraps as the vector instructions do.
inline int16_t wrap_add(int16_t a, int16_t b) { return int16_t(uint16_t(a) + uint16_t(b)); }
inline int16_t wrap_sub(int16_t a, int16_t b) { return int16_t(uint16_t(a) - uint16_t(b)); }

// dst = src + the columns of add - the columns of sub, for one perspective
// (with no columns a copy).
template <int Adds, int Subs>
inline void update_columns(const int16_t* src, int16_t* dst, const int* add, const int* sub) {
    const int16_t* plus[Adds > 0 ? Adds : 1];
    const int16_t* minus[Subs > 0 ? Subs : 1];
    for (int a = 0; a < Adds; ++a) plus[a] = active.ft_weights[add[a]];
    for (int s = 0; s < Subs; ++s) minus[s] = active.ft_weights[sub[s]];
#ifdef NNUE_SIMD
    for (int i = 0; i < NNUE_HIDDEN; i += LANES) {
        Vec v = load(src + i);
        for (int a = 0; a < Adds; ++a) v = add16(v, load(plus[a] + i));
        for (int s = 0; s < Subs; ++s) v = sub16(v, load(minus[s] + i));
        store(dst + i, v);
    }
#else
    for (int i = 0; i < NNUE_HIDDEN; ++i) {
        int16_t v = src[i];
        for (int a = 0; a < Adds; ++a) v = wrap_add(v, plus[a][i]);
        for (int s = 0; s < Subs; ++s) v = wrap_sub(v, minus[s][i]);
        dst[i] = v;
    }
#endif
}

// The pieces a move puts on and takes off the board, for both perspectives.
struct Change {
    int adds, subs;
    int add[2][2], sub[2][2];  // [perspective][piece]
};

inline void put(Change& c, int color, int type, int square) {
    for (int p = 0; p < 2; ++p) c.add[p][c.adds] = nnue_feature(p, color, type, square);
    ++c.adds;
}
inline void take(Change& c, int color, int type, int square) {
    for (int p = 0; p < 2; ++p) c.sub[p][c.subs] = nnue_feature(p, color, type, square);
    ++c.subs;
}

// What the move of an undo record changed, made by colour us: the moving
// piece (or its promotion) leaves and arrives, a captured piece leaves
// (beside the destination for en passant), and castling moves king and rook,
// which in Chess960 may land on each other's squares: the columns are
// sums, so the order of the changes does not matter.
Change change_of(const Position& pos, const UndoRecord& r, int us) {
    Change c{};
    const Move m = r.move;
    const int them = other(us);
    if (m == NULL_MOVE) return c;
    if (is_castling(m)) {
        const int side = (m == WHITE_OO || m == BLACK_OO) ? KING_SIDE : QUEEN_SIDE;
        take(c, us, KING, pos.castle_squares[us][KING_START]);
        take(c, us, ROOK, pos.castle_squares[us][side]);
        put(c, us, KING, CASTLE_KING_TO[us][side]);
        put(c, us, ROOK, CASTLE_ROOK_TO[us][side]);
        return c;
    }
    const int from = from_square(m), to = to_square(m);
    const int p = moving_piece(m), x = captured_piece(m), q = promotion_piece(m);
    take(c, us, p, from);
    put(c, us, q ? q : p, to);
    if (x)
        take(c, them, x, to);
    else if (p == PAWN && to == r.ep_square)
        take(c, them, PAWN, to - pawn_push(us));
    return c;
}

void apply(const Change& c, const NnueAccumulator& src, NnueAccumulator& dst) {
    for (int p = 0; p < 2; ++p) {
        const int16_t* s = src.values[p];
        int16_t* d = dst.values[p];
        if (c.adds == 0)
            update_columns<0, 0>(s, d, nullptr, nullptr);
        else if (c.adds == 1 && c.subs == 1)
            update_columns<1, 1>(s, d, c.add[p], c.sub[p]);
        else if (c.adds == 1)
            update_columns<1, 2>(s, d, c.add[p], c.sub[p]);
        else
            update_columns<2, 2>(s, d, c.add[p], c.sub[p]);
    }
}

inline uint32_t read_le(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// The weights of a file image whose header has been checked.
void decode(const unsigned char* bytes, NnueWeights& w) {
    const unsigned char* p = bytes + NNUE_HEADER_BYTES;
    auto next16 = [&p]() {
        const int16_t v = int16_t(uint16_t(read_le(p, 2)));
        p += 2;
        return v;
    };
    for (auto& column : w.ft_weights)
        for (int16_t& v : column) v = next16();
    for (int16_t& v : w.ft_bias) v = next16();
    for (int16_t& v : w.out_weights) v = next16();
    w.out_bias = int32_t(read_le(p, 4));
}

// Why an image of NNUE_FILE_BYTES bytes is no network, or nullptr.
const char* header_fault(const unsigned char* bytes, char* detail, size_t size) {
    if (std::memcmp(bytes, "TAVIKNN1", 8) != 0) return "it does not begin with TAVIKNN1";
    const uint32_t hidden = read_le(bytes + 8, 4);
    if (hidden != NNUE_HIDDEN) {
        std::snprintf(detail, size, "its hidden size is %u, not %d", hidden, NNUE_HIDDEN);
        return detail;
    }
    if (read_le(bytes + 12, 4) != nnue_checksum(bytes + NNUE_HEADER_BYTES, NNUE_FILE_BYTES - NNUE_HEADER_BYTES))
        return "its checksum does not match its contents";
    return nullptr;
}

// Opens path for reading when it is a regular file (a FIFO would wait for a
// writer, a folder or device has no network in it) of the network's size.
// -1: no such file (or out of reach), -2: not a regular file, -3: wrong
// size (in size), else a descriptor.
int open_network(const char* path, long long& size) {
#if defined(_WIN32)
    struct _stat64 st {};
    if (_stat64(path, &st) != 0) return -1;
    if ((st.st_mode & _S_IFMT) != _S_IFREG) return -2;
    size = st.st_size;
    if (size_t(size) != NNUE_FILE_BYTES) return -3;
    const int fd = _open(path, _O_RDONLY | _O_BINARY);
    return fd < 0 ? -1 : fd;
#else
    // Opened without waiting, then asked what it is: no window between a
    // test of the path and the opening.
    const int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -2;
    }
    size = st.st_size;
    if (size_t(size) != NNUE_FILE_BYTES) {
        close(fd);
        return -3;
    }
    return fd;
#endif
}

// The whole file into file_bytes; false when it could not all be read.
bool read_network(int fd) {
    size_t done = 0;
    while (done < NNUE_FILE_BYTES) {
#if defined(_WIN32)
        const int n = _read(fd, file_bytes + done, unsigned(NNUE_FILE_BYTES - done));
#else
        const ssize_t n = read(fd, file_bytes + done, NNUE_FILE_BYTES - done);
#endif
        if (n <= 0) break;
        done += size_t(n);
    }
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
    return done == NNUE_FILE_BYTES;
}

void use_network(const unsigned char* bytes) {
    decode(bytes, active);
    ++active_id;
}

}  // namespace

uint32_t nnue_checksum(const unsigned char* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

const NnueWeights& nnue_weights() { return active; }
uint32_t nnue_net_id() { return active_id; }

void nnue_init() { use_network(NNUE_BUILTIN); }

NnueLoad nnue_load(const char* path) {
    NnueLoad r{};
    constexpr size_t PATH_LIMIT = 1024;
    if (!*path || std::strcmp(path, "<internal>") == 0) {
        use_network(NNUE_BUILTIN);
        r.ok = true;
        std::snprintf(r.message, sizeof r.message, "Network <internal> loaded (checksum %08x)",
                      read_le(NNUE_BUILTIN + 12, 4));
        return r;
    }
    if (std::strlen(path) >= PATH_LIMIT) {
        std::snprintf(r.message, sizeof r.message, "Error: the network path is too long: %.*s", int(PATH_LIMIT), path);
        return r;
    }
    long long size = 0;
    const int fd = open_network(path, size);
    if (fd == -1) {
        std::snprintf(r.message, sizeof r.message, "Error: cannot open the network %s", path);
        return r;
    }
    if (fd == -2 || fd == -3) {
        char why[80];
        if (fd == -2)
            std::snprintf(why, sizeof why, "not a regular file");
        else
            std::snprintf(why, sizeof why, "its size is %lld bytes, not %zu", size, NNUE_FILE_BYTES);
        std::snprintf(r.message, sizeof r.message, "Error: %s is no network (%s)", path, why);
        return r;
    }
    if (!read_network(fd)) {
        std::snprintf(r.message, sizeof r.message, "Error: cannot read the network %s", path);
        return r;
    }
    char detail[80];
    if (const char* fault = header_fault(file_bytes, detail, sizeof detail)) {
        std::snprintf(r.message, sizeof r.message, "Error: %s is no network (%s)", path, fault);
        return r;
    }
    use_network(file_bytes);
    r.ok = true;
    std::snprintf(r.message, sizeof r.message, "Network %s loaded (checksum %08x)", path, read_le(file_bytes + 12, 4));
    return r;
}

void nnue_refresh(const Position& pos, int16_t (&out)[2][NNUE_HIDDEN]) {
    for (int p = 0; p < 2; ++p) {
        std::memcpy(out[p], active.ft_bias, sizeof out[p]);
        for (int c = 0; c < 2; ++c)
            for (int t = PAWN; t <= KING; ++t)
                for (Bitboard b = pos.pieces[c][t]; b;) {
                    const int f = nnue_feature(p, c, t, pop_lsb(b));
                    update_columns<1, 0>(out[p], out[p], &f, nullptr);
                }
    }
}

// The nearest accumulator up to date on the path (a search makes its root's
// first), then the moves since, each leaving its accumulator for the nodes
// below it that follow: every node's is made at most once, and only where
// something below it is evaluated. With none on the path, the current one
// from nothing. Taking a move back needs nothing: the parent's accumulator
// is still in its slot.
const NnueAccumulator& nnue_accumulator(const Position& pos, NnueStack& stack) {
    const int top = pos.undo_count;
    auto slot = [&stack](int i) -> NnueAccumulator& { return stack.slots[i & (NNUE_STACK_SIZE - 1)]; };
    auto key_at = [&pos, top](int i) { return i == top ? pos.hash_key : pos.undo_stack[i].hash_key; };
    auto current = [&](int i) {
        const NnueAccumulator& a = slot(i);
        return a.index == i && a.net == active_id && a.key == key_at(i);
    };
    auto stamp = [&](int i) {
        NnueAccumulator& a = slot(i);
        a.index = i;
        a.net = active_id;
        a.key = key_at(i);
    };
    if (current(top)) return slot(top);

    const int lowest = top - (NNUE_STACK_SIZE - 1) > 0 ? top - (NNUE_STACK_SIZE - 1) : 0;
    int base = top - 1;
    while (base >= lowest && !current(base)) --base;
    if (base < lowest) {
        nnue_refresh(pos, slot(top).values);
        stamp(top);
        return slot(top);
    }
    for (int i = base; i < top; ++i) {
        const int mover = pos.side ^ ((top - i) & 1);
        apply(change_of(pos, pos.undo_stack[i], mover), slot(i), slot(i + 1));
        stamp(i + 1);
    }
    return slot(top);
}

// sum = stm . (clamp^2 * w[0..N)) + other . (clamp^2 * w[N..2N)), 32 bits
// wrapping; the product clamp * w fits 16 bits for weights within +-127 (a
// file's larger weights wrap there the same in every build).
int nnue_output(const int16_t* stm, const int16_t* other) {
    const int16_t* w = active.out_weights;
    uint32_t sum = 0;
#ifdef NNUE_SIMD
    // Four sums side by side, so that the additions do not wait on each other.
    Vec total[4] = {zero32(), zero32(), zero32(), zero32()};
    for (int i = 0; i < NNUE_HIDDEN; i += 2 * LANES) {
        for (int k = 0; k < 2; ++k) {
            const Vec a = clamp16(load(stm + i + k * LANES)), b = clamp16(load(other + i + k * LANES));
            total[k] = add32(total[k], dot16(mul16(a, load(w + i + k * LANES)), a));
            total[2 + k] = add32(total[2 + k], dot16(mul16(b, load(w + NNUE_HIDDEN + i + k * LANES)), b));
        }
    }
    sum = sum32(add32(add32(total[0], total[1]), add32(total[2], total[3])));
#else
    auto clamp = [](int16_t v) { return int32_t(v < 0 ? 0 : v > NNUE_QA ? NNUE_QA : v); };
    for (int i = 0; i < NNUE_HIDDEN; ++i) {
        const int32_t a = clamp(stm[i]), b = clamp(other[i]);
        sum += uint32_t(int32_t(int16_t(a * w[i])) * a);
        sum += uint32_t(int32_t(int16_t(b * w[NNUE_HIDDEN + i])) * b);
    }
#endif
    const int64_t v = (int64_t(int32_t(sum)) / NNUE_QA + active.out_bias) * NNUE_SCALE / (NNUE_QA * NNUE_QB);
    return int(v);
}

int nnue_evaluate(const Position& pos, NnueStack& stack) {
    const NnueAccumulator& a = nnue_accumulator(pos, stack);
    const int v = nnue_output(a.values[pos.side], a.values[other(pos.side)]);
    return v > NNUE_VALUE_LIMIT ? NNUE_VALUE_LIMIT : v < -NNUE_VALUE_LIMIT ? -NNUE_VALUE_LIMIT : v;
}
