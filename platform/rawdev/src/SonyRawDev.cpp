// The RAW development library: checks the settings record, unpacks a RAW mosaic payload
// and develops it, by bilinear demosaic at full size and by colour-wise box means at the
// reduced sizes. Built twice: plainly, and with SONYRAWDEV_TESTING for the test variant.
#include "sonyrawdev/SonyRawDev.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <immintrin.h>
#include <sched.h>
#include <thread>
#include <vector>

#ifdef SONYRAWDEV_TESTING
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "sonyrawdev/SonyRawDevTesting.h"
#endif

namespace {

template <class T>
T Get(const void* rec, uint32_t offset) {
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(rec) + offset, sizeof v);
    return v;
}

template <class T>
void Put(void* rec, uint32_t offset, T v) {
    std::memcpy(static_cast<uint8_t*>(rec) + offset, &v, sizeof v);
}

struct Size {
    uint32_t width = 0;
    uint32_t height = 0;
};

struct Instance : SonyRawDev {
    bool initialized = false;
    uint8_t settings[SONYRAWDEV_SETTINGS_SIZE] = {};
    std::string error;
    std::vector<uint16_t> codes;  // kept between frames: bands of codes, or a whole 4K mosaic (17 MB)
#ifdef SONYRAWDEV_TESTING
    std::atomic<uint32_t> calls[uint32_t(sonyrawdev::testing::Op::count)] = {};
#endif
};

int32_t SetError(Instance* in, int32_t code, std::string text) {
    in->error = std::move(text);
    return code;
}

// Full stored size of a camera code, false for an unknown code.
bool FullSize(uint32_t cameraCode, Size& size) {
    switch (cameraCode) {
    case 0: case 1: case 16: case 32: case 48:
        size = {4096, 2160};
        return true;
    case 17: case 33: case 49:
        size = {2048, 1080};
        return true;
    default:
        return false;
    }
}

// Divisor of a mode id, 0 for an unknown mode.
uint32_t ModeDivisor(uint32_t modeId) {
    switch (modeId) {
    case 0x5100: return 1;
    case 0x7100: return 2;
    case 0x8100: return 4;
    case 0x9100: return 8;
    case 0xA100: return 16;
    default: return 0;
    }
}

// Checks constants, camera code and mode; on success the output size and divisor.
int32_t CheckSettings(Instance* in, const void* settings, Size& full, uint32_t& divisor) {
    struct Constant {
        uint32_t offset, width, expected;
    };
    static const Constant kConstants[] = {
        {0, 4, 0}, {24, 1, 0}, {25, 1, 0}, {26, 1, 0}, {27, 1, 0}, {28, 4, 2},
        {32, 4, 1}, {36, 4, 0}, {40, 4, 4}, {45, 1, 0}, {46, 1, 0}, {47, 1, 0},
    };
    for (const Constant& c : kConstants) {
        const uint32_t v = c.width == 4 ? Get<uint32_t>(settings, c.offset) : Get<uint8_t>(settings, c.offset);
        if (v != c.expected)
            return SetError(in, SONYRAWDEV_BAD_ARGUMENT,
                            "settings constant at offset " + std::to_string(c.offset) + " is " + std::to_string(v) +
                                ", expected " + std::to_string(c.expected));
    }
    const uint32_t code = Get<uint32_t>(settings, 4);
    if (!FullSize(code, full)) return SetError(in, SONYRAWDEV_UNKNOWN_CAMERA, "unknown camera code " + std::to_string(code));
    const uint32_t mode = Get<uint32_t>(settings, 8);
    divisor = ModeDivisor(mode);
    if (divisor == 0) {
        char text[48];
        std::snprintf(text, sizeof text, "unknown frame-size mode 0x%X", mode);
        return SetError(in, SONYRAWDEV_UNKNOWN_MODE, text);
    }
    return SONYRAWDEV_OK;
}

uint32_t ThreadCount() {
    if (const char* env = std::getenv("SONYRAWDEV_THREADS")) {
        const long n = std::strtol(env, nullptr, 10);
        if (n >= 1 && n <= 256) return uint32_t(n);
    }
    // Half of the processors this process may run on: a host pinned to a few cores gets
    // no more threads than it can run.
    cpu_set_t set;
    CPU_ZERO(&set);
    const uint32_t processors = sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0
                                    ? uint32_t(CPU_COUNT(&set))
                                    : std::thread::hardware_concurrency();
    return std::max(1u, processors / 2);
}

#ifdef SONYRAWDEV_TESTING
std::atomic<uint32_t> gProcessThreads{0};  // the most threads a pass of the last process used
#endif

// The threads ParallelRows uses for rows (few rows are not worth a thread).
uint32_t RowThreads(uint32_t rows) { return std::min(ThreadCount(), std::max(1u, rows / 16)); }

