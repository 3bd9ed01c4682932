// The line rules: splitting a line into fields, and the field conversions.
#include "csv_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "console.h"
#include "kernel_dispatch.h"

#if defined(TARNWICK_KERNEL_SSE2)
#include <immintrin.h>
#endif

namespace tarnwick {

namespace {

size_t SkipSpace(std::string_view text, size_t i) {
    while (i < text.size() && IsSpace(text[i])) {
        ++i;
    }
    return i;
}

size_t SkipDigits(std::string_view text, size_t i) {
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    return i;
}

}  // namespace

std::string_view LineText(std::string_view line) {
    const void* nul = std::memchr(line.data(), '\0', line.size());
    if (nul == nullptr) {
        return line;
    }
    return line.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - line.data()));
}

bool NextField(std::string_view* rest, std::string_view* field) {
    size_t start = rest->find_first_not_of(',');
    if (start == std::string_view::npos) {
        *rest = {};
        return false;
    }
    const char* base = rest->data() + start;
    size_t left = rest->size() - start;
    const void* comma = std::memchr(base, ',', left);
    size_t len =
        comma == nullptr ? left : static_cast<size_t>(static_cast<const char*>(comma) - base);
    *field = std::string_view(base, len);
    *rest = std::string_view(base + len, left - len);
    return true;
}

namespace {

// Masks of the commas and, when asked for, of the bytes equal to second
// (a NUL or a line feed) among 64 bytes, one byte at a time: the plain form
// of the block scans below.
template <bool kSecond>
[[gnu::always_inline]] inline void ScanBlockBytes(const char* p, char second, uint64_t* commas,
                                                  uint64_t* seconds) {
    *commas = 0;
    *seconds = 0;
    for (int b = 0; b < 64; ++b) {
        *commas |= static_cast<uint64_t>(p[b] == ',') << b;
        if constexpr (kSecond) {
            *seconds |= static_cast<uint64_t>(p[b] == second) << b;
        }
    }
}

#if defined(TARNWICK_KERNEL_SSE2)
// The same masks in four 16-byte steps.
template <bool kSecond>
[[gnu::always_inline]] inline void ScanBlockSse2(const char* p, char second, uint64_t* commas,
                                                 uint64_t* seconds) {
    *commas = 0;
    *seconds = 0;
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i other = _mm_set1_epi8(second);
    for (int q = 0; q < 4; ++q) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
        *commas |= static_cast<uint64_t>(
                       static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma))))
                   << (16 * q);
        if constexpr (kSecond) {
            *seconds |= static_cast<uint64_t>(
                            static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, other))))
                        << (16 * q);
        }
    }
}
#endif

#if defined(TARNWICK_KERNEL_AVX2)
// The same masks in two 32-byte steps, for the copies of the splits that run
// where the processor has AVX2.  Only inlined into those copies.
template <bool kSecond>
[[gnu::target("avx2")]] inline void ScanBlockAvx2(const char* p, char second, uint64_t* commas,
                                                  uint64_t* seconds) {
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i other = _mm256_set1_epi8(second);
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    *commas = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, comma))) |
              uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, comma)))}
                  << 32;
    *seconds = 0;
    if constexpr (kSecond) {
        *seconds =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, other))) |
            uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, other)))}
                << 32;
    }
}
#endif

// One block scanned the way kKernel does, which the caller was built to run.
template <bool kSecond, Kernel kKernel>
[[gnu::always_inline]] inline void ScanAnyBlock(const char* p, char second, uint64_t* commas,
                                                uint64_t* seconds) {
#if defined(TARNWICK_KERNEL_AVX2)
    if constexpr (kKernel == Kernel::kAvx2) {
        ScanBlockAvx2<kSecond>(p, second, commas, seconds);
        return;
    }
#endif
#if defined(TARNWICK_KERNEL_SSE2)
    if constexpr (kKernel == Kernel::kSse2) {
        ScanBlockSse2<kSecond>(p, second, commas, seconds);
        return;
    }
#endif
    ScanBlockBytes<kSecond>(p, second, commas, seconds);
}

