#include "source/DataFilePreview.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/FileSystem.h"
#include "source/DataFileLines.h"
#include "source/DataFileText.h"

DataFilePreview ReadDataFilePreview(const std::string& path, char separator, std::size_t maxLines,
                                    std::size_t maxBytes) {
    DataFilePreview p;
    auto fail = [&p](int number) {
        p.ok = false;
        p.errorNumber = number;
        p.description = std::strerror(number);
        return p;
    };
    const std::string native = FileSystem::NativePath(path);
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(native.c_str(), "rb"), &std::fclose);
    if (!f) return fail(errno ? errno : ENOENT);

    // Read in pieces until enough lines are in, or the byte limit is reached.
    std::string text;
    std::size_t lineEnds = 0;
    bool atEnd = false;
    char chunk[65536];
    while (text.size() < maxBytes && lineEnds < maxLines) {
        const std::size_t want = std::min(sizeof chunk, maxBytes - text.size());
        errno = 0;
        const std::size_t got = std::fread(chunk, 1, want, f.get());
        if (got == 0) {
            if (std::ferror(f.get())) return fail(errno ? errno : EIO);
            atEnd = true;
            break;
        }
        lineEnds += static_cast<std::size_t>(std::count(chunk, chunk + got, '\n'));
        text.append(chunk, got);
    }
    if (!atEnd) {
        const int next = std::fgetc(f.get());
        atEnd = next == EOF && !std::ferror(f.get());
    }

    // A UTF-16 file shows as its text; what cannot be decoded shows as U+FFFD.
    DecodeDataFileText(text);
    const std::string_view all = text;
    std::size_t pos = FirstLineStart(all);
    ForEachTextLine(all, pos, [&](const TextLine& line) {
        if (p.lines.size() >= maxLines) return false;
        // A piece cut off by the byte limit is no line of the file; shown
        // only when it is all there is.
        if (!line.ended && !atEnd && !p.lines.empty()) return false;
        p.lines.emplace_back(line.text);
        pos = line.next;
        return true;
    });
    p.cut = !atEnd || pos < all.size();
    p.fields.resize(p.lines.size());
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        SplitCsvFields(p.lines[i], separator, p.fields[i]);
        p.columns = std::max(p.columns, p.fields[i].size());
    }
    p.ok = true;
    return p;
}
