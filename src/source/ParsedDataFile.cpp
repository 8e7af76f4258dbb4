/*
 * Splits a data file's text once into lines whose fields live in one shared vector of spans. Each
 * line past the header rows is dated with a single LineDater, and the good minutes are folded into
 * the file's DatedLines summary. The result is shared, and MemoryBytes sizes it by the capacities
 * it holds.
 */
#include "source/ParsedDataFile.h"

#include <algorithm>
#include <limits>

#include "source/DataFileLines.h"
#include "source/DataFileText.h"

// Once the field vector grows past what a 32-bit index can hold, the callback refuses the line,
// and Parse returns null whenever the split reports no success.
std::shared_ptr<ParsedDataFile> ParsedDataFile::Parse(std::string content, const LineLayout& layout,
                                                      DataFolder::FileStamp stamp, std::int64_t readAtNs) {
    std::shared_ptr<ParsedDataFile> f(new ParsedDataFile());
    f->text_ = std::move(content);
    f->textNote_ = DecodeDataFileText(f->text_);
    f->layout_ = layout;
    f->stamp_ = stamp;
    f->readAtNs_ = readAtNs;
    const std::string_view text = f->text_;
    LineDater dater(layout);
    // Rough sizes up front: the vectors are the bulk of the work otherwise.
    const std::size_t estimatedLines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    f->lines_.reserve(estimatedLines);

    const bool split = ForEachTextLine(text, FirstLineStart(text), [&](const TextLine& l) {
        const std::size_t first = f->fields_.size();
        if (first > std::numeric_limits<std::uint32_t>::max()) return false;
        Line line;
        line.start = l.start;
        line.length = static_cast<std::uint32_t>(l.text.size());
        line.firstField = static_cast<std::uint32_t>(first);
        line.fieldCount = static_cast<std::uint32_t>(SplitCsvFields(l.text, layout.separator, f->fields_));
        // The first headerRows lines keep a default LineDate, which has Kind::Ok but no real
        // minute, and they add nothing to dated_.
        if (f->lines_.size() >= layout.headerRows) {
            line.date = dater(l.text, std::span<const FieldSpan>(f->fields_).subspan(first, line.fieldCount));
            if (line.date.kind == LineDate::Kind::Ok) f->dated_.Take(line.date.minute.seconds());
        }
        f->lines_.push_back(line);
        return true;
    });
    if (!split) return nullptr;
    // The field vector grew without a reservation; shrinking it keeps MemoryBytes, which counts
    // capacity, close to what is used.
    f->fields_.shrink_to_fit();
    return f;
}

std::size_t ParsedDataFile::MemoryBytes() const {
    return sizeof(*this) + text_.capacity() + textNote_.capacity() + lines_.capacity() * sizeof(Line) +
           fields_.capacity() * sizeof(FieldSpan);
}