// Runs fn(slot, begin, end) over [0, rows) on up to `threads` threads; slot numbers the
// thread, 0 to threads - 1. The rows go out in small pieces from a shared counter, so a
// thread that is held up does not hold up the frame.
template <class Fn>
void ParallelSlots(uint32_t rows, uint32_t threads, Fn&& fn) {
    if (threads <= 1) {
        fn(0u, 0u, rows);
        return;
    }
    const uint32_t piece = std::max(1u, rows / (threads * 8));
    std::atomic<uint32_t> next{0};
    auto work = [&](uint32_t slot) {
        for (;;) {
            const uint32_t b = next.fetch_add(piece);
            if (b >= rows) return;
            fn(slot, b, std::min(rows, b + piece));
        }
    };
    // A thread that cannot be started leaves its rows to the others and the caller.
    std::vector<std::thread> pool;
    try {
        pool.reserve(threads - 1);
        for (uint32_t t = 1; t < threads; ++t) pool.emplace_back(work, t);
    } catch (const std::exception&) {
    }
#ifdef SONYRAWDEV_TESTING
    const uint32_t used = uint32_t(pool.size()) + 1;
    for (uint32_t seen = gProcessThreads.load(); seen < used && !gProcessThreads.compare_exchange_weak(seen, used);) {
    }
#endif
    work(0);
    for (std::thread& th : pool) th.join();
}

// fn(begin, end) over [0, rows) as ParallelSlots runs it.
template <class Fn>
void ParallelRows(uint32_t rows, Fn&& fn) {
    ParallelSlots(rows, RowThreads(rows), [&](uint32_t, uint32_t b, uint32_t e) { fn(b, e); });
}

struct Mosaic {
    uint32_t width = 0, height = 0;
    uint8_t bits = 0, pattern = 0, packing = 0;
    uint32_t frame = 0;
    const uint8_t* samples = nullptr;
    uint32_t sampleBytes = 0;
};

// __builtin_cpu_supports also checks that the OS keeps the wide registers.
bool HasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// Eight words at a time, modulo 2^32 as the checksum is.
__attribute__((target("avx2"))) uint32_t SumWordsAvx2(const uint8_t* p, uint32_t n, uint32_t& done) {
    __m256i sums = _mm256_setzero_si256();
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8)
        sums = _mm256_add_epi32(sums, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + size_t(i) * 4)));
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    done = i;
    return uint32_t(_mm_cvtsi128_si32(s));
}

// The sum of n little-endian words.
uint32_t SumWords(const uint8_t* p, uint32_t n) {
    uint32_t i = 0, sum = HasAvx2() ? SumWordsAvx2(p, n, i) : 0;
    for (; i < n; ++i) sum += Get<uint32_t>(p, i * 4);
    return sum;
}

int32_t ParsePayload(Instance* in, const uint8_t* element, uint32_t size, Mosaic& m) {
    if (element == nullptr) return SetError(in, SONYRAWDEV_BAD_ARGUMENT, "no element");
    if (size < SONYRAWDEV_MOSAIC_HEADER_SIZE) return SetError(in, SONYRAWDEV_BAD_PAYLOAD, "element shorter than the mosaic header");
    if (std::memcmp(element, "MOSA", 4) != 0) return SetError(in, SONYRAWDEV_BAD_PAYLOAD, "bad mosaic magic");
    if (Get<uint16_t>(element, 4) != 1 || Get<uint16_t>(element, 6) != SONYRAWDEV_MOSAIC_HEADER_SIZE)
        return SetError(in, SONYRAWDEV_BAD_PAYLOAD, "unknown mosaic header version or size");
    m.width = Get<uint32_t>(element, 8);
    m.height = Get<uint32_t>(element, 12);
    m.bits = element[16];
    m.pattern = element[17];
    m.packing = element[18];
    m.frame = Get<uint32_t>(element, 20);
    const uint32_t count = Get<uint32_t>(element, 24);
    const bool layoutOk = (m.bits == 16 && m.packing == 0) || (m.bits == 12 && m.packing == 0) ||
                          (m.bits == 12 && m.packing == 1 && m.width % 2 == 0);
    if (!layoutOk || m.pattern > 3 || element[19] != 0 || m.width == 0 || m.height == 0)
        return SetError(in, SONYRAWDEV_BAD_PAYLOAD, "bad mosaic header field");
    const uint64_t samples = uint64_t(m.width) * m.height;
    if (count != samples) return SetError(in, SONYRAWDEV_BAD_PAYLOAD, "mosaic sample count differs from its size");
    const uint64_t bytes = m.packing == 1 ? samples * 3 / 2 : samples * 2;
    if (uint64_t(size) != SONYRAWDEV_MOSAIC_HEADER_SIZE + bytes)
        return SetError(in, SONYRAWDEV_BAD_PAYLOAD, "element size does not match the mosaic");
    m.samples = element + SONYRAWDEV_MOSAIC_HEADER_SIZE;
    m.sampleBytes = uint32_t(bytes);

    // Word sums are associative modulo 2^32, so the rows of words split freely.
    const uint32_t words = m.sampleBytes / 4, rest = m.sampleBytes % 4;
    std::atomic<uint32_t> total{0};
    ParallelRows((words + 65535) / 65536, [&](uint32_t b, uint32_t e) {
        const uint32_t begin = b * 65536, end = std::min(words, e * 65536);
        total.fetch_add(SumWords(m.samples + size_t(begin) * 4, end - begin));
    });
    uint32_t sum = total.load();
    if (rest != 0) {
        uint8_t last[4] = {};
        std::memcpy(last, m.samples + words * 4, rest);
        sum += Get<uint32_t>(last, 0);
    }
    if (sum != Get<uint32_t>(element, 28)) return SetError(in, SONYRAWDEV_BAD_PAYLOAD, "mosaic checksum mismatch");
    return SONYRAWDEV_OK;
}

