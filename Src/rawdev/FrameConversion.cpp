// Built with -ffp-contract=off: the fused row conversion must equal the separate passes
// bit for bit, so no multiply-add may be contracted in one and not the other.
#include "FrameConversion.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <sched.h>
#include <thread>
#include <vector>

#include <immintrin.h>

#include "F65DecodeParameters.h"
#include "HostSuites.h"
#include "imaging/FrameKit.h"
#include "imaging/MediaBedrock.h"
#include "imaging/PixelForge.h"
#include "RecordBytes.h"

namespace {

using record_bytes::Get;

inline uint32_t ToneIndex(float c, const ConversionLevels& l) {
    const float v = ClampToRange((c - l.toneLower) * l.toneFactor, 65535.0f);
    return uint32_t(v);
}

// Rows over a few threads, handed out in small pieces from a shared counter so that a
// thread that is held up does not hold up the frame. Rows are independent: the result
// does not depend on the split.
uint32_t RowThreads(uint32_t rows, uint64_t bytesPerRow);

// fn(slot, begin, end): slot numbers the thread, 0 to RowThreads - 1.
template <class Fn>
void ForRows(uint32_t rows, uint64_t bytesPerRow, Fn&& fn) {
    const uint32_t threads = RowThreads(rows, bytesPerRow);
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
    // Helpers are a bonus: when the process may not start one (a thread limit, no memory),
    // the threads already running and the calling thread share the rows.
    std::vector<std::thread> pool;
    try {
        pool.reserve(threads - 1);
        for (uint32_t t = 1; t < threads; ++t) pool.emplace_back(work, t);
    } catch (const std::exception&) {
    }
    work(0);
    for (std::thread& th : pool) th.join();
}

uint32_t RowThreads(uint32_t rows, uint64_t bytesPerRow) {
    const uint32_t hw = ConversionThreads();
    const uint64_t total = uint64_t(rows) * bytesPerRow;
    const uint32_t threads = uint32_t(std::min<uint64_t>(hw, std::max<uint64_t>(1, total / (1u << 20))));
    return std::min(threads, std::max(1u, rows));
}

// How a frame's rows go through the intermediate frame: each thread converts a band of
// rows at a time and hands it to the host converter at once. Nothing reads the
// intermediate frame afterwards, so a large frame's threads each keep reusing one band
// of it (the float rows stay in the cache and never travel to memory), and the frame
// needs only a band per thread. A small frame uses its own rows.
struct RowPlan {
    uint32_t band = 1;
    bool reuse = false;
    uint32_t intermediateRows = 0;
};

RowPlan PlanRows(uint32_t width, uint32_t height) {
    RowPlan plan;
    if (width == 0 || height == 0) {
        plan.intermediateRows = height;
        return plan;
    }
    const uint64_t bytesPerRow = uint64_t(width) * 28;
    plan.band = std::max(1u, uint32_t((256u << 10) / (uint64_t(width) * 16)));
    const uint64_t bands = uint64_t(RowThreads(height, bytesPerRow)) * plan.band;
    plan.reuse = bands <= height;
    plan.intermediateRows = plan.reuse ? uint32_t(bands) : height;
    return plan;
}

// Copies n bytes with streaming stores where the destination is aligned for them: a
// frame far larger than the cache gains nothing from reading its lines in only to
// overwrite them, and that reading would cost as much memory traffic as the writing.
// The caller fences (_mm_sfence) before anyone else reads the destination.
void StreamBytes(const uint8_t* s, uint8_t* d, size_t n) {
    const size_t head = std::min(n, size_t(-reinterpret_cast<uintptr_t>(d) & 15));
    std::memcpy(d, s, head);
    size_t i = head;
    for (; i + 64 <= n; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
    }
    for (; i + 16 <= n; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    std::memcpy(d + i, s + i, n - i);
}

// The host converter's row copy for a float destination, streamed: the same bytes land.
void StreamRows(const uint8_t* src, int32_t srcRowBytes, uint8_t* dst, int32_t dstRowBytes, size_t rowBytes,
                uint32_t rows) {
    for (uint32_t y = 0; y < rows; ++y)
        StreamBytes(src + int64_t(y) * srcRowBytes, dst + int64_t(y) * dstRowBytes, rowBytes);
}

}  // namespace

// All but one of the processors: the tone-table lookups bound the conversion, so it
// gains from every core. The two pooled instances may convert at once and then share
// them; their frames per second measured no lower than with half the processors each.
uint32_t ConversionThreads() {
    // The processors this process may run on (a host pinned to some cores gets no more
    // threads than it has cores).
    static const uint32_t processors = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return uint32_t(CPU_COUNT(&set));
        return std::thread::hardware_concurrency();
    }();
    return std::max(2u, processors) - 1;
}

