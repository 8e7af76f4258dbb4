#include "base/TextForms.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace TextForms {

namespace {

void put2(std::string& out, int v) {
    out.push_back(static_cast<char>('0' + (v / 10) % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

void put4(std::string& out, int v) {
    put2(out, (v / 100) % 100);
    put2(out, v % 100);
}

const char* const kMonthAbbrev[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int hour12(int h) { return h % 12 == 0 ? 12 : h % 12; }

// A cursor over the text being parsed.
struct Scanner {
    std::string_view s;
    size_t i = 0;

    bool done() const { return i >= s.size(); }
    char peek() const { return done() ? '\0' : s[i]; }
    bool accept(char c) {
        if (peek() == c) {
            ++i;
            return true;
        }
        return false;
    }
    void skipBlanks() {
        while (!done() && (s[i] == ' ' || s[i] == '\t')) ++i;
    }
    // Reads 1..maxDigits digits; returns the count read.
    int digits(int& value, int maxDigits) {
        int n = 0;
        value = 0;
        while (n < maxDigits && !done() && s[i] >= '0' && s[i] <= '9') {
            value = value * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        return n;
    }
};

// h:nn[:ss[.fff]][ ][AM|PM]
bool parseTime(Scanner& sc, int& h, int& mi, int& se) {
    if (sc.digits(h, 2) == 0) return false;
    if (!sc.accept(':')) return false;
    if (sc.digits(mi, 2) != 2) return false;
    se = 0;
    if (sc.accept(':')) {
        if (sc.digits(se, 2) != 2) return false;
        if (sc.accept('.')) {
            int frac = 0;
            if (sc.digits(frac, 9) == 0) return false;
        }
    }
    sc.skipBlanks();
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(sc.peek())));
    if (c == 'A' || c == 'P') {
        ++sc.i;
        const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(sc.peek())));
        if (m != 'M') return false;
        ++sc.i;
        if (h < 1 || h > 12) return false;
        if (c == 'A')
            h = (h == 12) ? 0 : h;
        else
            h = (h == 12) ? 12 : h + 12;
    }
    return true;
}

int expandYear(int y, int ndigits) {
    if (ndigits == 4) return y;
    return y < 30 ? 2000 + y : 1900 + y;
}

}  // namespace

std::string_view Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return text.substr(b, e - b);
}

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t pos = separator.empty() ? std::string_view::npos : text.find(separator, start);
        if (pos == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, pos - start));
        start = pos + separator.size();
    }
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string ConfigDate(DateTime d) {
    std::string out;
    out.reserve(19);
    put2(out, d.month());
    out += '-';
    put2(out, d.day());
    out += '-';
    put4(out, d.year());
    out += ' ';
    put2(out, d.hour());
    out += ':';
    put2(out, d.minute());
    out += ':';
    put2(out, d.second());
    return out;
}

std::string DisplayDate(DateTime d) {
    int year = 0, month = 0, day = 0;
    d.ymd(year, month, day);
    std::string out;
    out.reserve(19);
    put2(out, month);
    out += '/';
    put2(out, day);
    out += '/';
    put4(out, year);
    out += ' ';
    put2(out, d.hour());
    out += ':';
    put2(out, d.minute());
    out += ':';
    put2(out, d.second());
    return out;
}

std::string DisplayDateMinutes(DateTime d) {
    std::string out = DisplayDate(d);
    out.resize(16);
    return out;
}

std::string LogFileStamp(DateTime d) {
    std::string out;
    put2(out, d.month());
    out += '_';
    put2(out, d.day());
    out += '_';
    put4(out, d.year());
    out += "__";
    put2(out, d.hour());
    out += '_';
    put2(out, d.minute());
    out += '_';
    put2(out, d.second());
    return out;
}

std::string TimeOfDay(DateTime d) {
    std::string out;
    put2(out, d.hour());
    out += ':';
    put2(out, d.minute());
    out += ':';
    put2(out, d.second());
    return out;
}