// Sixteen packed 12-bit samples (24 bytes) at a time into codes (x 16), while the row
// holds the four bytes past them that the loads take; answers the first sample left.
__attribute__((target("avx2"))) uint32_t UnpackPackedAvx2(const uint8_t* p, uint32_t width, uint16_t* out) {
    // Per lane four triples a, b into words (b1 b0) and (b2 b1): a is the low 12 bits of
    // the first, b the high 12 of the second.
    const __m256i spread = _mm256_setr_epi8(0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11,  //
                                            0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11);
    const __m256i high = _mm256_set1_epi16(int16_t(0xFFF0));
    uint32_t x = 0;
    for (; x + 19 <= width; x += 16, p += 24) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
        const __m256i v = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), spread);
        const __m256i codes = _mm256_blend_epi16(_mm256_slli_epi16(v, 4), _mm256_and_si256(v, high), 0xAA);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), codes);
    }
    return x;
}

// Row y of the mosaic as code values, one u16 per site.
void UnpackRow(const Mosaic& m, uint32_t y, bool avx2, uint16_t* out) {
    if (m.packing == 1) {
        const uint8_t* p = m.samples + size_t(y) * m.width * 3 / 2;
        uint32_t x = avx2 ? UnpackPackedAvx2(p, m.width, out) : 0;
        for (p += size_t(x) * 3 / 2; x < m.width; x += 2, p += 3) {
            out[x] = uint16_t((p[0] | ((p[1] & 0x0F) << 8)) * 16);
            out[x + 1] = uint16_t(((p[1] >> 4) | (p[2] << 4)) * 16);
        }
    } else {
        const uint8_t* p = m.samples + size_t(y) * m.width * 2;
        const uint32_t scale = m.bits == 12 ? 16 : 1;
        for (uint32_t x = 0; x < m.width; ++x) out[x] = uint16_t(Get<uint16_t>(p, x * 2) * scale);
    }
}

// The mosaic as code values, one u16 per site.
void UnpackCodes(const Mosaic& m, uint16_t* codes) {
    const bool avx2 = HasAvx2();
    ParallelRows(m.height, [&](uint32_t b, uint32_t e) {
        for (uint32_t y = b; y < e; ++y) UnpackRow(m, y, avx2, codes + size_t(y) * m.width);
    });
}

// Colour (0 R, 1 G, 2 B) of each site parity for a pattern: index (y & 1) * 2 + (x & 1).
constexpr uint8_t kPatterns[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};

inline uint32_t Mirror(int64_t i, uint32_t n) {
    if (i < 0) return uint32_t(-i);
    if (i >= int64_t(n)) return uint32_t(2 * int64_t(n) - 2 - i);
    return uint32_t(i);
}

// One output pixel of the bilinear demosaic from the site's row and its neighbours
// (l and r the left and right columns, mirrored at the borders).
inline void DemosaicPixel(const uint16_t* up, const uint16_t* row, const uint16_t* down, uint32_t x, uint32_t l,
                          uint32_t r, uint8_t site, uint8_t rowColour, uint16_t fourth, uint16_t* dst) {
    uint32_t v[3];
    v[site] = row[x];
    if (site == 1) {
        // The colour of the row neighbours comes from them, the other from the column.
        v[rowColour] = (uint32_t(row[l]) + row[r] + 1) / 2;
        v[2 - rowColour] = (uint32_t(up[x]) + down[x] + 1) / 2;
    } else {
        v[1] = (uint32_t(row[l]) + row[r] + up[x] + down[x] + 2) / 4;
        v[2 - site] = (uint32_t(up[l]) + up[r] + down[l] + down[r] + 2) / 4;
    }
    dst[0] = uint16_t(v[0]);
    dst[1] = uint16_t(v[1]);
    dst[2] = uint16_t(v[2]);
    dst[3] = fourth;
}

#define SONYRAWDEV_AVX2 __attribute__((target("avx2"), always_inline)) inline