uint32_t IntermediateRows(uint32_t width, uint32_t height) { return PlanRows(width, height).intermediateRows; }

ConversionLevels ConversionLevels::From(const uint8_t* levels, float exposureIndex, float isoSensitivity) {
    ConversionLevels l;
    l.black = float(Get<uint32_t>(levels, LevelBlock::kRawBlack));
    const float white = float(Get<uint32_t>(levels, LevelBlock::kRawWhite));
    const float gain = exposureIndex / isoSensitivity;
    l.scale = gain / (white - l.black);
    l.applyMatrix = levels[LevelBlock::kMatrixFlag] != 0;
    std::memcpy(l.matrix, levels + LevelBlock::kMatrix, sizeof l.matrix);
    l.toneTable = reinterpret_cast<const float*>(Get<uint64_t>(levels, LevelBlock::kToneTable));
    l.toneLower = Get<float>(levels, LevelBlock::kLowerBound);
    const float upper = Get<float>(levels, LevelBlock::kUpperBound);
    l.toneFactor = float(65535.0 / double(upper - l.toneLower));
    return l;
}

float ClampToRange(float value, float limit) {
    value = value < limit ? value : limit;  // NaN fails the test and becomes the limit
    return value > 0.0f ? value : 0.0f;
}

int32_t ConvertToHostPixelFormat(uint32_t hostFormat) {
    return int32_t(FKT::BEPixelFormatToPXRPixelFormat(MBR::SDKToBEPixelFormat(hostFormat)));
}

void ConvertLevels(const uint16_t* source, float* row, uint32_t samples, const ConversionLevels& l) {
    for (uint32_t i = 0; i < samples; ++i) row[i] = (float(source[i]) - l.black) * l.scale;
}

void ApplyCameraMatrix(float* row, uint32_t pixels, const ConversionLevels& l) {
    const float* m = l.matrix;
    for (uint32_t x = 0; x < pixels; ++x) {
        float* p = row + size_t(x) * 4;
        const float c0 = p[0], c1 = p[1], c2 = p[2];
        p[0] = m[0] * c0 + m[1] * c1 + m[2] * c2;
        p[1] = m[3] * c0 + m[4] * c1 + m[5] * c2;
        p[2] = m[6] * c0 + m[7] * c1 + m[8] * c2;
    }
}

void ApplyToneTable(float* row, uint32_t pixels, const ConversionLevels& l) {
    for (uint32_t x = 0; x < pixels; ++x) {
        float* p = row + size_t(x) * 4;
        for (int c = 0; c < 3; ++c) p[c] = l.toneTable[ToneIndex(p[c], l)];
    }
}

void SwapRedBlue(float* row, uint32_t pixels) {
    for (uint32_t x = 0; x < pixels; ++x) std::swap(row[size_t(x) * 4], row[size_t(x) * 4 + 2]);
}

namespace {

// The tone values of a chunk's first three channels from their stored indices, channels 0
// and 2 exchanged as the row is stored; the fourth channels are already in place.
inline void LookUpTones(const float* table, const int32_t* index, float* out, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const float b = table[index[i * 4 + 2]], g = table[index[i * 4 + 1]], r = table[index[i * 4]];
        out[i * 4] = b;
        out[i * 4 + 1] = g;
        out[i * 4 + 2] = r;
    }
}

