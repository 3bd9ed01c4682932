// The strict-line scan and its kernels.
#include "sheet/strict_line.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "kernel_dispatch.h"

#if defined(TARNWICK_KERNEL_SSE2)
#include <immintrin.h>
#endif

namespace tarnwick::inspect {

namespace {

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// Where the quotes, commas, line ends and bytes no field may hold lie among
// 64 bytes, a bit per byte.
struct BlockMasks {
    uint64_t quotes;  // a bit at each double quote
    uint64_t commas;  // a bit at each comma
    uint64_t ends;    // CR or LF
    uint64_t bad;     // NUL or Ctrl-Z
};

// The plain form of the block scan, a byte at a time; the SSE2 and AVX2
// scans below must give the same masks.
[[gnu::always_inline]] inline void ScanBlockPlain(const char* p, BlockMasks* m) {
    m->quotes = m->commas = m->ends = m->bad = 0;
    for (int b = 0; b < 64; ++b) {
        uint64_t bit = uint64_t{1} << b;
        char c = p[b];
        m->quotes |= c == '"' ? bit : 0;
        m->commas |= c == ',' ? bit : 0;
        m->ends |= IsLineEnd(c) ? bit : 0;
        m->bad |= c == '\0' || c == kCtrlZ ? bit : 0;
    }
}

#if defined(TARNWICK_KERNEL_SSE2)
[[gnu::always_inline]] inline void ScanBlockSse2(const char* p, BlockMasks* m) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i nul = _mm_setzero_si128();
    const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
    m->quotes = m->commas = m->ends = m->bad = 0;
    for (int q = 0; q < 4; ++q) {
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
        auto bits = [&](__m128i eq) {
            return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(eq))) << (16 * q);
        };
        m->quotes |= bits(_mm_cmpeq_epi8(b, quote));
        m->commas |= bits(_mm_cmpeq_epi8(b, comma));
        m->ends |= bits(_mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr)));
        m->bad |= bits(_mm_or_si128(_mm_cmpeq_epi8(b, nul), _mm_cmpeq_epi8(b, ctrl_z)));
    }
}
#endif

#if defined(TARNWICK_KERNEL_AVX2)
// The same masks in two 32-byte steps, for the copy of the line scan that
// runs where the processor has AVX2.
[[gnu::target("avx2")]] inline void ScanBlockAvx2(const char* p, BlockMasks* m) {
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i nul = _mm256_setzero_si256();
    const __m256i ctrl_z = _mm256_set1_epi8(kCtrlZ);
    m->quotes = m->commas = m->ends = m->bad = 0;
    for (int h = 0; h < 2; ++h) {
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * h));
        __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(b, lf), _mm256_cmpeq_epi8(b, cr));
        __m256i bad = _mm256_or_si256(_mm256_cmpeq_epi8(b, nul), _mm256_cmpeq_epi8(b, ctrl_z));
        int shift = 32 * h;
        m->quotes |=
            uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, quote)))}
            << shift;
        m->commas |=
            uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, comma)))}
            << shift;
        m->ends |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(ends))} << shift;
        m->bad |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(bad))} << shift;
    }
}
#endif

// The scan of the first line with one kernel's block scan, inlined into the
// copy that runs that kernel.
template <Kernel kKernel>
[[gnu::always_inline]] inline StrictLineShape ScanWith(const char* data, size_t size) {
    StrictLineShape shape = {false, size, false, false, 0};
    uint64_t prev_quotes = 0;
    uint64_t prev_commas = 0;
    bool ok = true;
    bool first_quote = false;
    int commas = 0;
    uint64_t bad = 0;
    char tail[64];
    for (size_t offset = 0; offset < size; offset += 64) {
        const char* p = data + offset;
        size_t left = size - offset;
        if (left < 64) {
            std::memset(tail, 'x', sizeof tail);
            std::memcpy(tail, p, left);
            p = tail;
        }
        BlockMasks m;
        if constexpr (kKernel == Kernel::kPlain) {
            ScanBlockPlain(p, &m);
        }
#if defined(TARNWICK_KERNEL_SSE2)
        if constexpr (kKernel == Kernel::kSse2) {
            ScanBlockSse2(p, &m);
        }
#endif
#if defined(TARNWICK_KERNEL_AVX2)
        if constexpr (kKernel == Kernel::kAvx2) {
            ScanBlockAvx2(p, &m);
        }
#endif
        uint64_t valid = left < 64 ? (uint64_t{1} << left) - 1 : ~uint64_t{0};
        if ((m.ends & valid) != 0) {
            int end = std::countr_zero(m.ends & valid);
            valid = end == 0 ? 0 : (end == 64 ? ~uint64_t{0} : (uint64_t{1} << end) - 1);
            shape.ended = true;
            shape.length = offset + static_cast<size_t>(end);
        }
        uint64_t q = m.quotes & valid;
        uint64_t c = m.commas & valid;
        bad |= m.bad & valid;
        if (offset == 0) {
            first_quote = (q & 1) != 0;
        }
        // Each comma has a quote on its left and on its right, and no two
        // commas share a quote (",", would).
        uint64_t left_quote = (q << 1) | (prev_quotes >> 63);
        uint64_t right_quote = q >> 1;
        if ((c & ~left_quote) != 0 || (c & ~right_quote & ~(uint64_t{1} << 63)) != 0 ||
            ((prev_commas >> 63) != 0 && (q & 1) == 0) ||
            (((c << 2) | (prev_commas >> 62)) & c) != 0) {
            ok = false;
        }
        commas += std::popcount(c);
        prev_quotes = q;
        prev_commas = c;
        if (shape.ended) {
            break;
        }
    }
    // The last byte of the line is a quote, so no comma waits for its right.
    bool last_quote = false;
    if (shape.length > 0) {
        last_quote = data[shape.length - 1] == '"';
    }
    // A first or last field of one quote is a field of one character, which
    // the exporter reads as empty: not the strict form of any field.
    shape.strict = ok && first_quote && last_quote && shape.length >= 2 && data[1] != ',' &&
                   data[shape.length - 2] != ',';
    shape.bad = bad != 0;
    shape.fields = commas + 1;
    return shape;
}

#if defined(TARNWICK_KERNEL_AVX2)
[[gnu::target("avx2,popcnt")]] StrictLineShape ScanAvx2(const char* data, size_t size) {
    return ScanWith<Kernel::kAvx2>(data, size);
}
#endif

}  // namespace

StrictLineShape ScanStrictLine(const char* data, size_t size) {
    switch (ActiveKernel()) {
#if defined(TARNWICK_KERNEL_AVX2)
        case Kernel::kAvx2:
            return ScanAvx2(data, size);
#endif
#if defined(TARNWICK_KERNEL_SSE2)
        case Kernel::kSse2:
            return ScanWith<Kernel::kSse2>(data, size);
#endif
        default:
            return ScanWith<Kernel::kPlain>(data, size);
    }
}

}  // namespace tarnwick::inspect
