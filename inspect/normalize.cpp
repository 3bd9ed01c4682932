// The normalize command: a spreadsheet's CSV read field by field and written
// in the exporter's strict form.
#include "normalize.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_io.h"
#include "kernel_dispatch.h"
#include "messages.h"
#include "platform.h"

#if defined(TARNWICK_KERNEL_SSE2)
#include <immintrin.h>
#endif

namespace tarnwick::inspect {

namespace {

constexpr char kCtrlZ = 0x1A;

// The problems a field can have, one bit each, so that each is told once.
enum FieldFault : uint8_t {
    kFaultComma = 1,
    kFaultBreak = 2,
    kFaultNul = 4,
    kFaultCtrlZ = 8,
};

const char* FaultText(uint8_t fault) {
    switch (fault) {
        case kFaultComma:
            return "a comma in the field, which the strict form cannot carry";
        case kFaultBreak:
            return "a line break in the field, which the strict form cannot carry";
        case kFaultNul:
            return "a NUL byte in the field, which the strict form cannot carry";
        default:
            return "a Ctrl-Z byte in the field, which ends the file for tarnwick-export";
    }
}

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The name of column k for messages; fields past the last column are named
// by their place.
std::string_view ColumnLabel(const Normalizer& n, int k, char* scratch, size_t capacity) {
    if (n.columns != nullptr && k < n.expected) {
        return n.columns[k].name;
    }
    if (n.columns == nullptr || n.expected == 0) {
        int length = std::snprintf(scratch, capacity, "column %d", k);
        return std::string_view(scratch, static_cast<size_t>(length));
    }
    int length = std::snprintf(scratch, capacity, "column %d, after %.*s", k,
                               static_cast<int>(n.columns[n.expected - 1].name.size()),
                               n.columns[n.expected - 1].name.data());
    return std::string_view(scratch, static_cast<size_t>(length));
}

void AddProblem(Normalizer& n, const char* what, int column) {
    ++n.problems;
    if (n.report != nullptr) {
        char scratch[96];
        n.report(n.report_context, n.record_line, what,
                 ColumnLabel(n, column, scratch, sizeof scratch));
    }
}

// "field" or "fields", as a count of them needs.
const char* FieldsWord(int count) {
    return count == 1 ? "field" : "fields";
}

void ReportCount(Normalizer& n, int fields) {
    char what[96];
    if (fields < n.expected) {
        std::snprintf(what, sizeof what, "%d %s, not %d: the record ends before this column",
                      fields, FieldsWord(fields), n.expected);
        AddProblem(n, what, fields);
    } else {
        std::snprintf(what, sizeof what, "%d fields, not %d: the record goes on past this column",
                      fields, n.expected);
        AddProblem(n, what, n.expected - 1);
    }
}

// Problems of a field are told when it ends, so that a quote never closed
// is told alone, not with the commas and line breaks of everything after it.
void Fault(Normalizer& n, uint8_t fault) {
    n.field_faults |= fault;
}

void ReportFaults(Normalizer& n) {
    for (uint8_t fault : {kFaultComma, kFaultBreak, kFaultNul, kFaultCtrlZ}) {
        if ((n.field_faults & fault) != 0) {
            AddProblem(n, FaultText(fault), n.field);
        }
    }
    n.field_faults = 0;
}

void Flush(Normalizer& n) {
    if (n.out_used > 0 && !n.write_failed && !n.write(n.write_context, n.out, n.out_used)) {
        n.write_failed = true;
    }
    n.out_used = 0;
}

// Output is wanted while no problem has been found: a file with problems is
// not written at all.
bool Writing(const Normalizer& n) {
    return n.problems == 0 && !n.record_dropped && !n.write_failed;
}

// Writes the input bytes held back to go out as they are: copied behind the
// output when they are few, else written straight from the input.
void FlushRun(Normalizer& n) {
    if (n.run_size == 0) {
        return;
    }
    const char* run = n.run;
    size_t size = n.run_size;
    n.run_size = 0;
    if (size <= sizeof n.out / 4 && size <= sizeof n.out - n.out_used) {
        std::memcpy(n.out + n.out_used, run, size);
        n.out_used += size;
        return;
    }
    Flush(n);
    if (!n.write_failed && !n.write(n.write_context, run, size)) {
        n.write_failed = true;
    }
}

void Put(Normalizer& n, char c) {
    if (!Writing(n)) {
        return;
    }
    FlushRun(n);
    if (n.out_used == sizeof n.out) {
        Flush(n);
    }
    n.out[n.out_used++] = c;
}

void PutBytes(Normalizer& n, const char* data, size_t size) {
    if (!Writing(n)) {
        return;
    }
    FlushRun(n);
    while (size > 0) {
        if (n.out_used == sizeof n.out) {
            Flush(n);
        }
        size_t room = sizeof n.out - n.out_used;
        size_t take = size < room ? size : room;
        std::memcpy(n.out + n.out_used, data, take);
        n.out_used += take;
        data += take;
        size -= take;
    }
}

// The first byte of the record that is not a delimiter: the empty fields
// before it were held back in case the row is empty.
void MarkRecordUsed(Normalizer& n) {
    n.record_blank = false;
    if (n.drop_next) {
        n.drop_next = false;
        n.record_dropped = true;
    }
    for (int k = 0; k < n.field; ++k) {
        PutBytes(n, "\"\",", 3);
    }
    Put(n, '"');
}

void PutContent(Normalizer& n, char c) {
    if (n.record_blank) {
        MarkRecordUsed(n);
    }
    switch (c) {
        case '\0':
            Fault(n, kFaultNul);
            break;
        case kCtrlZ:
            Fault(n, kFaultCtrlZ);
            break;
        case '\n':
        case '\r':
            Fault(n, kFaultBreak);
            break;
        case ',':
            if (n.delimiter != ',' && n.columns != nullptr && n.field < n.expected &&
                IsRealColumn(n.columns[n.field]) && !n.field_comma) {
                n.field_comma = true;
                c = '.';
            } else {
                Fault(n, kFaultComma);
            }
            break;
        default:
            break;
    }
    Put(n, c);
}

void EndField(Normalizer& n) {
    if (!n.record_blank) {
        Put(n, '"');
    }
    ReportFaults(n);
    ++n.field;
    n.field_comma = false;
}

void BeginField(Normalizer& n) {
    if (!n.record_blank) {
        PutBytes(n, ",\"", 2);
    }
}

void StartRecord(Normalizer& n) {
    n.state = ReaderState::kFieldStart;
    n.record_line = n.line;
    n.field = 0;
    n.field_faults = 0;
    n.field_comma = false;
    n.record_blank = true;
    n.record_dropped = false;
}

// A finished record of fields fields, which was not empty.
void CountRecord(Normalizer& n, int fields) {
    n.last_fields = fields;
    if (n.expected > 0 && fields != n.expected) {
        ReportCount(n, fields);
    }
    if (n.probing) {
        n.done = true;
        n.last_record_line = n.record_line;
    }
}

void EndRecord(Normalizer& n) {
    EndField(n);
    if (!n.record_blank) {
        Put(n, '\n');
        n.record_dropped = false;
        CountRecord(n, n.field);
    }
}

// A line end outside quotes: the record ends, and a CR may take an LF along.
void EndLine(Normalizer& n, char c) {
    EndRecord(n);
    ++n.line;
    n.after_cr = c == '\r';
    StartRecord(n);
}

// Counts a line break inside quotes; CR LF is one.
void CountQuotedBreak(Normalizer& n, char c) {
    if (c == '\r' || !n.prev_cr) {
        ++n.line;
    }
}

// The general rules, byte by byte, from any state up to the end of the
// record; the bytes taken.
size_t ReadGeneral(Normalizer& n, const char* data, size_t size) {
    const char delimiter = n.delimiter;
    for (size_t i = 0; i < size; ++i) {
        char c = data[i];
        switch (n.state) {
            case ReaderState::kFieldStart:
                if (c == '"') {
                    if (n.record_blank) {
                        MarkRecordUsed(n);
                    }
                    n.state = ReaderState::kQuoted;
                    n.prev_cr = false;
                } else if (c == delimiter) {
                    EndField(n);
                    BeginField(n);
                } else if (IsLineEnd(c)) {
                    EndLine(n, c);
                    return i + 1;
                } else {
                    n.state = ReaderState::kUnquoted;
                    PutContent(n, c);
                }
                break;
            case ReaderState::kUnquoted:
                if (c == delimiter) {
                    EndField(n);
                    BeginField(n);
                    n.state = ReaderState::kFieldStart;
                } else if (IsLineEnd(c)) {
                    EndLine(n, c);
                    return i + 1;
                } else {
                    PutContent(n, c);
                }
                break;
            case ReaderState::kQuoted:
                if (c == '"') {
                    n.state = ReaderState::kQuoteInQuoted;
                    break;
                }
                if (IsLineEnd(c)) {
                    CountQuotedBreak(n, c);
                }
                n.prev_cr = c == '\r';
                PutContent(n, c);
                break;
            case ReaderState::kQuoteInQuoted:
                if (c == '"') {
                    PutContent(n, '"');
                    n.state = ReaderState::kQuoted;
                    n.prev_cr = false;
                } else if (c == delimiter) {
                    EndField(n);
                    BeginField(n);
                    n.state = ReaderState::kFieldStart;
                } else if (IsLineEnd(c)) {
                    EndLine(n, c);
                    return i + 1;
                } else {
                    // Text after the closing quote goes on as plain text.
                    n.state = ReaderState::kUnquoted;
                    PutContent(n, c);
                }
                break;
        }
    }
    return size;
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

// The first line of data and whether it is in the strict form.
struct LineShape {
    bool ended;     // a CR or LF ends it within the bytes looked at
    size_t length;  // its bytes before the line end
    bool strict;    // opens and closes with a quote, every comma between two quotes
    bool bad;       // holds a NUL or a Ctrl-Z byte
    int fields;     // commas plus one, when strict
};

// The scan of the first line with one kernel's block scan, inlined into the
// copy that runs that kernel.
template <Kernel kKernel>
[[gnu::always_inline]] inline LineShape ScanLineWith(const char* data, size_t size) {
    LineShape shape = {false, size, false, false, 0};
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
[[gnu::target("avx2,popcnt")]] LineShape ScanLineAvx2(const char* data, size_t size) {
    return ScanLineWith<Kernel::kAvx2>(data, size);
}
#endif

// The first line of data, scanned with the active kernel.
LineShape ScanLine(const char* data, size_t size) {
    switch (ActiveKernel()) {
#if defined(TARNWICK_KERNEL_AVX2)
        case Kernel::kAvx2:
            return ScanLineAvx2(data, size);
#endif
#if defined(TARNWICK_KERNEL_SSE2)
        case Kernel::kSse2:
            return ScanLineWith<Kernel::kSse2>(data, size);
#endif
        default:
            return ScanLineWith<Kernel::kPlain>(data, size);
    }
}

// A strict line holding a NUL or Ctrl-Z byte: the fields that hold one.
void ReportStrictFaults(Normalizer& n, const char* line, size_t length) {
    n.field = 0;
    n.field_faults = 0;
    for (size_t i = 0; i < length; ++i) {
        if (line[i] == ',') {
            ReportFaults(n);
            ++n.field;
        } else if (line[i] == '\0') {
            Fault(n, kFaultNul);
        } else if (line[i] == kCtrlZ) {
            Fault(n, kFaultCtrlZ);
        }
    }
    ReportFaults(n);
    n.field = 0;
}

// A line in the strict form, taken whole; lf_ended when an LF ends it, so
// that it goes out byte for byte as it came in.
void TakeStrictLine(Normalizer& n, const char* line, const LineShape& shape, bool lf_ended) {
    if (n.drop_next) {
        n.drop_next = false;
    } else if (lf_ended && !shape.bad && Writing(n)) {
        if (n.run_size > 0 && n.run + n.run_size == line) {
            n.run_size += shape.length + 1;
        } else {
            FlushRun(n);
            n.run = line;
            n.run_size = shape.length + 1;
        }
    } else {
        if (shape.bad) {
            ReportStrictFaults(n, line, shape.length);
        }
        PutBytes(n, line, shape.length);
        Put(n, '\n');
    }
    CountRecord(n, shape.fields);
    ++n.line;
}

}  // namespace

size_t ByteOrderMarkLength(const char* data, size_t size) {
    return size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

void StartNormalizer(Normalizer& n, const NormalizeLayout& layout, NormalizeWriteFn write,
                     void* write_context, NormalizeReportFn report, void* report_context) {
    n.delimiter = layout.delimiter;
    n.expected = layout.fields;
    n.columns = layout.fields == static_cast<int>(kPlayerColumns.size()) ? kPlayerColumns.data()
                : layout.fields == static_cast<int>(kTeamColumns.size()) ? kTeamColumns.data()
                                                                         : nullptr;
    n.probing = false;
    n.write = write;
    n.write_context = write_context;
    n.report = report;
    n.report_context = report_context;
    n.after_cr = false;
    n.prev_cr = false;
    n.drop_next = layout.header;
    n.done = false;
    n.line = 1;
    n.last_fields = 0;
    n.last_record_line = 1;
    n.problems = 0;
    n.write_failed = false;
    n.run = nullptr;
    n.run_size = 0;
    n.out_used = 0;
    StartRecord(n);
}

size_t FeedNormalizer(Normalizer& n, const char* data, size_t size, bool at_end) {
    size_t pos = 0;
    while (pos < size && !n.done) {
        if (n.after_cr) {
            n.after_cr = false;
            if (data[pos] == '\n') {
                ++pos;
                continue;
            }
        }
        bool at_record_start =
            n.state == ReaderState::kFieldStart && n.record_blank && n.field == 0;
        if (at_record_start) {
            n.record_line = n.line;
        }
        if (at_record_start && n.delimiter == ',') {
            LineShape shape = ScanLine(data + pos, size - pos);
            if (!shape.ended && !at_end && size - pos < kNormalizeWindow) {
                FlushRun(n);
                return pos;  // the rest of the line comes with the next call
            }
            // A line longer than the window is not seen whole, so the strict
            // form cannot be told from its first part.
            if (shape.strict && (shape.ended || at_end)) {
                TakeStrictLine(n, data + pos, shape,
                               shape.ended && data[pos + shape.length] == '\n');
                pos += shape.length;
                if (shape.ended) {
                    // An LF right after a CR is swallowed above, in this call or the next.
                    n.after_cr = data[pos] == '\r';
                    ++pos;
                }
                continue;
            }
        }
        pos += ReadGeneral(n, data + pos, size - pos);
    }
    // The held-back bytes are in data, which the caller may reuse.
    FlushRun(n);
    return pos;
}

bool FinishNormalizer(Normalizer& n) {
    if (!n.done) {
        if (n.state == ReaderState::kQuoted) {
            AddProblem(n, "a quote opened in this field is never closed", n.field);
            if (n.probing) {
                // The count so far, so that the file can still be told.
                n.last_fields = n.field + 1;
                n.last_record_line = n.record_line;
                n.done = true;
            }
        } else if (!(n.state == ReaderState::kFieldStart && n.record_blank && n.field == 0)) {
            EndRecord(n);
        }
    }
    if (n.problems == 0) {
        FlushRun(n);
        Flush(n);
    }
    return n.problems == 0 && !n.write_failed;
}

namespace {

// Output of the probe: the first record's strict form, as far as it fits.
struct ProbeOutput {
    size_t used;                      // bytes kept
    char bytes[kHeaderLineCapacity];  // the record's start, enough to tell a header row
};

bool AppendProbe(void* context, const char* data, size_t size) {
    auto* probe = static_cast<ProbeOutput*>(context);
    size_t room = sizeof probe->bytes - probe->used;
    size_t take = size < room ? size : room;
    std::memcpy(probe->bytes + probe->used, data, take);
    probe->used += take;
    return true;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) {
            return false;
        }
    }
    return true;
}

// The first record that is not empty, read with one delimiter: its field
// count and whether it is the header row of its file.
struct Probe {
    int fields;      // its field count; 0 when there is no record
    bool header;     // it is the header row of the file with that many fields
    long long line;  // the line where it starts
    bool cut;        // it does not end within the bytes looked at
};

Probe ProbeFirstRecord(const char* data, size_t size, bool at_end, char delimiter) {
    static Normalizer n;
    static ProbeOutput output;
    output.used = 0;
    NormalizeLayout layout = {delimiter, 0, false, 1, {0, 0, 0}, false};
    StartNormalizer(n, layout, AppendProbe, &output, nullptr, nullptr);
    n.probing = true;
    size_t taken = FeedNormalizer(n, data, size, at_end);
    // A record not ended within the window is counted as far as it goes.  One
    // that starts past the window's first byte is left for a next call, which
    // is made here as if the input ended with the window.
    bool cut = !n.done && !at_end;
    if (cut && taken < size) {
        FeedNormalizer(n, data + taken, size - taken, true);
    }
    // Problems in the record, cut off or not, do not matter here.
    n.problems = 0;
    FinishNormalizer(n);
    Probe probe = {n.last_fields, false, n.last_record_line, cut};
    char header[kHeaderLineCapacity];
    for (int count :
         {static_cast<int>(kPlayerColumns.size()), static_cast<int>(kTeamColumns.size())}) {
        if (probe.fields == count) {
            const Column* columns = count == static_cast<int>(kPlayerColumns.size())
                                        ? kPlayerColumns.data()
                                        : kTeamColumns.data();
            size_t length = FormatHeaderLine(columns, count, header, sizeof header);
            probe.header = SameIgnoringCase(std::string_view(output.bytes, output.used),
                                            std::string_view(header, length));
        }
    }
    return probe;
}

bool IsKnownCount(int fields) {
    return fields == static_cast<int>(kPlayerColumns.size()) ||
           fields == static_cast<int>(kTeamColumns.size());
}

}  // namespace

bool FindLayout(const char* data, size_t size, bool at_end, char forced, NormalizeLayout* layout) {
    constexpr char kCandidates[3] = {',', ';', '\t'};
    *layout = {forced != 0 ? forced : ',', 0, false, 1, {0, 0, 0}, false};
    if (forced != 0) {
        Probe probe = ProbeFirstRecord(data, size, at_end, forced);
        *layout = {forced, probe.fields, probe.header, probe.line, {0, 0, 0}, probe.cut};
        return (probe.fields == 0 && !probe.cut) || IsKnownCount(probe.fields);
    }
    bool found = false;
    for (int k = 0; k < 3; ++k) {
        Probe probe = ProbeFirstRecord(data, size, at_end, kCandidates[k]);
        layout->counts[k] = probe.fields;
        if (k == 0) {
            layout->fields = probe.fields;
            layout->first_line = probe.line;
            layout->cut = probe.cut;
            if (probe.fields == 0) {
                return !probe.cut;  // no record at all, or none in the window
            }
        }
        if (!found && IsKnownCount(probe.fields)) {
            found = true;
            layout->delimiter = kCandidates[k];
            layout->fields = probe.fields;
            layout->header = probe.header;
            layout->first_line = probe.line;
            layout->cut = probe.cut;
        }
    }
    return found;
}

namespace {

struct FileOutput {
    OutputFile file;  // OUT, written beside its name until complete
    int error;        // errno of the first failed write
};

bool WriteToFile(void* context, const char* data, size_t size) {
    auto* out = static_cast<FileOutput*>(context);
    if (!WriteOutputFile(out->file, data, size)) {
        out->error = errno;
        return false;
    }
    return true;
}

void ReportLocated(void* context, long long line, const char* what, std::string_view column) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%lld: %s (%.*s)\n", static_cast<const char*>(context), line, what,
                 static_cast<int>(column.size()), column.data());
}

// Reads until the buffer holds size bytes or the file ends; false on a
// read error.
bool FillBuffer(NativeFile file, char* buffer, size_t* used, size_t size, bool* at_end) {
    while (*used < size) {
        ptrdiff_t got = ReadSome(file, buffer + *used, size - *used);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            *at_end = true;
            return true;
        }
        *used += static_cast<size_t>(got);
    }
    return true;
}