SONYRAWDEV_AVX2 __m256i Load16(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// (a + b + c + d + 2) / 4 without leaving 16 bits: the floor means of the two pairs, then
// their rounded mean, one up when both pairs dropped a half.
SONYRAWDEV_AVX2 __m256i Mean4(__m256i a, __m256i b, __m256i c, __m256i d) {
    const __m256i ab = _mm256_xor_si256(a, b), cd = _mm256_xor_si256(c, d);
    const __m256i fab = _mm256_add_epi16(_mm256_and_si256(a, b), _mm256_srli_epi16(ab, 1));
    const __m256i fcd = _mm256_add_epi16(_mm256_and_si256(c, d), _mm256_srli_epi16(cd, 1));
    const __m256i both = _mm256_and_si256(_mm256_and_si256(ab, cd), _mm256_set1_epi16(1));
    return _mm256_avg_epu16(fab, _mm256_add_epi16(fcd, both));
}

// Sixteen interior pixels at a time from x (at least 1) on, as DemosaicPixel gives them:
// the means in 16-bit lanes, exact. Answers the first x it left (x + 17 > w).
// kGreenFirst: the sites at x, x + 2, ... are green; other is the row's other colour.
// kStream: the output at x is 32-byte aligned and goes out with streaming stores (a 4K
// frame is 70 MB: reading its lines in only to overwrite them would cost as much memory
// traffic as the writing); the caller fences.
template <bool kGreenFirst, bool kStream>
__attribute__((target("avx2"))) uint32_t DemosaicRunAvx2(const uint16_t* up, const uint16_t* row,
                                                         const uint16_t* down, uint32_t x, uint32_t w, uint8_t other,
                                                         uint16_t fourth, uint16_t* dst) {
    const __m256i white = _mm256_set1_epi16(int16_t(fourth));
    // Blend mask: the lanes of the green sites.
    constexpr int kGreen = kGreenFirst ? 0x55 : 0xAA;
    for (; x + 17 <= w; x += 16) {
        const __m256i l = Load16(row + x - 1), c = Load16(row + x), r = Load16(row + x + 1);
        const __m256i u = Load16(up + x), d = Load16(down + x);
        const __m256i h = _mm256_avg_epu16(l, r), v = _mm256_avg_epu16(u, d);
        const __m256i cross = Mean4(l, r, u, d);
        const __m256i diag = Mean4(Load16(up + x - 1), Load16(up + x + 1), Load16(down + x - 1), Load16(down + x + 1));
        // Green sites: the row's colour from the row, the third from the column; the other
        // sites: green from the cross, the third from the diagonals.
        const __m256i mine = _mm256_blend_epi16(c, h, kGreen);
        const __m256i green = _mm256_blend_epi16(cross, c, kGreen);
        const __m256i third = _mm256_blend_epi16(diag, v, kGreen);
        const __m256i red = other == 0 ? mine : third, blue = other == 0 ? third : mine;
        const __m256i rgLo = _mm256_unpacklo_epi16(red, green), rgHi = _mm256_unpackhi_epi16(red, green);
        const __m256i bwLo = _mm256_unpacklo_epi16(blue, white), bwHi = _mm256_unpackhi_epi16(blue, white);
        const __m256i p0 = _mm256_unpacklo_epi32(rgLo, bwLo), p1 = _mm256_unpackhi_epi32(rgLo, bwLo);
        const __m256i p2 = _mm256_unpacklo_epi32(rgHi, bwHi), p3 = _mm256_unpackhi_epi32(rgHi, bwHi);
        __m256i* out = reinterpret_cast<__m256i*>(dst + size_t(x) * 4);
        const __m256i q[4] = {_mm256_permute2x128_si256(p0, p1, 0x20), _mm256_permute2x128_si256(p2, p3, 0x20),
                              _mm256_permute2x128_si256(p0, p1, 0x31), _mm256_permute2x128_si256(p2, p3, 0x31)};
        for (int i = 0; i < 4; ++i) {
            if constexpr (kStream) _mm256_stream_si256(out + i, q[i]);
            else _mm256_storeu_si256(out + i, q[i]);
        }
    }
    return x;
}

// Output row y of the demosaic from the code rows above, at and below it (mirrored at the
// frame's edges).
void DemosaicRow(const uint16_t* up, const uint16_t* row, const uint16_t* down, uint32_t w, uint32_t y,
                 const uint8_t* colours, bool avx2, uint16_t fourth, uint16_t* dst) {
    // Sites alternate between two colours along a row; each has its neighbour's.
    const uint8_t even = colours[(y & 1) * 2], odd = colours[(y & 1) * 2 + 1];
    auto edge = [&](uint32_t x) {
        const uint32_t l = w > 1 ? (x == 0 ? 1 : x - 1) : x;
        const uint32_t r = w > 1 ? (x + 1 == w ? w - 2 : x + 1) : x;
        DemosaicPixel(up, row, down, x, l, r, x & 1 ? odd : even, x & 1 ? even : odd, fourth, dst + x * 4);
    };
    if (w < 4) {
        for (uint32_t x = 0; x < w; ++x) edge(x);
        return;
    }
    auto inner = [&](uint32_t x) {
        DemosaicPixel(up, row, down, x, x - 1, x + 1, x & 1 ? odd : even, x & 1 ? even : odd, fourth, dst + x * 4);
    };
    edge(0);
    uint32_t x = 1;
    if (avx2) {
        // The vector runs start where the output is 32-byte aligned, when a row can be.
        const uintptr_t at = reinterpret_cast<uintptr_t>(dst);
        const bool stream = at % 8 == 0;
        if (stream)
            for (; (at + x * 8) % 32 != 0 && x + 1 < w; ++x) inner(x);
        const uint8_t first = x & 1 ? odd : even, second = x & 1 ? even : odd;
        if (stream)
            x = first == 1 ? DemosaicRunAvx2<true, true>(up, row, down, x, w, second, fourth, dst)
                           : DemosaicRunAvx2<false, true>(up, row, down, x, w, first, fourth, dst);
        else
            x = first == 1 ? DemosaicRunAvx2<true, false>(up, row, down, x, w, second, fourth, dst)
                           : DemosaicRunAvx2<false, false>(up, row, down, x, w, first, fourth, dst);
        if (x % 2 == 0 && x + 1 < w) inner(x++);
    }
    for (; x + 2 < w; x += 2) {
        DemosaicPixel(up, row, down, x, x - 1, x + 1, odd, even, fourth, dst + x * 4);
        DemosaicPixel(up, row, down, x + 1, x, x + 2, even, odd, fourth, dst + (x + 1) * 4);
    }
    for (; x < w; ++x) edge(x);
}

// Rows of codes a demosaic thread unpacks at a time (and the two beside them): they stay in
// the cache between unpacking and demosaic, and the frame's codes never go to memory.
constexpr uint32_t kDemosaicBand = 16;

// Scratch codes Develop needs on `threads` threads: a band and its two neighbours each.
size_t DevelopScratch(const Mosaic& m, uint32_t threads) { return size_t(threads) * (kDemosaicBand + 2) * m.width; }

// Unpacks and demosaics the mosaic at full size, band by band on each of `threads` threads.
void Develop(const Mosaic& m, uint32_t threads, uint16_t* scratch, uint16_t fourth, uint8_t* out, uint32_t rowBytes) {
    const uint32_t w = m.width, h = m.height;
    const uint8_t* colours = kPatterns[m.pattern];
    const bool avx2 = HasAvx2();
    ParallelSlots(h, threads, [&](uint32_t slot, uint32_t b, uint32_t e) {
        uint16_t* codes = scratch + size_t(slot) * (kDemosaicBand + 2) * w;
        for (uint32_t band = b; band < e; band += kDemosaicBand) {
            const uint32_t end = std::min(e, band + kDemosaicBand);
            // codes row i holds mosaic row band - 1 + i (mirrored).
            for (uint32_t i = 0; i < end - band + 2; ++i) {
                const int64_t y = int64_t(band) - 1 + i;
                UnpackRow(m, h > 1 ? Mirror(y, h) : band, avx2, codes + size_t(i) * w);
            }
            for (uint32_t y = band; y < end; ++y) {
                const uint16_t* row = codes + size_t(y - band + 1) * w;
                DemosaicRow(row - w, row, row + w, w, y, colours, avx2, fourth,
                            reinterpret_cast<uint16_t*>(out + size_t(y) * rowBytes));
            }
        }
        _mm_sfence();  // the streamed rows are visible before the rows count as done
    });
}

// Half size, eight output pixels at a time from ox on: the site-parity classes of each 2 x 2
// block in 32-bit lanes; red and blue are their one sample, green the rounded mean of its
// two. Answers the first ox it left.
__attribute__((target("avx2"))) uint32_t BinHalfAvx2(const uint16_t* top, const uint16_t* bottom, const uint8_t* colours,
                                                     uint32_t ox, uint32_t ow, uint16_t fourth, uint16_t* dst) {
    // The classes, by site parity index (row * 2 + column), that hold red, blue and green.
    uint32_t red = 0, blue = 0, green[2] = {}, greens = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        if (colours[i] == 0) red = i;
        else if (colours[i] == 2) blue = i;
        else green[greens++] = i;
    }
    const __m256i low = _mm256_set1_epi32(0xFFFF), one = _mm256_set1_epi32(1);
    const __m256i white = _mm256_set1_epi32(int32_t(uint32_t(fourth) << 16));
    for (; ox + 8 <= ow; ox += 8) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + size_t(ox) * 2));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + size_t(ox) * 2));
        const __m256i cls[4] = {_mm256_and_si256(t, low), _mm256_srli_epi32(t, 16), _mm256_and_si256(b, low),
                                _mm256_srli_epi32(b, 16)};
        const __m256i g = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(cls[green[0]], cls[green[1]]), one), 1);
        const __m256i rg = _mm256_or_si256(cls[red], _mm256_slli_epi32(g, 16));
        const __m256i bw = _mm256_or_si256(cls[blue], white);
        const __m256i lo = _mm256_unpacklo_epi32(rg, bw), hi = _mm256_unpackhi_epi32(rg, bw);
        __m256i* out = reinterpret_cast<__m256i*>(dst + size_t(ox) * 4);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return ox;
}