// The number of set bits, for targets without a population count.
int CountBits(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

uint64_t LowBits(size_t n) {
    return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

// What a split has found so far.
struct SplitState {
    int count = 0;             // fields begun
    int blocks = 0;            // blocks recorded
    uint64_t after_comma = 1;  // the line's start counts as after a separator
};

// Records one block of a split from its commas and the bits of its bytes
// that belong to the line.  kPopcount: as for the split.
template <bool kPopcount>
[[gnu::always_inline]] inline void AddBlock(uint64_t commas, uint64_t in_line, SplitState* state,
                                            LineFields* fields) {
    commas &= in_line;
    // A field begins at a byte that is no comma, after a comma.
    uint64_t starts = ~commas & ((commas << 1) | state->after_comma) & in_line;
    state->after_comma = commas >> 63;
    fields->starts[state->blocks] = starts;
    fields->commas[state->blocks] = commas;
    fields->before[state->blocks] = state->count;
    ++state->blocks;
    if constexpr (kPopcount) {
        state->count += __builtin_popcountll(starts);
    } else {
        state->count += CountBits(starts);
    }
}

// The split itself.  kNuls: whether the text may hold a NUL; kPopcount:
// whether the caller runs where the processor has it; kKernel: how blocks
// are scanned.
template <bool kNuls, bool kPopcount, Kernel kKernel>
[[gnu::always_inline]] inline void SplitBlocks(std::string_view line, LineFields* fields,
                                               size_t slack) {
    size_t size = std::min(line.size(), kLineMax);
    fields->text = line.data();
    SplitState state;
    for (size_t at = 0; at < size; at += 64) {
        size_t left = size - at;
        uint64_t commas, nuls;
        const char* block = line.data() + at;
        char tail[64];
        if (left < 64 && left + slack < 64) {
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, block, left);
            block = tail;
        }
        ScanAnyBlock<kNuls, kKernel>(block, '\0', &commas, &nuls);
        uint64_t text = LowBits(left);
        if constexpr (kNuls) {
            nuls &= text;
            if (nuls != 0) {
                size_t nul = static_cast<size_t>(__builtin_ctzll(nuls));
                text = LowBits(nul);  // the line's text ends at its first NUL
                size = at + nul;
            }
        }
        AddBlock<kPopcount>(commas, text, &state, fields);
    }
    fields->count = state.count;
    fields->blocks = state.blocks;
    fields->size = size;
}

// The split of a line whose end is still to be found: the first LF among
// the limit bytes at text, which may be read 63 bytes past limit.  Returns
// the LF's position, or npos when there is none; the fields then hold
// nothing of use.
template <bool kPopcount, Kernel kKernel>
[[gnu::always_inline]] inline size_t SplitBlocksToLineEnd(const char* text, size_t limit,
                                                          LineFields* fields) {
    fields->text = text;
    SplitState state;
    for (size_t at = 0; at < limit; at += 64) {
        uint64_t commas, line_feeds;
        ScanAnyBlock<true, kKernel>(text + at, '\n', &commas, &line_feeds);
        line_feeds &= LowBits(limit - at);
        // The line takes this block through its line feed, if it has one.
        uint64_t line = line_feeds != 0
                            ? LowBits(static_cast<size_t>(__builtin_ctzll(line_feeds)) + 1)
                            : ~uint64_t{0};
        AddBlock<kPopcount>(commas, line, &state, fields);
        if (line_feeds != 0) {
            size_t lf = at + static_cast<size_t>(__builtin_ctzll(line_feeds));
            fields->count = state.count;
            fields->blocks = state.blocks;
            fields->size = lf + 1;
            return lf;
        }
    }
    return std::string_view::npos;
}

// Both forms of the split in one copy, for one kernel and one use of the
// population count.
template <bool kPopcount, Kernel kKernel>
[[gnu::always_inline]] inline void SplitWith(std::string_view line, LineFields* fields,
                                             size_t slack, bool may_hold_nul) {
    if (may_hold_nul) {
        SplitBlocks<true, kPopcount, kKernel>(line, fields, slack);
    } else {
        SplitBlocks<false, kPopcount, kKernel>(line, fields, slack);
    }
}

#if defined(__POPCNT__)
constexpr bool kPopcountBuilt = true;
#else
constexpr bool kPopcountBuilt = false;
#endif

// The plain form: byte-at-a-time scans, with the population count the build
// assumes.
void SplitPlain(std::string_view line, LineFields* fields, size_t slack, bool may_hold_nul) {
    SplitWith<kPopcountBuilt, Kernel::kPlain>(line, fields, slack, may_hold_nul);
}

size_t SplitToLineEndPlain(const char* text, size_t limit, LineFields* fields) {
    return SplitBlocksToLineEnd<kPopcountBuilt, Kernel::kPlain>(text, limit, fields);
}

#if defined(TARNWICK_KERNEL_SSE2) && !defined(__POPCNT__)
// Most processors without AVX2 still have the population count without the
// build assuming it, so a second copy of the SSE2 split uses it where it is
// there.
[[gnu::target("popcnt")]] void SplitSse2WithPopcount(std::string_view line, LineFields* fields,
                                                     size_t slack, bool may_hold_nul) {
    SplitWith<true, Kernel::kSse2>(line, fields, slack, may_hold_nul);
}

[[gnu::target("popcnt")]] size_t SplitToLineEndSse2WithPopcount(const char* text, size_t limit,
                                                                LineFields* fields) {
    return SplitBlocksToLineEnd<true, Kernel::kSse2>(text, limit, fields);
}
#define TARNWICK_POPCOUNT_COPY 1
#endif

#if defined(TARNWICK_KERNEL_SSE2)
void SplitSse2(std::string_view line, LineFields* fields, size_t slack, bool may_hold_nul) {
#if defined(TARNWICK_POPCOUNT_COPY)
    if (HasPopcount()) {
        SplitSse2WithPopcount(line, fields, slack, may_hold_nul);
        return;
    }
#endif
    SplitWith<kPopcountBuilt, Kernel::kSse2>(line, fields, slack, may_hold_nul);
}

size_t SplitToLineEndSse2(const char* text, size_t limit, LineFields* fields) {
#if defined(TARNWICK_POPCOUNT_COPY)
    if (HasPopcount()) {
        return SplitToLineEndSse2WithPopcount(text, limit, fields);
    }
#endif
    return SplitBlocksToLineEnd<kPopcountBuilt, Kernel::kSse2>(text, limit, fields);
}
#endif

#if defined(TARNWICK_KERNEL_AVX2)
[[gnu::target("avx2,popcnt")]] void SplitAvx2(std::string_view line, LineFields* fields,
                                              size_t slack, bool may_hold_nul) {
    SplitWith<true, Kernel::kAvx2>(line, fields, slack, may_hold_nul);
}

[[gnu::target("avx2,popcnt")]] size_t SplitToLineEndAvx2(const char* text, size_t limit,
                                                         LineFields* fields) {
    return SplitBlocksToLineEnd<true, Kernel::kAvx2>(text, limit, fields);
}
#endif

// The LF's position, from the copy of the split the active kernel names;
// the fastest is asked for first.
size_t SplitToLineEnd(const char* text, size_t limit, LineFields* fields) {
    const Kernel kernel = ActiveKernel();
#if defined(TARNWICK_KERNEL_AVX2)
    if (kernel == Kernel::kAvx2) {
        return SplitToLineEndAvx2(text, limit, fields);
    }
#endif
#if defined(TARNWICK_KERNEL_SSE2)
    if (kernel == Kernel::kSse2) {
        return SplitToLineEndSse2(text, limit, fields);
    }
#endif
    return SplitToLineEndPlain(text, limit, fields);
}

}  // namespace