// Two pixels per register, every sample through the same f32 operations as the passes
// (no multiply-add: the target has none): min/max take the second operand for a NaN,
// as the passes' comparisons do.
__attribute__((target("avx2"))) void ConvertRowAvx2(const uint16_t* source, float* row, uint32_t pixels,
                                                    const ConversionLevels& l) {
    const float* m = l.matrix;
    const __m256 black = _mm256_set1_ps(l.black), scale = _mm256_set1_ps(l.scale);
    const __m256 lower = _mm256_set1_ps(l.toneLower), factor = _mm256_set1_ps(l.toneFactor);
    const __m256 limit = _mm256_set1_ps(65535.0f), zero = _mm256_setzero_ps();
    const __m256 m0 = _mm256_setr_ps(m[0], m[3], m[6], 0, m[0], m[3], m[6], 0);
    const __m256 m1 = _mm256_setr_ps(m[1], m[4], m[7], 0, m[1], m[4], m[7], 0);
    const __m256 m2 = _mm256_setr_ps(m[2], m[5], m[8], 0, m[2], m[5], m[8], 0);
    const float* table = l.toneTable;
    const bool matrix = l.applyMatrix;
    // Chunks: first the arithmetic, the fourth channels and the indices with wide vectors,
    // then the table lookups from the stored indices with plain loads.
    constexpr uint32_t kChunk = 32;
    alignas(32) int32_t index[kChunk * 4];
    uint32_t x = 0;
    for (; x + kChunk <= pixels; x += kChunk) {
        const uint16_t* src = source + size_t(x) * 4;
        float* out = row + size_t(x) * 4;
        for (uint32_t i = 0; i < kChunk; i += 2) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
            __m256 v = _mm256_mul_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(s)), black), scale);
            if (matrix) {
                const __m256 c0 = _mm256_shuffle_ps(v, v, 0x00), c1 = _mm256_shuffle_ps(v, v, 0x55);
                const __m256 c2 = _mm256_shuffle_ps(v, v, 0xAA);
                const __m256 mixed =
                    _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(m0, c0), _mm256_mul_ps(m1, c1)), _mm256_mul_ps(m2, c2));
                v = _mm256_blend_ps(mixed, v, 0x88);
            }
            const __m256 t =
                _mm256_max_ps(_mm256_min_ps(_mm256_mul_ps(_mm256_sub_ps(v, lower), factor), limit), zero);
            _mm256_store_si256(reinterpret_cast<__m256i*>(index + i * 4), _mm256_cvttps_epi32(t));
            _mm256_storeu_ps(out + i * 4, v);  // the fourth channels
        }
        LookUpTones(table, index, out, kChunk);
    }
    if (x < pixels) ConvertRowFusedPortable(source + size_t(x) * 4, row + size_t(x) * 4, pixels - x, l);
}

// The same four pixels per register. (GCC 12 warns about its own intrinsics' undefined
// upper halves here.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f"))) void ConvertRowAvx512(const uint16_t* source, float* row, uint32_t pixels,
                                                      const ConversionLevels& l) {
    const float* m = l.matrix;
    const __m512 black = _mm512_set1_ps(l.black), scale = _mm512_set1_ps(l.scale);
    const __m512 lower = _mm512_set1_ps(l.toneLower), factor = _mm512_set1_ps(l.toneFactor);
    const __m512 limit = _mm512_set1_ps(65535.0f), zero = _mm512_setzero_ps();
    const __m512 m0 = _mm512_setr_ps(m[0], m[3], m[6], 0, m[0], m[3], m[6], 0, m[0], m[3], m[6], 0, m[0], m[3], m[6], 0);
    const __m512 m1 = _mm512_setr_ps(m[1], m[4], m[7], 0, m[1], m[4], m[7], 0, m[1], m[4], m[7], 0, m[1], m[4], m[7], 0);
    const __m512 m2 = _mm512_setr_ps(m[2], m[5], m[8], 0, m[2], m[5], m[8], 0, m[2], m[5], m[8], 0, m[2], m[5], m[8], 0);
    const float* table = l.toneTable;
    const bool matrix = l.applyMatrix;
    constexpr uint32_t kChunk = 32;
    alignas(64) int32_t index[kChunk * 4];
    uint32_t x = 0;
    for (; x + kChunk <= pixels; x += kChunk) {
        const uint16_t* src = source + size_t(x) * 4;
        float* out = row + size_t(x) * 4;
        for (uint32_t i = 0; i < kChunk; i += 4) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
            __m512 v = _mm512_mul_ps(_mm512_sub_ps(_mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(s)), black), scale);
            if (matrix) {
                const __m512 c0 = _mm512_permute_ps(v, 0x00), c1 = _mm512_permute_ps(v, 0x55);
                const __m512 c2 = _mm512_permute_ps(v, 0xAA);
                const __m512 mixed =
                    _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(m0, c0), _mm512_mul_ps(m1, c1)), _mm512_mul_ps(m2, c2));
                v = _mm512_mask_blend_ps(0x8888, mixed, v);
            }
            const __m512 t =
                _mm512_max_ps(_mm512_min_ps(_mm512_mul_ps(_mm512_sub_ps(v, lower), factor), limit), zero);
            _mm512_store_si512(index + i * 4, _mm512_cvttps_epi32(t));
            _mm512_storeu_ps(out + i * 4, v);
        }
        LookUpTones(table, index, out, kChunk);
    }
    if (x < pixels) ConvertRowFusedPortable(source + size_t(x) * 4, row + size_t(x) * 4, pixels - x, l);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// __builtin_cpu_supports also checks that the OS keeps the wide registers.