// D a constant: the block loops unroll and the means divide by shifts.
template <uint32_t D>
void BinBy(const uint16_t* codes, uint32_t w, uint8_t pattern, uint32_t ow, uint32_t oh, uint16_t fourth,
           uint8_t* out, uint32_t rowBytes) {
    constexpr uint32_t d = D;
    const uint8_t* colours = kPatterns[pattern];
    // Each d x d block (d even) holds d*d/4 red, d*d/4 blue and d*d/2 green samples.
    constexpr uint64_t nRB = uint64_t(d) * d / 4, nG = uint64_t(d) * d / 2;
    const bool avx2 = HasAvx2();
    ParallelRows(oh, [&](uint32_t b, uint32_t e) {
        for (uint32_t oy = b; oy < e; ++oy) {
            uint16_t* dst = reinterpret_cast<uint16_t*>(out + size_t(oy) * rowBytes);
            uint32_t ox = 0;
            if (D == 2 && avx2)
                ox = BinHalfAvx2(codes + size_t(oy) * 2 * w, codes + (size_t(oy) * 2 + 1) * w, colours, 0, ow, fourth,
                                 dst);
            for (; ox < ow; ++ox) {
                // Sums by site parity (row, column) in registers; a block of 16 x 16 holds 64
                // samples of each, so 32 bits hold them.
                uint32_t parity[2][2] = {};
                for (uint32_t r = 0; r < d; ++r) {
                    const uint16_t* p = codes + size_t(oy * d + r) * w + size_t(ox) * d;
                    uint32_t even = 0, odd = 0;
                    for (uint32_t k = 0; k < d; k += 2) {
                        even += p[k];
                        odd += p[k + 1];
                    }
                    parity[r & 1][0] += even;
                    parity[r & 1][1] += odd;
                }
                uint64_t s[3] = {};
                for (uint32_t i = 0; i < 4; ++i) s[colours[i]] += parity[i >> 1][i & 1];
                dst[ox * 4 + 0] = uint16_t((s[0] + nRB / 2) / nRB);
                dst[ox * 4 + 1] = uint16_t((s[1] + nG / 2) / nG);
                dst[ox * 4 + 2] = uint16_t((s[2] + nRB / 2) / nRB);
                dst[ox * 4 + 3] = fourth;
            }
        }
    });
}