void SplitLine(std::string_view line, LineFields* fields, size_t slack, bool may_hold_nul) {
    const Kernel kernel = ActiveKernel();
#if defined(TARNWICK_KERNEL_AVX2)
    if (kernel == Kernel::kAvx2) {
        SplitAvx2(line, fields, slack, may_hold_nul);
        return;
    }
#endif
#if defined(TARNWICK_KERNEL_SSE2)
    if (kernel == Kernel::kSse2) {
        SplitSse2(line, fields, slack, may_hold_nul);
        return;
    }
#endif
    SplitPlain(line, fields, slack, may_hold_nul);
}

size_t SplitNextLine(char* text, size_t avail, LineFields* fields) {
    size_t lf = SplitToLineEnd(text, std::min(avail, kLineMax), fields);
    if (lf == std::string_view::npos) {
        return 0;
    }
    if (lf > 0 && text[lf - 1] == '\r') {
        // CR LF reads as LF: the line ends one byte earlier, in a line feed,
        // and a block that held only the line feed goes.
        text[lf - 1] = '\n';
        fields->size = lf;
        if (lf % 64 == 0) {
            --fields->blocks;
        }
    }
    return lf + 1;
}

std::string_view GetField(const LineFields& fields, int k) {
    if (k >= fields.count / 2) {
        return SeekFieldFromEnd(fields, k);
    }
    FieldWalk walk = {&fields, 0};
    return SeekField(&walk, k);
}

