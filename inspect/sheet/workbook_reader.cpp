// Reading a workbook's two sheets into CSV text (workbook_reader.h): the
// parts found from the workbook's relationships, each inflated through
// minizip and parsed by expat as it comes, a window at a time.
#include "sheet/workbook_reader.h"

#include <expat.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>

#include "base/messages.h"
#include "base/whole_file.h"
#include "sheet/sheet_layout.h"

namespace tarnwick::inspect {

namespace {

// The bytes inflated and parsed at a time.
constexpr size_t kPartWindow = size_t{1} << 16;

// How one part's reading ended.
enum class PartResult : uint8_t {
    kRead,       // parsed to its end
    kMissing,    // the archive has no such part
    kBroken,     // the archive or the XML cannot be read
    kTooLarge,   // more bytes than kWorkbookPartBytes once inflated
    kTooDeep,    // elements deeper than kWorkbookDepth
    kEntities,   // a DTD or an entity declared
    kOverLimit,  // the part's handler found a count over its limit
};

// What the handlers of one part share: the depth and why parsing stopped.
struct PartParse {
    XML_Parser parser;       // the part's parser
    int depth;               // elements open
    PartResult stopped;      // kRead until a handler stops the parser
    const char* limit_what;  // for kOverLimit: what was counted
    long long limit;         // and its limit
    void* handler;           // the part's own state
    void (*start)(PartParse&, std::string_view, const char**);  // an element opens
    void (*end)(PartParse&, std::string_view);                  // an element closes
    void (*text)(PartParse&, std::string_view);                 // text inside
};

// The name without its namespace (expat joins them with '\1').
std::string_view LocalName(const char* name) {
    const char* mark = std::strrchr(name, '\1');
    return mark != nullptr ? std::string_view(mark + 1) : std::string_view(name);
}

// The value of the attribute whose local name is name; null for none.
const char* Attribute(const char** attributes, std::string_view name) {
    for (int k = 0; attributes[k] != nullptr; k += 2) {
        if (LocalName(attributes[k]) == name) {
            return attributes[k + 1];
        }
    }
    return nullptr;
}

void StopPart(PartParse& p, PartResult why) {
    if (p.stopped == PartResult::kRead) {
        p.stopped = why;
    }
    XML_StopParser(p.parser, XML_FALSE);
}

void StopOverLimit(PartParse& p, const char* what, long long limit) {
    p.limit_what = what;
    p.limit = limit;
    StopPart(p, PartResult::kOverLimit);
}

void XMLCALL OnStart(void* context, const char* name, const char** attributes) {
    auto& p = *static_cast<PartParse*>(context);
    if (++p.depth > kWorkbookDepth) {
        StopOverLimit(p, "elements one inside another", kWorkbookDepth);
        return;
    }
    if (p.start != nullptr) {
        p.start(p, LocalName(name), attributes);
    }
}

void XMLCALL OnEnd(void* context, const char* name) {
    auto& p = *static_cast<PartParse*>(context);
    --p.depth;
    if (p.end != nullptr) {
        p.end(p, LocalName(name));
    }
}

void XMLCALL OnText(void* context, const char* text, int length) {
    auto& p = *static_cast<PartParse*>(context);
    if (p.text != nullptr) {
        p.text(p, std::string_view(text, static_cast<size_t>(length)));
    }
}

void XMLCALL OnDoctype(void* context, const char*, const char*, const char*, int) {
    StopPart(*static_cast<PartParse*>(context), PartResult::kEntities);
}

void XMLCALL OnEntity(void* context, const char*, int, const char*, int, const char*, const char*,
                      const char*, const char*) {
    StopPart(*static_cast<PartParse*>(context), PartResult::kEntities);
}

// Inflates the part named name and parses it with p's handlers, counting
// the inflated bytes as they come.
PartResult ParsePart(unzFile zip, const std::string& name, PartParse& p) {
    if (unzLocateFile(zip, name.c_str(), 0) != UNZ_OK) {
        return PartResult::kMissing;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        return PartResult::kBroken;
    }
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\1');
    if (parser == nullptr) {
        unzCloseCurrentFile(zip);
        return PartResult::kBroken;
    }
    p.parser = parser;
    p.depth = 0;
    p.stopped = PartResult::kRead;
    XML_SetUserData(parser, &p);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
    XML_SetEntityDeclHandler(parser, OnEntity);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    auto window = std::make_unique<char[]>(kPartWindow);
    long long inflated = 0;
    PartResult result = PartResult::kRead;
    for (;;) {
        int got = unzReadCurrentFile(zip, window.get(), static_cast<unsigned>(kPartWindow));
        if (got < 0) {
            result = PartResult::kBroken;
            break;
        }
        inflated += got;
        if (inflated > kWorkbookPartBytes) {
            result = PartResult::kTooLarge;
            break;
        }
        if (XML_Parse(parser, window.get(), got, got == 0) != XML_STATUS_OK) {
            result = p.stopped != PartResult::kRead ? p.stopped : PartResult::kBroken;
            break;
        }
        if (got == 0) {
            break;
        }
    }
    XML_ParserFree(parser);
    // A part cut short has a checksum left unchecked: nothing more to say.
    if (unzCloseCurrentFile(zip) != UNZ_OK && result == PartResult::kRead) {
        result = PartResult::kBroken;
    }
    return result;
}

// The workbook's sheets by name and its relationships by id.
struct WorkbookParts {
    std::map<std::string, std::string> sheet_ids;  // sheet name to relationship id
    std::map<std::string, std::string> targets;    // relationship id to its part
    std::string shared_strings;                    // the shared strings' part, or empty
    std::string styles;                            // the styles' part, or empty
};

void StartWorkbookPart(PartParse& p, std::string_view name, const char** attributes) {
    auto& parts = *static_cast<WorkbookParts*>(p.handler);
    if (name == "sheet") {
        const char* sheet = Attribute(attributes, "name");
        const char* id = Attribute(attributes, "id");
        if (sheet != nullptr && id != nullptr) {
            parts.sheet_ids.emplace(sheet, id);
        }
    }
}

// A relationship's target as a part name: relative to xl/, or absolute.
std::string PartName(std::string_view target) {
    if (!target.empty() && target.front() == '/') {
        return std::string(target.substr(1));
    }
    return "xl/" + std::string(target);
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void StartRelationships(PartParse& p, std::string_view name, const char** attributes) {
    auto& parts = *static_cast<WorkbookParts*>(p.handler);
    if (name != "Relationship") {
        return;
    }
    const char* id = Attribute(attributes, "Id");
    const char* target = Attribute(attributes, "Target");
    const char* type = Attribute(attributes, "Type");
    if (id == nullptr || target == nullptr || type == nullptr) {
        return;
    }
    parts.targets[id] = PartName(target);
    if (EndsWith(type, "/sharedStrings")) {
        parts.shared_strings = PartName(target);
    } else if (EndsWith(type, "/styles")) {
        parts.styles = PartName(target);
    }
}

// The shared strings, each its runs joined; phonetic runs are not text.
struct SharedStrings {
    std::vector<std::string> strings;  // by index
    bool in_text;                      // inside a t of the item
    int phonetic;                      // inside an rPh
};

void StartSharedString(PartParse& p, std::string_view name, const char**) {
    auto& s = *static_cast<SharedStrings*>(p.handler);
    if (name == "si") {
        if (static_cast<long long>(s.strings.size()) >= kWorkbookStrings) {
            StopOverLimit(p, "shared strings", kWorkbookStrings);
            return;
        }
        s.strings.emplace_back();
    } else if (name == "rPh") {
        ++s.phonetic;
    } else if (name == "t") {
        s.in_text = s.phonetic == 0 && !s.strings.empty();
    }
}

void EndSharedString(PartParse& p, std::string_view name) {
    auto& s = *static_cast<SharedStrings*>(p.handler);
    if (name == "rPh") {
        --s.phonetic;
    } else if (name == "t") {
        s.in_text = false;
    }
}

void SharedStringText(PartParse& p, std::string_view text) {
    auto& s = *static_cast<SharedStrings*>(p.handler);
    if (s.in_text) {
        s.strings.back().append(text);
    }
}

// Whether a number format's code shows a date or a time: a d, m, y, h or s
// outside quotes, brackets and escapes.
bool IsDateFormatCode(std::string_view code) {
    bool quoted = false;
    bool bracketed = false;
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (quoted) {
            quoted = c != '"';
        } else if (bracketed) {
            bracketed = c != ']';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            bracketed = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (std::strchr("dmyhsDMYHS", c) != nullptr) {
            return true;
        }
    }
    return false;
}

bool IsDateFormatId(long id) {
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

// The styles: which cell formats show a date.
struct Styles {
    std::map<long, bool> custom_date;  // custom number format id: a date
    std::vector<bool> date_of_style;   // by cell format (the s of a cell)
    bool in_cell_formats;              // inside cellXfs
};

long ToLong(const char* text) {
    long value = -1;
    if (text != nullptr) {
        std::from_chars(text, text + std::strlen(text), value);
    }
    return value;
}

void StartStyles(PartParse& p, std::string_view name, const char** attributes) {
    auto& s = *static_cast<Styles*>(p.handler);
    if (name == "numFmt") {
        const char* code = Attribute(attributes, "formatCode");
        s.custom_date[ToLong(Attribute(attributes, "numFmtId"))] =
            code != nullptr && IsDateFormatCode(code);
    } else if (name == "cellXfs") {
        s.in_cell_formats = true;
    } else if (name == "xf" && s.in_cell_formats) {
        if (static_cast<long long>(s.date_of_style.size()) >= kWorkbookStrings) {
            StopOverLimit(p, "cell formats", kWorkbookStrings);
            return;
        }
        long id = ToLong(Attribute(attributes, "numFmtId"));
        auto custom = s.custom_date.find(id);
        s.date_of_style.push_back(custom != s.custom_date.end() ? custom->second
                                                                : IsDateFormatId(id));
    }
}

void EndStyles(PartParse& p, std::string_view name) {
    if (name == "cellXfs") {
        static_cast<Styles*>(p.handler)->in_cell_formats = false;
    }
}

// One cell with a value, as read.
struct Cell {
    long long row;     // from 1
    int column;        // from 0
    std::string text;  // as it goes in the CSV
};

// A sheet being read: the cell open and everything taken so far.
struct SheetParse {
    const SharedStrings* strings;  // the workbook's shared strings
    const Styles* styles;          // its styles
    WorkbookSheet* sheet;          // where notes go
    std::vector<Cell> cells;       // the cells with a value
    long long row;                 // the row open
    int column;                    // the cell open's column, or the last one
    std::string type;              // its t
    long style;                    // its s
    bool formula;                  // it has an f
    std::string value;             // its v's text
    std::string inline_text;       // its is's text
    bool in_value;                 // inside its v
    bool in_inline_text;           // inside a t of its is
    int phonetic;                  // inside an rPh
    bool broken;                   // a reference or an index that cannot be
    long long text_bytes;          // the text of the cells taken so far
};

// "E12" to column 4; -1 when it is not a cell reference.
int ReferenceColumn(const char* reference) {
    int column = 0;
    int letters = 0;
    for (; reference[letters] >= 'A' && reference[letters] <= 'Z'; ++letters) {
        column = column * 26 + (reference[letters] - 'A' + 1);
        if (column > kWorkbookColumns) {
            return -1;
        }
    }
    return letters == 0 ? -1 : column - 1;
}

void StartSheet(PartParse& p, std::string_view name, const char** attributes) {
    auto& s = *static_cast<SheetParse*>(p.handler);
    if (name == "row") {
        long r = ToLong(Attribute(attributes, "r"));
        s.row = r > 0 ? r : s.row + 1;
        s.column = -1;
        if (s.row > kWorkbookRows) {
            StopOverLimit(p, "rows", kWorkbookRows);
        }
    } else if (name == "c") {
        const char* reference = Attribute(attributes, "r");
        int column = reference != nullptr ? ReferenceColumn(reference) : s.column + 1;
        if (column < 0 || column >= kWorkbookColumns || s.row <= 0) {
            s.broken = true;
            StopPart(p, PartResult::kBroken);
            return;
        }
        s.column = column;
        const char* type = Attribute(attributes, "t");
        s.type = type != nullptr ? type : "n";
        s.style = ToLong(Attribute(attributes, "s"));
        s.formula = false;
        s.value.clear();
        s.inline_text.clear();
    } else if (name == "v") {
        s.in_value = true;
    } else if (name == "f") {
        s.formula = true;
    } else if (name == "rPh") {
        ++s.phonetic;
    } else if (name == "t") {
        s.in_inline_text = s.phonetic == 0;
    }
}

void NoteCell(SheetParse& s, CellNote note) {
    s.sheet->notes.push_back({s.row, s.column, note});
}

// The shortest text that converts back to the number the cell stores.
std::string NumberText(const std::string& stored) {
    double value = 0;
    const char* end = stored.data() + stored.size();
    auto [ptr, ec] = std::from_chars(stored.data(), end, value);
    if (ec != std::errc() || ptr != end) {
        return stored;
    }
    char digits[32];
    auto written = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, written.ptr);
}

void EndCell(PartParse& p, SheetParse& s) {
    if (static_cast<long long>(s.cells.size()) >= kWorkbookCells) {
        StopOverLimit(p, "cells", kWorkbookCells);
        return;
    }
    if (s.formula) {
        NoteCell(s, CellNote::kFormula);
    }
    std::string text;
    if (s.type == "s") {
        if (s.value.empty()) {
            return;
        }
        long index = ToLong(s.value.c_str());
        if (index < 0 || static_cast<size_t>(index) >= s.strings->strings.size()) {
            s.broken = true;
            StopPart(p, PartResult::kBroken);
            return;
        }
        text = s.strings->strings[static_cast<size_t>(index)];
    } else if (s.type == "inlineStr") {
        text = s.inline_text;
    } else if (s.type == "str") {
        text = s.value;
    } else if (s.type == "b") {
        NoteCell(s, CellNote::kBoolean);
        return;
    } else if (s.type == "e") {
        NoteCell(s, CellNote::kError);
        return;
    } else if (s.type == "d") {
        NoteCell(s, CellNote::kDate);
        return;
    } else if (s.value.empty()) {
        return;
    } else if (s.style >= 0 && static_cast<size_t>(s.style) < s.styles->date_of_style.size() &&
               s.styles->date_of_style[static_cast<size_t>(s.style)]) {
        NoteCell(s, CellNote::kDate);
        return;
    } else {
        text = NumberText(s.value);
    }
    s.text_bytes += static_cast<long long>(text.size());
    if (s.text_bytes > kWorkbookTextBytes) {
        StopOverLimit(p, "bytes of cell text", kWorkbookTextBytes);
        return;
    }
    if (!text.empty()) {
        s.cells.push_back({s.row, s.column, std::move(text)});
    }
}

void EndSheet(PartParse& p, std::string_view name) {
    auto& s = *static_cast<SheetParse*>(p.handler);
    if (name == "c") {
        EndCell(p, s);
    } else if (name == "v") {
        s.in_value = false;
    } else if (name == "rPh") {
        --s.phonetic;
    } else if (name == "t") {
        s.in_inline_text = false;
    }
}

void SheetText(PartParse& p, std::string_view text) {
    auto& s = *static_cast<SheetParse*>(p.handler);
    if (s.in_value) {
        s.value.append(text);
    } else if (s.in_inline_text) {
        s.inline_text.append(text);
    }
}

void AppendQuoted(std::string& csv, std::string_view text) {
    csv += '"';
    for (char c : text) {
        csv += c;
        if (c == '"') {
            csv += '"';
        }
    }
    csv += '"';
}

// The line breaks in text as the CSV reader counts them: CR LF is one.
long long LineBreaks(std::string_view text) {
    long long breaks = 0;
    for (size_t k = 0; k < text.size(); ++k) {
        breaks += text[k] == '\r' || (text[k] == '\n' && (k == 0 || text[k - 1] != '\r'));
    }
    return breaks;
}

// The cells as CSV: every row as wide as the widest, row r on line r past
// the extra lines of the rows above it (sheet.spans).
void WriteSheetCsv(std::vector<Cell>& cells, WorkbookSheet& sheet) {
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    int width = 0;
    for (const Cell& c : cells) {
        width = std::max(width, c.column + 1);
    }
    long long line = 1;      // the line the next row would start on
    long long next_row = 1;  // the row that starts there
    for (size_t k = 0; k < cells.size();) {
        long long row = cells[k].row;
        sheet.csv.append(static_cast<size_t>(row - next_row), '\n');
        line += row - next_row;
        long long extra = 0;
        size_t end = k;
        while (end < cells.size() && cells[end].row == row) {
            ++end;
        }
        bool first_row = sheet.header.empty();
        if (first_row) {
            sheet.header.resize(static_cast<size_t>(width));
        }
        int column = 0;
        for (size_t at = k; at < end; ++at) {
            // A cell given twice: the first is kept.
            if (cells[at].column < column) {
                continue;
            }
            for (; column < cells[at].column; ++column) {
                sheet.csv += column == 0 ? "\"\"" : ",\"\"";
            }
            if (column > 0) {
                sheet.csv += ',';
            }
            AppendQuoted(sheet.csv, cells[at].text);
            extra += LineBreaks(cells[at].text);
            if (first_row) {
                sheet.header[static_cast<size_t>(column)] = cells[at].text;
            }
            ++column;
        }
        for (; column < width; ++column) {
            sheet.csv += column == 0 ? "\"\"" : ",\"\"";
        }
        sheet.csv += '\n';
        if (extra > 0) {
            sheet.spans.push_back({line, row, extra});
        }
        line += 1 + extra;
        next_row = row + 1;
        k = end;
    }
}

// The workbook file held in memory, for minizip to read through the
// callbacks below: read whole through the companion's own reading, so that a
// path is taken as every other path is (UTF-8, on Windows too).
struct HeldZip {
    const std::string* bytes;  // the file
    uint64_t at;               // where the next read starts
};

voidpf ZCALLBACK OpenHeld(voidpf opaque, const void*, int) {
    return opaque;
}

uLong ZCALLBACK ReadHeld(voidpf, voidpf stream, void* buffer, uLong size) {
    auto& held = *static_cast<HeldZip*>(stream);
    uint64_t left = held.bytes->size() - std::min<uint64_t>(held.at, held.bytes->size());
    uLong count = static_cast<uLong>(std::min<uint64_t>(size, left));
    std::memcpy(buffer, held.bytes->data() + held.at, count);
    held.at += count;
    return count;
}

uLong ZCALLBACK WriteHeld(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK TellHeld(voidpf, voidpf stream) {
    return static_cast<HeldZip*>(stream)->at;
}

long ZCALLBACK SeekHeld(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto& held = *static_cast<HeldZip*>(stream);
    uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? held.at
                    : origin == ZLIB_FILEFUNC_SEEK_END ? held.bytes->size()
                                                       : 0;
    if (base + offset > held.bytes->size()) {
        return -1;
    }
    held.at = base + offset;
    return 0;
}

int ZCALLBACK CloseHeld(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK ErrorHeld(voidpf, voidpf) {
    return 0;
}

// An OLE compound file (an .xls, or an encrypted workbook, which holds the
// UTF-16 name of its EncryptedPackage) said as such; false for any other.
bool RefuseCompoundFile(const char* path, const std::string& bytes, std::string* error) {
    static constexpr unsigned char kMagic[] = {0xD0, 0xCF, 0x11, 0xE0};
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        return false;
    }
    static constexpr char kName[] = "EncryptedPackage";
    std::string wide;
    for (size_t k = 0; k + 1 < sizeof kName; ++k) {
        wide += kName[k];
        wide += '\0';
    }
    if (bytes.find(wide) != std::string::npos) {
        AppendMessage(error, InspectMessage::kWorkbookHasPassword, path);
    } else {
        AppendMessage(error, InspectMessage::kWorkbookIsXls, path);
    }
    return true;
}

// Whether the archive is an OpenDocument file, by its mimetype.
bool IsOpenDocument(unzFile zip) {
    if (unzLocateFile(zip, "mimetype", 0) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        return false;
    }
    char type[64] = {};
    int got = unzReadCurrentFile(zip, type, sizeof type - 1);
    unzCloseCurrentFile(zip);
    return got > 0 && std::string_view(type, static_cast<size_t>(got))
                          .starts_with("application/vnd.oasis.opendocument");
}

// Says why a part did not read; true when it did.
bool SayPart(PartResult result, const char* path, const std::string& part, const PartParse& p,
             std::string* error) {
    std::string why =
        result == PartResult::kMissing ? "it has no " + part : part + " cannot be read";
    switch (result) {
        case PartResult::kRead:
            return true;
        case PartResult::kMissing:
        case PartResult::kBroken:
            AppendMessage(error, InspectMessage::kWorkbookBroken, path, why.c_str());
            break;
        case PartResult::kTooLarge:
            AppendMessage(error, InspectMessage::kWorkbookOverLimit, path, part.c_str(),
                          kWorkbookPartBytes, "bytes once inflated");
            break;
        case PartResult::kTooDeep:
        case PartResult::kOverLimit:
            AppendMessage(error, InspectMessage::kWorkbookOverLimit, path, part.c_str(), p.limit,
                          p.limit_what);
            break;
        case PartResult::kEntities:
            AppendMessage(error, InspectMessage::kWorkbookDeclaresEntities, path, part.c_str());
            break;
    }
    return false;
}

PartParse HandlersFor(void* handler, void (*start)(PartParse&, std::string_view, const char**),
                      void (*end)(PartParse&, std::string_view),
                      void (*text)(PartParse&, std::string_view)) {
    return {nullptr, 0, PartResult::kRead, "", 0, handler, start, end, text};
}

// Reads the open archive's two sheets into book.
bool ReadSheets(unzFile zip, const char* path, Workbook* book, std::string* error) {
    WorkbookParts parts;
    PartParse p = HandlersFor(&parts, StartWorkbookPart, nullptr, nullptr);
    if (!SayPart(ParsePart(zip, "xl/workbook.xml", p), path, "xl/workbook.xml", p, error)) {
        return false;
    }
    p = HandlersFor(&parts, StartRelationships, nullptr, nullptr);
    std::string relationships = "xl/_rels/workbook.xml.rels";
    if (!SayPart(ParsePart(zip, relationships, p), path, relationships, p, error)) {
        return false;
    }
    SharedStrings strings{};
    if (!parts.shared_strings.empty()) {
        p = HandlersFor(&strings, StartSharedString, EndSharedString, SharedStringText);
        PartResult r = ParsePart(zip, parts.shared_strings, p);
        if (r != PartResult::kMissing && !SayPart(r, path, parts.shared_strings, p, error)) {
            return false;
        }
    }
    Styles styles{};
    if (!parts.styles.empty()) {
        p = HandlersFor(&styles, StartStyles, EndStyles, nullptr);
        PartResult r = ParsePart(zip, parts.styles, p);
        if (r != PartResult::kMissing && !SayPart(r, path, parts.styles, p, error)) {
            return false;
        }
    }
    for (auto [name, sheet] : {std::pair{"players", &book->players}, {"teams", &book->teams}}) {
        auto id = parts.sheet_ids.find(name);
        auto target =
            id != parts.sheet_ids.end() ? parts.targets.find(id->second) : parts.targets.end();
        if (target == parts.targets.end()) {
            AppendMessage(error, InspectMessage::kWorkbookWithoutSheet, path, name);
            return false;
        }
        SheetParse s{};
        s.strings = &strings;
        s.styles = &styles;
        s.sheet = sheet;
        s.style = -1;
        p = HandlersFor(&s, StartSheet, EndSheet, SheetText);
        if (!SayPart(ParsePart(zip, target->second, p), path, target->second, p, error)) {
            return false;
        }
        WriteSheetCsv(s.cells, *sheet);
    }
    return true;
}

}  // namespace

bool IsWorkbookPath(std::string_view path) {
    return path.size() > 5 && SameIgnoringCase(path.substr(path.size() - 5), ".xlsx");
}

bool ReadWorkbook(const char* path, Workbook* book, std::string* error) {
    std::string bytes;
    switch (ReadWholeFile(path, static_cast<size_t>(kWorkbookFileBytes), &bytes)) {
        case WholeFileStatus::kRead:
            break;
        case WholeFileStatus::kNotOpened:
            AppendMessage(error, InspectMessage::kCannotOpen, path, OpenFailureText(errno));
            return false;
        case WholeFileStatus::kNotRead:
            AppendMessage(error, InspectMessage::kCannotRead, path, std::strerror(errno));
            return false;
        case WholeFileStatus::kTooLarge:
            AppendMessage(error, InspectMessage::kWorkbookOverLimit, path, "the file",
                          kWorkbookFileBytes, "bytes");
            return false;
        case WholeFileStatus::kNoMemory:
            AppendMessage(error, InspectMessage::kTooLargeToHold, path);
            return false;
    }
    return ReadWorkbookBytes(bytes, path, book, error);
}

bool IsWorkbookBytes(std::string_view bytes) {
    return bytes.starts_with(std::string_view("PK\x03\x04", 4));
}

bool ReadWorkbookBytes(const std::string& bytes, const char* path, Workbook* book,
                       std::string* error) {
    if (RefuseCompoundFile(path, bytes, error)) {
        return false;
    }
    HeldZip held = {&bytes, 0};
    zlib_filefunc64_def calls = {OpenHeld, ReadHeld,  WriteHeld, TellHeld,
                                 SeekHeld, CloseHeld, ErrorHeld, &held};
    unzFile zip = unzOpen2_64(path, &calls);
    if (zip == nullptr) {
        AppendMessage(error, InspectMessage::kWorkbookBroken, path, "it is not a zip archive");
        return false;
    }
    bool read = false;
    if (IsOpenDocument(zip)) {
        AppendMessage(error, InspectMessage::kWorkbookIsOds, path);
    } else {
        read = ReadSheets(zip, path, book, error);
    }
    unzClose(zip);
    return read;
}

long long RowOfLine(const WorkbookSheet& sheet, long long line) {
    auto after = std::upper_bound(sheet.spans.begin(), sheet.spans.end(), line,
                                  [](long long l, const RowLines& s) { return l < s.line; });
    if (after == sheet.spans.begin()) {
        return line;
    }
    const RowLines& span = *(after - 1);
    long long past = line - span.line - span.extra;
    return past <= 0 ? span.row : span.row + past;
}

long long LineOfRow(const WorkbookSheet& sheet, long long row) {
    auto after = std::upper_bound(sheet.spans.begin(), sheet.spans.end(), row,
                                  [](long long r, const RowLines& s) { return r < s.row; });
    if (after == sheet.spans.begin()) {
        return row;
    }
    const RowLines& span = *(after - 1);
    return row == span.row ? span.line : span.line + span.extra + (row - span.row);
}

std::string CellPlace(std::string_view sheet, long long row, int column) {
    std::string place(sheet);
    place += '!';
    if (column >= 0) {
        char letters[4];
        int count = 0;
        for (int c = column + 1; c > 0; c = (c - 1) / 26) {
            letters[count++] = static_cast<char>('A' + (c - 1) % 26);
        }
        while (count > 0) {
            place += letters[--count];
        }
    }
    place += std::to_string(row);
    return place;
}

int HeaderColumnOf(const WorkbookSheet& sheet, std::string_view name) {
    for (size_t k = 0; k < sheet.header.size(); ++k) {
        if (SameIgnoringCase(TrimSpaces(sheet.header[k]), name)) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

std::string_view CellNoteText(CellNote note) {
    switch (note) {
        case CellNote::kDate:
            return "a date";
        case CellNote::kBoolean:
            return "a boolean (TRUE or FALSE)";
        case CellNote::kError:
            return "an error value";
        case CellNote::kFormula:
            break;
    }
    return "a formula";
}

}  // namespace tarnwick::inspect