void Bin(const uint16_t* codes, uint32_t w, uint8_t pattern, uint32_t d, uint32_t ow, uint32_t oh, uint16_t fourth,
         uint8_t* out, uint32_t rowBytes) {
    switch (d) {
        case 2: BinBy<2>(codes, w, pattern, ow, oh, fourth, out, rowBytes); break;
        case 4: BinBy<4>(codes, w, pattern, ow, oh, fourth, out, rowBytes); break;
        case 8: BinBy<8>(codes, w, pattern, ow, oh, fourth, out, rowBytes); break;
        default: BinBy<16>(codes, w, pattern, ow, oh, fourth, out, rowBytes); break;
    }
}

#ifdef SONYRAWDEV_TESTING
using sonyrawdev::testing::Op;

struct Failure {
    uint32_t times = 0;
    bool always = false;
    int32_t code = 0;
};

struct TestState {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<uint32_t> calls[uint32_t(Op::count)] = {};
    Failure failures[uint32_t(Op::count)];
    uint32_t failCreate = 0;
    uint32_t failCreateSkip = 0;
    std::array<uint8_t, 464> lastGetAttribute{};
    std::array<uint8_t, 464> lastInitialize{};
    bool hold = false;
    uint32_t permits = 0;
    uint32_t held = 0;
    std::atomic<uint32_t> delayUs{0};
};

TestState& State() {
    static TestState state;
    return state;
}

// Counts the call; true with *code set when an injected failure answers it.
bool Intercept(Instance* in, Op op, int32_t* code) {
    TestState& s = State();
    s.calls[uint32_t(op)].fetch_add(1);
    if (in != nullptr) in->calls[uint32_t(op)].fetch_add(1);
    std::lock_guard<std::mutex> lock(s.mutex);
    Failure& f = s.failures[uint32_t(op)];
    if (f.always || f.times > 0) {
        if (!f.always) --f.times;
        *code = f.code;
        if (in != nullptr) in->error = "injected failure";
        if (f.code == sonyrawdev::testing::kThrowBadAlloc) throw std::bad_alloc();
        return true;
    }
    return false;
}