namespace {

// The power of ten of the first significant digit of a decimal that
// from_chars found out of range, which tells overflow (0 or more) from
// underflow.  Exponents saturate, so any length of text is safe.
int64_t LeadingPowerOfTen(std::string_view integer, std::string_view fraction,
                          std::string_view exponent) {
    size_t first = integer.find_first_not_of('0');
    int64_t lead;
    if (first != std::string_view::npos) {
        lead = static_cast<int64_t>(std::min<size_t>(integer.size() - first, 1u << 30)) - 1;
    } else {
        size_t zeros = std::min<size_t>(fraction.find_first_not_of('0'), 1u << 30);
        lead = -static_cast<int64_t>(zeros) - 1;
    }
    bool negative = !exponent.empty() && exponent[0] == '-';
    int64_t power = 0;
    for (char c : exponent) {
        if (IsDigit(c) && power < (int64_t{1} << 40)) {
            power = power * 10 + (c - '0');
        }
    }
    return lead + (negative ? -power : power);
}

}  // namespace

float ConvertReal(std::string_view text) {
    size_t i = SkipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t start = i;
    i = SkipDigits(text, i);
    const std::string_view integer = text.substr(start, i - start);
    std::string_view fraction;
    if (i < text.size() && text[i] == '.') {
        // The point needs a digit on one side; "1." keeps it, so that an
        // exponent may follow ("1.e3"), but a bare "." is no number.
        size_t end = SkipDigits(text, i + 1);
        if (!integer.empty() || end > i + 1) {
            fraction = text.substr(i + 1, end - i - 1);
            i = end;
        }
    }
    if (integer.empty() && fraction.empty()) {
        return 0.0f;
    }
    std::string_view exponent;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            size_t end = SkipDigits(text, j);
            exponent = text.substr(i + 1, end - i - 1);
            i = end;
        }
    }
    float value = 0.0f;
    std::from_chars_result result =
        std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range means the rounded result is infinity or zero.
        value = LeadingPowerOfTen(integer, fraction, exponent) >= 0
                    ? std::numeric_limits<float>::infinity()
                    : 0.0f;
    }
    return negative ? -value : value;
}

std::string_view ConvertWord(std::string_view text) {
    size_t start = SkipSpace(text, 0);
    size_t end = start;
    while (end < text.size() && !IsSpace(text[end])) {
        ++end;
    }
    return text.substr(start, end - start);
}

void ConvertText(std::string_view text, char* field, size_t width, int column) {
    size_t kept = text.size();
    if (kept > width - 1) {
        kept = width - 1;
    }
    text.copy(field, kept);
    std::memset(field + kept, 0, width - kept);
    if (kept < text.size()) {
        Print(MessageId::kTextTooLong, column, static_cast<int>(kept), field);
    }
}

}  // namespace tarnwick