std::string ShortDate(DateTime d) {
    std::string out;
    put2(out, d.month());
    out += '/';
    put2(out, d.day());
    out += '/';
    put4(out, d.year());
    return out;
}

std::string SystemDateTime(DateTime d) {
    const bool hasDate = d.date() != DateTime();
    const bool hasTime = d.secondsOfDay() != 0;
    std::string out;
    if (hasDate || !hasTime) {
        out += std::to_string(d.month()) + "/" + std::to_string(d.day()) + "/" + std::to_string(d.year());
    }
    if (hasTime) {
        if (!out.empty()) out += ' ';
        out += std::to_string(hour12(d.hour()));
        out += ':';
        put2(out, d.minute());
        out += ':';
        put2(out, d.second());
        out += d.hour() < 12 ? " AM" : " PM";
    }
    return out;
}

std::string IsoDateTime(DateTime d) {
    std::string out;
    put4(out, d.year());
    out += '-';
    put2(out, d.month());
    out += '-';
    put2(out, d.day());
    out += ' ';
    put2(out, d.hour());
    out += ':';
    put2(out, d.minute());
    out += ':';
    put2(out, d.second());
    return out;
}

std::string OracleDateTime(DateTime d) {
    std::string out;
    put2(out, d.day());
    out += '-';
    out += kMonthAbbrev[d.month() - 1];
    out += '-';
    put4(out, d.year());
    out += ' ';
    put2(out, hour12(d.hour()));
    out += ':';
    put2(out, d.minute());
    out += ':';
    put2(out, d.second());
    out += d.hour() < 12 ? " AM" : " PM";
    return out;
}

std::string SlashYmdHm(DateTime d) {
    int year = 0, month = 0, day = 0;
    d.ymd(year, month, day);
    std::string out;
    out.reserve(24);
    auto number = [&out](int v) {
        char buf[16];
        out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    };
    number(year);
    out += '/';
    number(month);
    out += '/';
    number(day);
    out += ' ';
    number(d.hour());
    out += ':';
    put2(out, d.minute());
    return out;
}

std::optional<DateOrder> DateOrderNamed(std::string_view text) {
    if (text == "MDY") return DateOrder::MDY;
    if (text == "DMY") return DateOrder::DMY;
    if (text == "YMD") return DateOrder::YMD;
    return std::nullopt;
}

std::optional<DateTime> ParseDate(std::string_view text) { return ParseDate(text, DateOrder::MDY); }