char input[kNormalizeWindow];
Normalizer normalizer;
FileOutput output;

const char* DelimiterName(char c) {
    return c == ',' ? "a comma" : c == ';' ? "a semicolon" : c == '\t' ? "a tab" : "the delimiter";
}

}  // namespace

bool IsWindowsDeviceName(const char* path) {
    // The last part, after any folder or drive.
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\' || *c == ':') {
            name = c + 1;
        }
    }
    // Up to an extension or a stream name, without the spaces before it.
    size_t length = std::strcspn(name, ".:");
    while (length > 0 && name[length - 1] == ' ') {
        --length;
    }
    std::string_view base(name, length);
    for (std::string_view device : {"NUL", "CON", "PRN", "AUX", "CONIN$", "CONOUT$"}) {
        if (SameIgnoringCase(base, device)) {
            return true;
        }
    }
    if (base.size() < 4 || !(SameIgnoringCase(base.substr(0, 3), "COM") ||
                             SameIgnoringCase(base.substr(0, 3), "LPT"))) {
        return false;
    }
    std::string_view number = base.substr(3);
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

int RunNormalize(const char* in_path, const char* out_path, char forced) {
#if defined(_WIN32)
    // Windows would open the device, and the output would go nowhere.
    if (IsWindowsDeviceName(out_path)) {
        Report("%s: names a device on Windows, not a file; give normalize a file to write",
               out_path);
        return 1;
    }
#endif
    // The input is read as bytes: no line end is translated on the way in.
    NativeFile in_file = OpenForReading(in_path);
    if (in_file == kNoFile) {
        Report("%s: cannot open: %s", in_path, std::strerror(errno));
        return 1;
    }
    size_t used = 0;
    bool at_end = false;
    bool read = FillBuffer(in_file, input, &used, sizeof input, &at_end);
    // The byte order mark is dropped and the window filled again, so that
    // the first record is looked at in a whole window, as every other is.
    if (read) {
        size_t mark = ByteOrderMarkLength(input, used);
        std::memmove(input, input + mark, used - mark);
        used -= mark;
        read = at_end || FillBuffer(in_file, input, &used, sizeof input, &at_end);
    }
    if (!read) {
        Report("%s: cannot read: %s", in_path, std::strerror(errno));
        CloseFile(in_file);
        return 1;
    }
    NormalizeLayout layout;
    if (!FindLayout(input, used, at_end, forced, &layout)) {
        std::fflush(stdout);
        if (layout.cut && layout.fields == 0) {
            std::fprintf(stderr,
                         "%s:%lld: nothing but empty rows in the %lld bytes read to find the "
                         "first record; a player.csv record has 63 and a team.csv record 38 "
                         "(column 0)\n",
                         in_path, layout.first_line, static_cast<long long>(sizeof input));
            CloseFile(in_file);
            return 1;
        }
        // A record longer than the window is counted in it alone, which the
        // message says, so that its count is not taken for the record's.
        char cut[96] = "";
        if (layout.cut) {
            std::snprintf(cut, sizeof cut,
                          "the first record goes on past the %lld bytes read to %s, where it has ",
                          static_cast<long long>(sizeof input),
                          forced != 0 ? "count its fields" : "find its delimiter");
        }
        if (forced != 0) {
            std::fprintf(stderr,
                         "%s:%lld: %s%d %s with %s as the delimiter; a player.csv record has 63 "
                         "and a team.csv record 38 (column 0)\n",
                         in_path, layout.first_line, cut, layout.fields, FieldsWord(layout.fields),
                         DelimiterName(forced));
        } else {
            std::fprintf(stderr,
                         "%s:%lld: %s%d %s with a comma as the delimiter, %d with a semicolon, "
                         "%d with a tab; a player.csv record has 63 and a team.csv record 38 "
                         "(column 0)\n",
                         in_path, layout.first_line, cut, layout.counts[0],
                         FieldsWord(layout.counts[0]), layout.counts[1], layout.counts[2]);
        }
        CloseFile(in_file);
        return 1;
    }
    if (!OpenOutputFile(output.file, out_path)) {
        Report("%s: cannot create: %s", out_path, std::strerror(errno));
        CloseFile(in_file);
        return 1;
    }
    output.error = 0;
    StartNormalizer(normalizer, layout, WriteToFile, &output, ReportLocated,
                    const_cast<char*>(in_path));
    size_t pos = 0;
    for (;;) {
        pos += FeedNormalizer(normalizer, input + pos, used - pos, at_end);
        if (at_end) {
            break;
        }
        std::memmove(input, input + pos, used - pos);
        used -= pos;
        pos = 0;
        if (!FillBuffer(in_file, input, &used, sizeof input, &at_end)) {
            Report("%s: cannot read: %s", in_path, std::strerror(errno));
            CloseFile(in_file);
            AbandonOutputFile(output.file);
            return 1;
        }
    }
    CloseFile(in_file);
    bool clean = FinishNormalizer(normalizer);
    if (normalizer.write_failed) {
        Report("%s: cannot write: %s", out_path, std::strerror(output.error));
        AbandonOutputFile(output.file);
        return 1;
    }
    if (!clean) {
        AbandonOutputFile(output.file);
        Report("%s: %lld problem%s; %s is not written", in_path, normalizer.problems,
               normalizer.problems == 1 ? "" : "s", out_path);
        return 1;
    }
    const char* unsynced = nullptr;
    if (!CommitOutputFile(output.file) || !SyncOutputFolders(&unsynced)) {
        Report("%s: cannot write: %s", out_path, std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace tarnwick::inspect
