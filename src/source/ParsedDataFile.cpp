#include "source/ParsedDataFile.h"

#include <algorithm>
#include <limits>

std::shared_ptr<ParsedDataFile> ParsedDataFile::Parse(std::string content, const LineLayout& layout,
                                                      DataFolder::FileStamp stamp) {
    std::shared_ptr<ParsedDataFile> f(new ParsedDataFile());
    f->text_ = std::move(content);
    f->layout_ = layout;
    f->stamp_ = stamp;
    const std::string_view text = f->text_;
    LineDater dater(layout);
    std::size_t pos = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;

    // Rough sizes up front: the vectors are the bulk of the work otherwise.
    const std::size_t estimatedLines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    f->lines_.reserve(estimatedLines);

    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::size_t stop = end;
        if (stop > pos && text[stop - 1] == '\r') --stop;
        if (stop - pos > std::numeric_limits<std::uint32_t>::max()) return nullptr;
        Line line;
        line.start = pos;
        line.length = static_cast<std::uint32_t>(stop - pos);
        const std::size_t first = f->fields_.size();
        if (first > std::numeric_limits<std::uint32_t>::max()) return nullptr;
        line.firstField = static_cast<std::uint32_t>(first);
        const std::string_view lineText = text.substr(pos, stop - pos);
        line.fieldCount = static_cast<std::uint32_t>(SplitCsvFields(lineText, layout.separator, f->fields_));
        if (f->lines_.size() >= layout.headerRows) {
            line.date = dater(lineText, std::span<const FieldSpan>(f->fields_).subspan(first, line.fieldCount));
        }
        f->lines_.push_back(line);
        pos = next;
    }
    f->fields_.shrink_to_fit();
    return f;
}

std::size_t ParsedDataFile::MemoryBytes() const {
    return sizeof(*this) + text_.capacity() + lines_.capacity() * sizeof(Line) + fields_.capacity() * sizeof(FieldSpan);
}