bool Has(RowVectors vectors) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    return vectors == RowVectors::portable || (vectors == RowVectors::avx2 && avx2) ||
           (vectors == RowVectors::avx512 && avx512);
}

}  // namespace

bool ConvertRowFusedWith(RowVectors vectors, const uint16_t* source, float* row, uint32_t pixels,
                         const ConversionLevels& l) {
    if (!Has(vectors)) return false;
    switch (vectors) {
        case RowVectors::avx512: ConvertRowAvx512(source, row, pixels, l); break;
        case RowVectors::avx2: ConvertRowAvx2(source, row, pixels, l); break;
        case RowVectors::portable: ConvertRowFusedPortable(source, row, pixels, l); break;
    }
    return true;
}

void ConvertRowFused(const uint16_t* source, float* row, uint32_t pixels, const ConversionLevels& l) {
    static const RowVectors widest = Has(RowVectors::avx512) ? RowVectors::avx512
                                     : Has(RowVectors::avx2)  ? RowVectors::avx2
                                                              : RowVectors::portable;
    ConvertRowFusedWith(widest, source, row, pixels, l);
}

void ConvertRowFusedPortable(const uint16_t* source, float* row, uint32_t pixels, const ConversionLevels& l) {
    // Chunks of pixels through small arrays: the arithmetic loops vectorise, and only the
    // table lookups stay scalar. Each element sees the same operations as in the passes.
    constexpr uint32_t kChunk = 64;
    alignas(64) float v[kChunk * 4];
    alignas(64) int32_t index[kChunk * 4];
    const float* m = l.matrix;
    const float* table = l.toneTable;
    const float black = l.black, scale = l.scale, lower = l.toneLower, factor = l.toneFactor;
    for (uint32_t start = 0; start < pixels; start += kChunk) {
        const uint32_t n = std::min(kChunk, pixels - start);
        const uint16_t* s = source + size_t(start) * 4;
        for (uint32_t i = 0; i < n * 4; ++i) v[i] = (float(s[i]) - black) * scale;
        if (l.applyMatrix) {
            for (uint32_t x = 0; x < n; ++x) {
                float* p = v + x * 4;
                const float c0 = p[0], c1 = p[1], c2 = p[2];
                p[0] = m[0] * c0 + m[1] * c1 + m[2] * c2;
                p[1] = m[3] * c0 + m[4] * c1 + m[5] * c2;
                p[2] = m[6] * c0 + m[7] * c1 + m[8] * c2;
            }
        }
        // The index of every sample (the fourth channel's is computed and not used).
        for (uint32_t i = 0; i < n * 4; ++i) {
            float t = (v[i] - lower) * factor;
            t = t < 65535.0f ? t : 65535.0f;
            t = t > 0.0f ? t : 0.0f;
            index[i] = int32_t(t);
        }
        float* out = row + size_t(start) * 4;
        for (uint32_t x = 0; x < n; ++x) {
            out[x * 4 + 0] = table[index[x * 4 + 2]];
            out[x * 4 + 1] = table[index[x * 4 + 1]];
            out[x * 4 + 2] = table[index[x * 4 + 0]];
            out[x * 4 + 3] = v[x * 4 + 3];
        }
    }
}