void RecordSettings(Op op, const void* settings) {
    if (settings == nullptr) return;
    TestState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::memcpy(op == Op::initialize ? s.lastInitialize.data() : s.lastGetAttribute.data(), settings, 464);
}

void Latch() {
    TestState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.hold) {
        ++s.held;
        s.changed.notify_all();
        s.changed.wait(lock, [&] { return !s.hold || s.permits > 0; });
        if (s.hold) --s.permits;
        --s.held;
        s.changed.notify_all();
    }
    lock.unlock();
    if (const uint32_t us = s.delayUs.load()) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

#define INTERCEPT(in, op)                                  \
    do {                                                   \
        int32_t injected_ = 0;                             \
        if (Intercept((in), (op), &injected_)) return injected_; \
    } while (0)
#else
#define INTERCEPT(in, op) \
    do {                  \
    } while (0)
#endif

int32_t GetAttribute(SonyRawDev* self, const void* settings, void* attributes) {
    Instance* in = static_cast<Instance*>(self);
#ifdef SONYRAWDEV_TESTING
    RecordSettings(Op::getAttribute, settings);
#endif
    INTERCEPT(in, Op::getAttribute);
    if (settings == nullptr || attributes == nullptr) return SetError(in, SONYRAWDEV_BAD_ARGUMENT, "null record");
    Size full;
    uint32_t d = 0;
    if (const int32_t rc = CheckSettings(in, settings, full, d)) return rc;
    const uint32_t w = full.width / d, h = full.height / d;
    std::memset(attributes, 0, SONYRAWDEV_ATTRIBUTES_SIZE);
    Put<uint32_t>(attributes, 0, Get<uint32_t>(settings, 8));
    Put<uint32_t>(attributes, 4, Get<uint32_t>(settings, 4));
    Put<uint32_t>(attributes, 8, full.width);
    Put<uint32_t>(attributes, 12, full.height);
    Put<uint32_t>(attributes, 16, w);
    Put<uint32_t>(attributes, 20, w * 8);
    Put<uint32_t>(attributes, 28, h);
    Put<uint32_t>(attributes, 32, w * h * 8);
    return SONYRAWDEV_OK;
}

int32_t Initialize(SonyRawDev* self, const void* settings) {
    Instance* in = static_cast<Instance*>(self);
#ifdef SONYRAWDEV_TESTING
    RecordSettings(Op::initialize, settings);
#endif
    INTERCEPT(in, Op::initialize);
    if (settings == nullptr) return SetError(in, SONYRAWDEV_BAD_ARGUMENT, "null settings");
    Size full;
    uint32_t d = 0;
    if (const int32_t rc = CheckSettings(in, settings, full, d)) {
        in->initialized = false;
        return rc;
    }
    std::memcpy(in->settings, settings, SONYRAWDEV_SETTINGS_SIZE);
    in->initialized = true;
    return SONYRAWDEV_OK;
}

uint8_t IsInitialized(SonyRawDev* self) {
    Instance* in = static_cast<Instance*>(self);
#ifdef SONYRAWDEV_TESTING
    int32_t ignored = 0;
    Intercept(in, Op::isInitialized, &ignored);
#endif
    return in->initialized ? 1 : 0;
}

int32_t Process(SonyRawDev* self, const void* element, uint32_t size, void* output) {
    Instance* in = static_cast<Instance*>(self);
#ifdef SONYRAWDEV_TESTING
    Latch();
#endif
    INTERCEPT(in, Op::process);
#ifdef SONYRAWDEV_TESTING
    gProcessThreads = 1;
#endif
    if (!in->initialized) return SetError(in, SONYRAWDEV_NOT_INITIALIZED, "not initialised");
    Size full;
    uint32_t d = 0;
    CheckSettings(in, in->settings, full, d);
    const uint32_t w = full.width / d, h = full.height / d;
    if (output == nullptr) return SetError(in, SONYRAWDEV_BAD_ARGUMENT, "null output record");
    uint8_t* pixels = reinterpret_cast<uint8_t*>(Get<uint64_t>(output, 0));
    const uint32_t capacity = Get<uint32_t>(output, 24);
    if (pixels == nullptr || uint64_t(capacity) < uint64_t(w) * h * 8)
        return SetError(in, SONYRAWDEV_BAD_ARGUMENT, "output buffer missing or too small");
    Mosaic m;
    if (const int32_t rc = ParsePayload(in, static_cast<const uint8_t*>(element), size, m)) return rc;
    if (m.width != full.width || m.height != full.height)
        return SetError(in, SONYRAWDEV_PAYLOAD_MISMATCH,
                        "payload of " + std::to_string(m.width) + "x" + std::to_string(m.height) +
                            " does not fit the camera's " + std::to_string(full.width) + "x" +
                            std::to_string(full.height));
    const uint32_t threads = RowThreads(m.height);
    try {
        in->codes.resize(d == 1 ? DevelopScratch(m, threads) : size_t(m.width) * m.height);
    } catch (const std::bad_alloc&) {
        return SetError(in, SONYRAWDEV_OUT_OF_MEMORY, "out of memory");
    }
    uint16_t* codes = in->codes.data();
    const uint16_t fourth = uint16_t(Get<uint32_t>(in->settings, 84));
    if (d == 1) {
        Develop(m, threads, codes, fourth, pixels, w * 8);
    } else {
        UnpackCodes(m, codes);
        Bin(codes, m.width, m.pattern, d, w, h, fourth, pixels, w * 8);
    }
    return SONYRAWDEV_OK;
}

