#include "source/DecodedDataFile.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "base/TextForms.h"
#include "source/DataFileLines.h"
#include "source/DataFileText.h"

namespace {

constexpr std::uint64_t kMark = 0x7FFC000000000000ull;  // a quiet NaN: never a parsed number

double Marked(std::uint64_t payload) {
    const std::uint64_t bits = kMark | payload;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The number a field reads as, as TextForms::ParseNumber reads it. A plain
// decimal of at most 15 digits (what data files nearly always hold) is
// converted here: its digits make an exact whole number and the power of
// ten by which it is divided is exact too, so the one rounding of the
// division gives the nearest double, as the general conversion does. Any
// other text goes to the general conversion.
std::optional<double> FieldNumber(std::string_view field) {
    const char* p = field.data();
    const char* const end = p + field.size();
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    auto digit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
    std::uint64_t mantissa = 0;
    const char* const wholeStart = p;
    for (; p != end && digit(*p); ++p) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    const auto whole = static_cast<int>(p - wholeStart);
    int decimals = 0;
    if (p != end && *p == '.') {
        const char* const fractionStart = ++p;
        for (; p != end && digit(*p); ++p) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        decimals = static_cast<int>(p - fractionStart);
    }
    // Anything after the digits, no digit at all, or more than 15 of them
    // (the whole number might not be exact): the general conversion.
    const int digits = whole + decimals;
    if (p != end || digits == 0 || digits > 15) return TextForms::ParseNumber(field);
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double v = static_cast<double>(mantissa) / kPowers[decimals];
    return negative ? -v : v;
}

}  // namespace

std::shared_ptr<DecodedDataFile> DecodedDataFile::Decode(std::string_view content, const DecodeSpec& spec,
                                                         DataFolder::FileStamp stamp, std::int64_t readAtNs) {
    std::shared_ptr<DecodedDataFile> f(new DecodedDataFile());
    f->spec_ = spec;
    f->stamp_ = stamp;
    f->readAtNs_ = readAtNs;
    // Kept apart, so that text read as it is takes not one step more.
    std::string utf8;
    if (HasUtf16Mark(content)) {
        utf8.assign(content);
        f->textNote_ = DecodeDataFileText(utf8);
        content = utf8;
    }
    const std::size_t pos = FirstLineStart(content);
    const bool ok = spec.narrow ? f->DecodeNarrow(content, pos) : f->DecodeWide(content, pos);
    if (!ok) return nullptr;
    return f;
}

std::shared_ptr<DecodedDataFile> DecodedDataFile::DecodeLaterPiece(std::string_view piece, const DecodeSpec& spec) {
    std::shared_ptr<DecodedDataFile> f(new DecodedDataFile());
    f->spec_ = spec;
    f->spec_.layout.headerRows = 0;
    const bool ok = spec.narrow ? f->DecodeNarrow(piece, 0) : f->DecodeWide(piece, 0);
    if (!ok) return nullptr;
    return f;
}

std::size_t DecodedDataFile::HeldWidth(const FieldCountList& counts, std::size_t dated, std::size_t limit) {
    const std::size_t allowance = 1 + dated / 64;
    std::size_t width = 0;
    std::size_t below = 0;  // dated lines with fewer fields than the count at hand
    for (const auto& [count, number] : counts) {
        if (below > allowance) break;
        width = count;
        below += number;
    }
    return std::min(width, limit);
}

void DecodedDataFile::Keep(std::uint32_t line, std::string_view text) {
    keptLines_.push_back(line);
    keptSpans_.emplace_back(keptPool_.size(), text.size());
    keptPool_.append(text);
}

bool DecodedDataFile::DecodeWide(std::string_view text, std::size_t start) {
    const std::size_t headerRows = spec_.layout.headerRows;
    std::size_t lines = 0;
    if (!ForEachTextLine(text, start, [&](const TextLine&) { return ++lines, true; })) return false;
    if (lines > std::numeric_limits<std::uint32_t>::max()) return false;
    lineCount_ = static_cast<std::uint32_t>(lines);
    firstData_ = static_cast<std::uint32_t>(std::min(lines, headerRows));
    dataLines_ = lines - firstData_;
    minutes_.assign(dataLines_, 0);

    // Per data line while decoding: where it is, its field count, whether its date is usable.
    struct LineInfo {
        std::size_t start;
        std::uint32_t length;
        std::uint32_t fields;
        bool dated;
    };
    std::vector<LineInfo> info;
    info.reserve(dataLines_);
    std::vector<FieldSpan> fields;
    fields.reserve(256);
    LineDater dater(spec_.layout);
    const char separator = spec_.layout.separator;
    std::size_t width = 0;  // columns allocated so far
    // One long line among short ones must not make every line as wide: no
    // more cells than the text has bytes (a field takes at least one).
    const std::size_t widthLimit = WidthLimit(text.size(), dataLines_);
    std::uint32_t line = 0;
    bool fits = true;

    const bool walked = ForEachTextLine(text, start, [&](const TextLine& l) {
        const std::string_view lineText = l.text;
        if (line < firstData_) {
            headers_.emplace_back(lineText);
            ++line;
            return true;
        }
        const std::size_t d = line - firstData_;
        fields.clear();
        const std::size_t n = SplitCsvFields(lineText, separator, fields);
        const LineDate date = dater(lineText, fields);
        const bool dated = date.kind == LineDate::Kind::Ok;
        info.push_back(
            LineInfo{l.start, static_cast<std::uint32_t>(lineText.size()), static_cast<std::uint32_t>(n), dated});
        ++line;
        if (!dated) return true;  // read from its text
        minutes_[d] = date.minute.seconds();
        dated_.Take(minutes_[d]);
        if (n > width && width < widthLimit) {
            // New columns go to the end of the column-major block; the lines
            // before have no such field.
            width = std::min(n, widthLimit);
            cells_.resize(width * dataLines_, Marked(0));
        }
        double* cell = cells_.data() + d;
        const std::size_t held = std::min(n, width);
        for (std::size_t c = 0; c < held; ++c, cell += dataLines_) {
            const std::string_view field = FieldText(lineText, fields[c]);
            if (const auto v = FieldNumber(field)) {
                *cell = *v;
                continue;
            }
            if (field.empty()) {
                *cell = Marked(kIndexMask | kBlankBit);
                continue;
            }
            if (textPool_.size() + field.size() > std::numeric_limits<std::uint32_t>::max()) {
                fits = false;
                return false;
            }
            const std::uint64_t index = textSpans_.size();
            textSpans_.emplace_back(static_cast<std::uint32_t>(textPool_.size()),
                                    static_cast<std::uint32_t>(field.size()));
            textPool_.append(field);
            *cell = Marked(index | (TrimSpaces(field).empty() ? kBlankBit : 0));
        }
        return true;
    });
    if (!walked || !fits) return false;

    // The width held for every line: the most fields that nearly every
    // dated line has. Lines with fewer are kept as text, and cells past it
    // dropped; a reader that needs a column past it reads the text.
    std::map<std::uint32_t, std::size_t> counts;
    std::size_t dated = 0;
    for (const LineInfo& l : info) {
        if (l.dated) {
            ++counts[l.fields];
            ++dated;
        }
    }
    fieldCounts_.assign(counts.begin(), counts.end());
    width_ = HeldWidth(fieldCounts_, dated, width);
    cells_.resize(width_ * dataLines_);
    cells_.shrink_to_fit();
    textPool_.shrink_to_fit();
    textSpans_.shrink_to_fit();

    bool first = true;
    std::int64_t previous = std::numeric_limits<std::int64_t>::min();
    for (std::size_t d = 0; d < info.size(); ++d) {
        const LineInfo& l = info[d];
        const auto lineNumber = static_cast<std::uint32_t>(firstData_ + d);
        if (!l.dated || l.fields < width_) {
            Keep(lineNumber, text.substr(l.start, l.length));
            minutes_[d] = previous;
            continue;
        }
        const std::int64_t m = minutes_[d];
        if (m < previous) ordered_ = false;
        previous = m;
        if (first) {
            minMinute_ = maxMinute_ = m;
            first = false;
        } else {
            minMinute_ = std::min(minMinute_, m);
            maxMinute_ = std::max(maxMinute_, m);
        }
    }
    if (first) {
        // No line outside the kept ones: nothing to find by minute.
        minMinute_ = std::numeric_limits<std::int64_t>::max();
        maxMinute_ = std::numeric_limits<std::int64_t>::min();
    }
    keptPool_.shrink_to_fit();
    return true;
}

bool DecodedDataFile::DecodeNarrow(std::string_view text, std::size_t start) {
    if (spec_.tagColumn < 1 || spec_.valueColumn < 1) return false;
    const auto tagIndex = static_cast<std::size_t>(spec_.tagColumn - 1);
    const auto valueIndex = static_cast<std::size_t>(spec_.valueColumn - 1);
    const std::size_t headerRows = spec_.layout.headerRows;
    std::vector<FieldSpan> fields;
    fields.reserve(16);
    LineDater dater(spec_.layout);
    const char separator = spec_.layout.separator;
    std::uint64_t line = 0;
    bool haveBase = false;
    bool fits = true;
    // Tags come round in the same order minute after minute: the tag that
    // followed a tag last time is tried before the hash lookup.
    struct Known {
        const std::string* name;
        TagSeries* series;
        std::size_t next;
    };
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<Known> known;
    std::unordered_map<const TagSeries*, std::size_t> knownIndex;
    std::size_t last = kNone;

    const bool walked = ForEachTextLine(text, start, [&](const TextLine& l) {
        const std::string_view lineText = l.text;
        if (line >= std::numeric_limits<std::uint32_t>::max()) {
            fits = false;
            return false;
        }
        const auto number = static_cast<std::uint32_t>(line++);
        if (number < headerRows) {
            headers_.emplace_back(lineText);
            return true;
        }
        fields.clear();
        const std::size_t n = SplitCsvFields(lineText, separator, fields);
        const LineDate date = dater(lineText, fields);
        if (date.kind == LineDate::Kind::Ok) dated_.Take(date.minute.seconds());
        if (date.kind != LineDate::Kind::Ok || n <= tagIndex) {
            Keep(number, lineText);
            return true;
        }
        const std::string_view tag = TrimSpaces(FieldText(lineText, fields[tagIndex]));
        if (tag.empty()) return true;  // passed over by every reader
        if (n <= valueIndex) {
            Keep(number, lineText);
            return true;
        }
        const auto value = FieldNumber(FieldText(lineText, fields[valueIndex]));
        if (!value) {
            Keep(number, lineText);
            return true;
        }
        const std::int64_t seconds = date.minute.seconds();
        if (!haveBase) {
            baseMinute_ = seconds;
            haveBase = true;
        }
        const std::int64_t diff = seconds - baseMinute_;
        if (diff % 60 != 0 || diff / 60 > std::numeric_limits<std::int32_t>::max() ||
            diff / 60 < std::numeric_limits<std::int32_t>::min()) {
            fits = false;
            return false;
        }
        std::size_t current = kNone;
        if (last != kNone) {
            const std::size_t guess = known[last].next;
            if (guess != kNone && *known[guess].name == tag)
                current = guess;
            else if (*known[last].name == tag)
                current = last;
        }
        if (current == kNone) {
            auto it = series_.find(tag);
            if (it == series_.end()) it = series_.emplace(std::string(tag), TagSeries{}).first;
            const auto found = knownIndex.find(&it->second);
            if (found != knownIndex.end()) {
                current = found->second;
            } else {
                current = known.size();
                known.push_back(Known{&it->first, &it->second, kNone});
                knownIndex.emplace(&it->second, current);
            }
            if (last != kNone) known[last].next = current;
        }
        last = current;
        TagSeries* series = known[current].series;
        const auto offset = static_cast<std::int32_t>(diff / 60);
        if (!series->entries.empty() && offset < series->entries.back().minuteOffset) series->inTimeOrder = false;
        series->entries.push_back(TagEntry{offset, number, *value});
        return true;
    });
    if (!walked || !fits) return false;
    lineCount_ = static_cast<std::uint32_t>(line);
    for (auto& [tag, series] : series_) series.entries.shrink_to_fit();
    keptPool_.shrink_to_fit();
    return true;
}

std::size_t DecodedDataFile::MemoryBytes() const {
    std::size_t bytes = sizeof(*this) + textNote_.capacity() + keptPool_.capacity() +
                        fieldCounts_.capacity() * sizeof(fieldCounts_[0]) +
                        keptLines_.capacity() * sizeof(std::uint32_t) + keptSpans_.capacity() * sizeof(keptSpans_[0]) +
                        cells_.capacity() * sizeof(double) + textSpans_.capacity() * sizeof(textSpans_[0]) +
                        textPool_.capacity() + minutes_.capacity() * sizeof(std::int64_t);
    // The string objects themselves and the text they hold.
    for (const std::string& h : headers_) bytes += sizeof(h) + h.capacity();  // NOLINT(bugprone-sizeof-container)
    for (const auto& [tag, series] : series_) {
        bytes += sizeof(tag) + tag.capacity() + sizeof(series) +  // NOLINT(bugprone-sizeof-container)
                 series.entries.capacity() * sizeof(TagEntry);
    }
    return bytes;
}