std::optional<DateTime> ParseDate(std::string_view text, DateOrder order) {
    Scanner sc{Trim(text)};
    if (sc.s.empty()) return std::nullopt;

    int a = 0, b = 0, c = 0;
    int y = 1899, m = 12, d = 30, h = 0, mi = 0, se = 0;
    const int na = sc.digits(a, 4);
    if (na == 0) return std::nullopt;
    const char sep = sc.peek();
    if (sep == ':') {
        // A time alone.
        sc.i = 0;
        if (!parseTime(sc, h, mi, se)) return std::nullopt;
    } else if (sep == '-' || sep == '/') {
        ++sc.i;
        if (sc.digits(b, 2) == 0 || !sc.accept(sep)) return std::nullopt;
        const int nc = sc.digits(c, 4);
        if (nc == 0) return std::nullopt;
        if (na == 4) {  // year first
            y = a;
            m = b;
            d = c;
            if (nc > 2) return std::nullopt;
        } else if (order == DateOrder::YMD) {  // a short year first
            if (na != 2 || nc > 2) return std::nullopt;
            y = expandYear(a, na);
            m = b;
            d = c;
        } else {  // month or day first
            if (na > 2 || (nc != 2 && nc != 4)) return std::nullopt;
            m = order == DateOrder::DMY ? b : a;
            d = order == DateOrder::DMY ? a : b;
            y = expandYear(c, nc);
        }
        if (!sc.done()) {
            if (sc.peek() == 'T' && na == 4)
                ++sc.i;
            else if (sc.peek() == ' ' || sc.peek() == '\t')
                sc.skipBlanks();
            else
                return std::nullopt;
            if (!parseTime(sc, h, mi, se)) return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    sc.skipBlanks();
    if (!sc.done()) return std::nullopt;
    if (!DateTime::validParts(y, m, d, h, mi, se)) return std::nullopt;
    return DateTime::fromParts(y, m, d, h, mi, se);
}

std::optional<double> ParseNumber(std::string_view text) {
    std::string_view t = Trim(text);
    if (t.empty()) return std::nullopt;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || !((t[0] >= '0' && t[0] <= '9') || t[0] == '.')) return std::nullopt;
    double v = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
    if (!std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

std::string NumberText(double value) {
    if (value == 0) return "0";
    // The same text as printf's "%.15g", without the cost of printf.
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15).ptr;
    std::string out(buf, end);
    const size_t e = out.find('e');
    if (e != std::string::npos) out[e] = 'E';
    return out;
}

std::string GroupedNumber2(double value) {
    const double r = RoundDecimalHalfAway(value, 2).value_or(value);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(r));
    std::string s(buf);
    const size_t dot = s.find('.');
    std::string whole = s.substr(0, dot);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    return (r < 0 ? "-" : "") + grouped + s.substr(dot);
}

double RoundHalfEven(double value) { return std::nearbyint(value); }

long RoundHalfEvenClamped(double value, long lo, long hi) {
    const double r = RoundHalfEven(value);
    if (r < static_cast<double>(lo)) return lo;
    if (r > static_cast<double>(hi)) return hi;
    return static_cast<long>(r);
}

std::optional<double> RoundDecimalHalfAway(double value, int digits) {
    if (!std::isfinite(value)) return std::nullopt;
    if (value == 0) return 0.0;
    // The value as 15 significant digits: mantissa M (15 digits) and exponent E.
    char buf[40];
    // The same text as printf's "%.14e".
    *std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 14).ptr = '\0';
    __int128 mant = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') mant = mant * 10 + (*p - '0');
    }
    const int exp10 = std::atoi(p + 1);
    // factor * |value| = M * 10^k
    const int k = exp10 - 14 + digits;
    __int128 r;
    if (k >= 0) {
        if (k > 22) return std::nullopt;
        r = mant;
        for (int i = 0; i < k; ++i) r *= 10;
    } else if (-k > 30) {
        r = 0;
    } else {
        __int128 div = 1;
        for (int i = 0; i < -k; ++i) div *= 10;
        r = (mant + div / 2) / div;  // whole part of (x + 0.5)
    }
    if (r == 0) return 0.0;  // also where the "#" pattern would give no text
    // r * 10^-digits as decimal text, read back as the nearest double.
    std::string digitsText;
    for (__int128 t = r; t > 0; t /= 10)
        digitsText.insert(digitsText.begin(), static_cast<char>('0' + static_cast<int>(t % 10)));
    std::string text;
    if (digits <= 0) {
        text = digitsText + std::string(static_cast<size_t>(-digits), '0');
    } else {
        if (digitsText.size() <= static_cast<size_t>(digits)) {
            digitsText.insert(0, static_cast<size_t>(digits) - digitsText.size() + 1, '0');
        }
        text = digitsText.substr(0, digitsText.size() - digits) + "." + digitsText.substr(digitsText.size() - digits);
    }
    const auto parsed = ParseNumber(text);
    if (!parsed) return std::nullopt;
    return value < 0 ? -*parsed : *parsed;
}

std::string Excerpt(std::string_view text, std::size_t maxLength) {
    std::size_t shown = text.size();
    if (shown > maxLength) {
        shown = maxLength;
        // Not in the middle of a UTF-8 sequence.
        for (int back = 0; back < 3 && shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80; ++back) {
            --shown;
        }
    }
    std::string out(text.substr(0, shown));
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) c = '?';
    }
    if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " characters)";
    return out;
}

}  // namespace TextForms