int32_t ConvertRows(const uint16_t* source, int32_t sourceRowBytes, float* intermediate, int32_t intermediateRowBytes,
                    void* destination, int32_t destinationRowBytes, uint32_t destinationFormat, uint32_t width,
                    uint32_t height, const ConversionLevels& l) {
    const int32_t from = ConvertToHostPixelFormat(kPixelFormatBgrx32f);
    const int32_t to = ConvertToHostPixelFormat(destinationFormat);
    if (height == 0 || width == 0)
        return PXR_Convert(intermediate, intermediateRowBytes, from, destination, destinationRowBytes, to, width, height,
                           4);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source);
    uint8_t* mid = reinterpret_cast<uint8_t*>(intermediate);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    const uint64_t bytesPerRow = uint64_t(width) * 28;
    const RowPlan plan = PlanRows(width, height);
    const uint32_t band = plan.band;
    const bool reuse = plan.reuse;
    // Float to float is the converter's plain row copy: done here with streaming stores
    // when the arguments are ones it accepts (otherwise it answers for them).
    const size_t rowSize = size_t(width) * 16;
    const bool stream = from == to && from != 0 && intermediate != nullptr && destination != nullptr &&
                        int64_t(intermediateRowBytes) >= int64_t(rowSize) &&
                        int64_t(destinationRowBytes) >= int64_t(rowSize);
    std::atomic<int32_t> failed{0};
    ForRows(height, bytesPerRow, [&](uint32_t slot, uint32_t begin, uint32_t end) {
        for (uint32_t b = begin; b < end; b += band) {
            const uint32_t e = std::min(end, b + band);
            uint8_t* rows = mid + int64_t(reuse ? slot * band : b) * intermediateRowBytes;
            for (uint32_t y = b; y < e; ++y)
                ConvertRowFused(reinterpret_cast<const uint16_t*>(src + int64_t(y) * sourceRowBytes),
                                reinterpret_cast<float*>(rows + int64_t(y - b) * intermediateRowBytes), width, l);
            if (stream) {
                StreamRows(rows, intermediateRowBytes, dst + int64_t(b) * destinationRowBytes, destinationRowBytes,
                           rowSize, e - b);
                _mm_sfence();  // the streamed lines are visible before the thread reports the band done
                continue;
            }
            const int32_t r = PXR_Convert(rows, intermediateRowBytes, from, dst + int64_t(b) * destinationRowBytes,
                                          destinationRowBytes, to, width, e - b, 4);
            if (r != 0) failed.store(r);
        }
    });
    return failed.load();
}

uint32_t ConvertDecodedFrame(const uint16_t* source, int32_t sourceRowBytes, uint32_t /*sourceFormat*/,
                             void* destination, int32_t destinationRowBytes, uint32_t destinationFormat,
                             uint32_t width, uint32_t height, float exposureIndex, float isoSensitivity,
                             const uint8_t* levels) {
    if (levels == nullptr) return 2;
    const ConversionLevels l = ConversionLevels::From(levels, exposureIndex, isoSensitivity);
    if (l.toneTable == nullptr) return 2;

    // The intermediate frame holds only the rows the conversion uses at once (a band per
    // thread for a large frame): the rest of a full-size one would be created for nothing.
    const uint32_t rows = IntermediateRows(width, height);
    hostapi::FrameHandle frame = 0;
    const hostapi::HostRect bounds{0, 0, int32_t(width), int32_t(rows)};
    if (HostSuites::CreateMPix(&frame, 2, kPixelFormatBgrx32f, &bounds) != 0) return 2;
    void* pixels = nullptr;
    int32_t rowBytes = 0;
    uint64_t size = 0;
    if (HostSuites::GetMPixPixels(frame, 2, &pixels) != 0 || HostSuites::GetMPixRowBytes(frame, &rowBytes) != 0 ||
        HostSuites::GetMPixSize(frame, &size) != 0 || pixels == nullptr ||
        (rows != 0 && (int64_t(rowBytes) < int64_t(width) * 16 || size < uint64_t(rowBytes) * rows))) {
        HostSuites::DisposeMPix(frame);
        return 2;
    }

    const int32_t result = ConvertRows(source, sourceRowBytes, static_cast<float*>(pixels), rowBytes, destination,
                                       destinationRowBytes, destinationFormat, width, height, l);
    HostSuites::DisposeMPix(frame);
    return result == 0 ? 0 : 2;
}