int32_t GetErrorText(SonyRawDev* self, char* buffer, uint32_t size) {
    Instance* in = static_cast<Instance*>(self);
#ifdef SONYRAWDEV_TESTING
    int32_t ignored = 0;
    Intercept(in, Op::getErrorText, &ignored);
#endif
    if (buffer == nullptr || size == 0) return SONYRAWDEV_BAD_ARGUMENT;
    const size_t n = std::min<size_t>(in->error.size(), size - 1);
    std::memcpy(buffer, in->error.data(), n);
    buffer[n] = '\0';
    return SONYRAWDEV_OK;
}

int32_t Uninitialize(SonyRawDev* self) {
    Instance* in = static_cast<Instance*>(self);
    INTERCEPT(in, Op::uninitialize);
    in->initialized = false;
    return SONYRAWDEV_OK;
}

const SonyRawDevOps kOps = {GetAttribute, Initialize, IsInitialized, Process, GetErrorText, Uninitialize};

}  // namespace

extern "C" SonyRawDev* createSonyRawDev(void) {
#ifdef SONYRAWDEV_TESTING
    {
        TestState& s = State();
        s.calls[uint32_t(Op::create)].fetch_add(1);
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.failCreateSkip > 0) {
            --s.failCreateSkip;
        } else if (s.failCreate > 0) {
            --s.failCreate;
            return nullptr;
        }
    }
#endif
    Instance* in = new (std::nothrow) Instance;
    if (in == nullptr) return nullptr;
    in->ops = &kOps;
#ifdef SONYRAWDEV_TESTING
    in->calls[uint32_t(Op::create)] = 1;
#endif
    return in;
}

extern "C" void destroySonyRawDev(SonyRawDev* instance) {
#ifdef SONYRAWDEV_TESTING
    State().calls[uint32_t(Op::destroy)].fetch_add(1);
#endif
    delete static_cast<Instance*>(instance);
}

#ifdef SONYRAWDEV_TESTING
namespace sonyrawdev::testing {

uint32_t Calls(Op op) { return op < Op::count ? State().calls[uint32_t(op)].load() : 0; }

uint32_t Calls(const SonyRawDev* instance, Op op) {
    if (instance == nullptr || op >= Op::count) return 0;
    return static_cast<const Instance*>(instance)->calls[uint32_t(op)].load();
}

void ResetCounters() {
    for (auto& c : State().calls) c = 0;
}

std::array<uint8_t, 464> LastSettings(Op op) {
    TestState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return op == Op::initialize ? s.lastInitialize : s.lastGetAttribute;
}

void FailNext(Op op, uint32_t times, int32_t code) {
    if (op >= Op::count) return;
    std::lock_guard<std::mutex> lock(State().mutex);
    State().failures[uint32_t(op)] = Failure{times, false, code};
}

void FailAlways(Op op, int32_t code) {
    if (op >= Op::count) return;
    std::lock_guard<std::mutex> lock(State().mutex);
    State().failures[uint32_t(op)] = Failure{0, true, code};
}

void ClearFailures() {
    std::lock_guard<std::mutex> lock(State().mutex);
    for (Failure& f : State().failures) f = Failure{};
    State().failCreate = 0;
    State().failCreateSkip = 0;
}

void FailCreate(uint32_t times, uint32_t skip) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().failCreate = times;
    State().failCreateSkip = skip;
}

void HoldProcess(bool hold) {
    TestState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.hold = hold;
    if (!hold) s.permits = 0;
    s.changed.notify_all();
}

void ReleaseProcess(uint32_t n) {
    TestState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.permits += n;
    s.changed.notify_all();
}

bool WaitForHeld(uint32_t count, uint32_t timeoutMs) {
    TestState& s = State();
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return s.held >= count; });
}

void SetProcessDelay(uint32_t microseconds) { State().delayUs = microseconds; }

uint32_t LastProcessThreads() { return gProcessThreads.load(); }

}  // namespace sonyrawdev::testing
#endif
