#include "source/CsvLineParsing.h"

#include <cctype>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

char SeparatorChar(std::string_view strSeparator) { return strSeparator == "," ? ',' : '\t'; }

namespace {

// A line without quotes: every field runs from its first non-blank
// character to the next separator, less its trailing blanks; a field of
// blanks alone is empty, except the last, which keeps them.
std::size_t SplitPlain(std::string_view line, char separator, std::vector<FieldSpan>& out) {
    const std::size_t before = out.size();
    const char* const data = line.data();
    const std::size_t n = line.size();
    auto push = [&](std::size_t begin, std::size_t end) {
        out.push_back(FieldSpan{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)});
    };
    std::size_t i = 0;  // where the field starts: the line's start or just after a separator
    for (;;) {
        std::size_t b = i;
        while (b < n && data[b] == ' ') ++b;
        // Fields are short: a plain scan beats a library search here.
        std::size_t sep = b;
        while (sep < n && data[sep] != separator) ++sep;
        if (sep == n) {
            if (b == n) {
                push(i, n);
            } else {
                std::size_t e = n;
                while (data[e - 1] == ' ') --e;
                push(b, e);
            }
            return out.size() - before;
        }
        if (b == sep) {
            push(sep, sep);
        } else {
            std::size_t e = sep;
            while (data[e - 1] == ' ') --e;
            push(b, e);
        }
        i = sep + 1;
    }
}

#if defined(__SSE2__)
// A line with neither blanks nor quotes (what data files nearly always
// hold): its fields are the pieces between separators, found 16 bytes at a
// time. False, with nothing added, at the first blank or quote: the line
// then takes one of the ways above.
bool SplitBare(std::string_view line, char separator, std::vector<FieldSpan>& out) {
    const std::size_t before = out.size();
    const char* const data = line.data();
    const std::size_t n = line.size();
    const __m128i separators = _mm_set1_epi8(separator);
    const __m128i blanks = _mm_set1_epi8(' ');
    const __m128i quotes = _mm_set1_epi8('"');
    std::size_t start = 0;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, blanks), _mm_cmpeq_epi8(block, quotes))) != 0) {
            out.resize(before);
            return false;
        }
        auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, separators)));
        while (bits != 0) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(bits));
            out.push_back(FieldSpan{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(at - start)});
            start = at + 1;
            bits &= bits - 1;
        }
    }
    for (; i < n; ++i) {
        const char c = data[i];
        if (c == ' ' || c == '"') {
            out.resize(before);
            return false;
        }
        if (c == separator) {
            out.push_back(FieldSpan{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(i - start)});
            start = i + 1;
        }
    }
    out.push_back(FieldSpan{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(n - start)});
    return true;
}
#endif

}  // namespace

long FieldNamed(std::string_view header, std::span<const FieldSpan> fields, std::string_view name) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view field = FieldText(header, fields[i]);
        if (field.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < field.size() && same; ++k) {
            same =
                std::toupper(static_cast<unsigned char>(field[k])) == std::toupper(static_cast<unsigned char>(name[k]));
        }
        if (same) return static_cast<long>(i);
    }
    return -1;
}

std::size_t SplitCsvFields(std::string_view line, char separator, std::vector<FieldSpan>& out) {
#if defined(__SSE2__)
    const std::size_t before = out.size();
    if (SplitBare(line, separator, out)) return out.size() - before;
#endif
    if (line.find('"') == std::string_view::npos) return SplitPlain(line, separator, out);
    return SplitCsvFieldsByState(line, separator, out);
}

std::size_t SplitCsvFieldsByState(std::string_view line, char separator, std::vector<FieldSpan>& out) {
    enum class State { Start, Unquoted, Quoted };
    State state = State::Start;
    std::size_t fieldStart = 0;
    std::size_t trailing = 0;  // characters at the end of the field to leave out
    const std::size_t before = out.size();
    auto push = [&](std::size_t begin, std::size_t end) {
        out.push_back(FieldSpan{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)});
    };

    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = line[i];
        if (c == ' ') {
            if (state == State::Unquoted) ++trailing;
        } else if (c == separator && state != State::Quoted) {
            if (state == State::Start)
                push(i, i);
            else
                push(fieldStart, i - trailing);
            state = State::Start;
            fieldStart = i + 1;
            trailing = 0;
        } else if (c == '"') {
            if (state == State::Start) {
                state = State::Quoted;
                fieldStart = i + 1;
            } else if (state == State::Quoted) {
                // The closing quote is dropped only when nothing but blanks,
                // a separator or the line end follows it.
                state = State::Unquoted;
                trailing = 1;
            }
        } else {
            if (state == State::Start) {
                state = State::Unquoted;
                fieldStart = i;
            }
            trailing = 0;
        }
    }
    // The last field is always added: a line ending in a separator has an
    // empty last field, and blanks after the last separator are kept.
    if (fieldStart > n) fieldStart = n;
    push(fieldStart, n - trailing);
    return out.size() - before;
}

int ParseCSV01(std::string_view expression, std::vector<std::string>& asValues, std::string_view strSeparator) {
    std::vector<FieldSpan> spans;
    spans.reserve(64);
    SplitCsvFields(expression, SeparatorChar(strSeparator), spans);
    asValues.clear();
    asValues.reserve(spans.size());
    for (const FieldSpan& f : spans) asValues.emplace_back(FieldText(expression, f));
    return static_cast<int>(asValues.size());
}

std::string_view TrimSpaces(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    return text.substr(b, e - b);
}
