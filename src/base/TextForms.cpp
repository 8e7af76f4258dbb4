#include "base/TextForms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace TextForms {

namespace {

// Powers of ten that are exact doubles.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr std::uint64_t Ten(int p) {
    std::uint64_t t = 1;
    for (int i = 0; i < p; ++i) t *= 10;
    return t;
}

// The 15 significant digits of a > 0 as printf's "%.14e" rounds them (the
// exact binary value, halves to even), as a whole number in [1e14, 1e15)
// and the power of ten of its first digit, in exact integer arithmetic.
// False outside 1e-7 <= a < 1e15, where the products would not fit.
bool FifteenDigits(double a, std::uint64_t& mantissa, int& exponent) {
    if (!(a >= 1e-7 && a < 1e15)) return false;
    int b = 0;
    const double f = std::frexp(a, &b);  // a = f * 2^b, 0.5 <= f < 1
    const auto m2 = static_cast<std::uint64_t>(std::ldexp(f, 53));
    const int shift = 53 - b;  // a = m2 / 2^shift; 3 <= shift <= 77 here
    using U128 = unsigned __int128;
    int e = static_cast<int>(std::floor((b - 1) * 0.30102999566398120));  // log10(a), or one below
    for (int tries = 0; tries < 3; ++tries) {
        const int p = 14 - e;
        if (p < 0 || p > 21) return false;
        const U128 scale = p <= 19 ? U128{Ten(p)} : U128{Ten(19)} * Ten(p - 19);
        const U128 n = U128{m2} * scale;  // below 2^53 * 10^21 < 2^123
        U128 m = n >> shift;
        const U128 rest = n - (m << shift);
        const U128 half = U128{1} << (shift - 1);
        if (rest > half || (rest == half && (m & 1) != 0)) ++m;
        if (m >= Ten(15)) {
            ++e;
        } else if (m < Ten(14)) {
            --e;
        } else {
            mantissa = static_cast<std::uint64_t>(m);
            exponent = e;
            return true;
        }
    }
    return false;
}

// RoundDecimalHalfAway where everything is exact in machine numbers: the
// rounded digits a whole number below 2^53 and the power of ten an exact
// double, so that the one rounding of the last multiplication or division
// gives the nearest double, as reading the decimal text does. Empty where
// the general way must decide.
std::optional<double> RoundDecimalHalfAwayQuick(double value, int digits) {
    if (digits < -22 || digits > 22) return std::nullopt;
    std::uint64_t mantissa = 0;
    int exponent = 0;
    if (!FifteenDigits(std::fabs(value), mantissa, exponent)) return std::nullopt;
    const int k = exponent - 14 + digits;  // 10^digits * |value| = mantissa * 10^k
    constexpr std::uint64_t kExactWhole = std::uint64_t{1} << 53;
    std::uint64_t r = 0;
    if (k >= 0) {
        if (k > 2) return std::nullopt;
        r = mantissa * Ten(k);
    } else if (-k <= 19) {
        const std::uint64_t div = Ten(-k);
        r = (mantissa + div / 2) / div;  // whole part of (x + 0.5); the sum stays below 2^64
    }
    if (r >= kExactWhole) return std::nullopt;
    if (r == 0) return 0.0;
    const auto whole = static_cast<double>(r);
    const double m = digits >= 0 ? whole / kExactTens[digits] : whole * kExactTens[-digits];
    return value < 0 ? -m : m;
}

// RoundDecimalHalfAway where the scaled value is far enough from a half:
// the 15 significant digits differ from the value by at most 5e-15 of it,
// and the scaling rounds once, so that both lie on the same side of the
// half and the whole number nearest is that of the scaled double. Empty
// where a half is too near (or the numbers too large) to tell this way.
std::optional<double> RoundDecimalHalfAwayFar(double value, int digits) {
    if (digits < 0 || digits > 15) return std::nullopt;
    const double scaled = std::fabs(value) * kExactTens[digits];
    constexpr double kExactWhole = 4503599627370496.0;  // 2^52: halves and wholes exact below
    if (!(scaled < kExactWhole)) return std::nullopt;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;  // exact
    const double margin = scaled * 1e-14;
    double r = whole;
    if (fraction > 0.5 + margin) {
        r = whole + 1;
    } else if (!(fraction < 0.5 - margin)) {
        return std::nullopt;
    }
    if (r == 0) return 0.0;
    const double m = r / kExactTens[digits];
    return value < 0 ? -m : m;
}

void put2(std::string& out, int v) {
    out.push_back(static_cast<char>('0' + (v / 10) % 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

void put4(std::string& out, int v) {
    put2(out, (v / 100) % 100);
    put2(out, v % 100);
}

// The text of a date's day part, made once per day: the texts of one
// kind are asked for day after day, many to a day.
class DayText {
public:
    using Make = void (*)(std::string& text, int year, int month, int day);
    DayText(const char* shape, Make make) : make_(make) { text_.reserve(std::char_traits<char>::length(shape) + 8); }
    void Append(std::string& out, DateTime d) {
        const DateTime midnight = d.date();
        if (!made_ || midnight != day_) {
            int y = 0, m = 0, dd = 0;
            d.ymd(y, m, dd);
            text_.clear();
            make_(text_, y, m, dd);
            day_ = midnight;
            made_ = true;
        }
        out += text_;
    }

private:
    Make make_;
    bool made_ = false;
    DateTime day_;
    std::string text_;
};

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
    std::string out;
    out.reserve(19);
    AppendDisplayDateMinutes(out, d);
    out += ':';
    put2(out, d.second());
    return out;
}

std::string DisplayDateMinutes(DateTime d) {
    std::string out;
    AppendDisplayDateMinutes(out, d);
    return out;
}
void AppendDisplayDateMinutes(std::string& out, DateTime d) {
    // A line per value: the date part of the last day is kept per thread.
    thread_local DayText day("mm/dd/yyyy ", [](std::string& text, int y, int m, int dd) {
        put2(text, m);
        text += '/';
        put2(text, dd);
        text += '/';
        put4(text, y);
        text += ' ';
    });
    day.Append(out, d);
    const int minutes = d.secondsOfDay() / 60;
    char hm[5] = {static_cast<char>('0' + minutes / 600), static_cast<char>('0' + minutes / 60 % 10), ':',
                  static_cast<char>('0' + minutes % 60 / 10), static_cast<char>('0' + minutes % 10)};
    out.append(hm, sizeof hm);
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
    std::string out;
    out.reserve(24);
    AppendSlashYmdHm(out, d);
    return out;
}
void AppendSlashYmdHm(std::string& out, DateTime d) {
    // Two per value line: the date part of the last day is kept per thread.
    thread_local DayText day("yyyy/m/d ", [](std::string& text, int y, int m, int dd) {
        char buf[16];
        text.append(buf, std::to_chars(buf, buf + sizeof buf, y).ptr);
        text += '/';
        text.append(buf, std::to_chars(buf, buf + sizeof buf, m).ptr);
        text += '/';
        text.append(buf, std::to_chars(buf, buf + sizeof buf, dd).ptr);
        text += ' ';
    });
    day.Append(out, d);
    const int minutes = d.secondsOfDay() / 60;
    const int hour = minutes / 60;
    char hm[5];
    char* p = hm;
    if (hour >= 10) *p++ = static_cast<char>('0' + hour / 10);
    *p++ = static_cast<char>('0' + hour % 10);
    *p++ = ':';
    *p++ = static_cast<char>('0' + minutes % 60 / 10);
    *p++ = static_cast<char>('0' + minutes % 10);
    out.append(hm, static_cast<std::size_t>(p - hm));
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
    if (std::fabs(value) >= std::numeric_limits<double>::min()) {
        // Where the shortest text that reads back as the value has at most
        // 15 digits, those are its 15-digit rounding with the zeros at the
        // end dropped (a double's spacing is below a fifth of that of 15
        // digits, so no other 15-digit decimal is as near): laid out as "%g"
        // does, from the fast shortest conversion.
        char* const end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
        char* const e = std::find(buf, end, 'e');
        const char* p = buf[0] == '-' ? buf + 1 : buf;
        char digits[20];
        int n = 0;
        for (; p != e && n < 17; ++p) {
            if (*p != '.') digits[n++] = *p;
        }
        int exponent = 0;
        std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
        if (n <= 15) {
            if (exponent < -4 || exponent >= 15) {
                *e = 'E';
                return std::string(buf, end);
            }
            std::string out;
            out.reserve(24);
            if (value < 0) out += '-';
            if (exponent < 0) {
                out += "0.";
                out.append(static_cast<std::size_t>(-exponent - 1), '0');
                out.append(digits, static_cast<std::size_t>(n));
            } else if (n <= exponent + 1) {
                out.append(digits, static_cast<std::size_t>(n));
                out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
            } else {
                const int whole = exponent + 1;
                out.append(digits, static_cast<std::size_t>(whole));
                out += '.';
                out.append(digits + whole, static_cast<std::size_t>(n - whole));
            }
            return out;
        }
    }
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15).ptr;
    std::string out(buf, end);
    const size_t e = out.find('e');
    if (e != std::string::npos) out[e] = 'E';
    return out;
}

std::string RoundedNumberText(double value, int places) {
    // The decimal n / 10^places whose nearest double is the value: with at
    // most 15 digits it is the value's 15-digit rounding (no other decimal
    // of 15 digits has the same nearest double), so "%.15g" shows it, in
    // the fixed form from 1E-04 up to below 1E+15.
    if (value != 0 && places >= 0 && places <= 15) {
        const double a = std::fabs(value);
        const double scaled = a * kExactTens[places];
        if (a >= 1e-4 && scaled < 1e15) {
            const auto n = static_cast<std::uint64_t>(std::llround(scaled));
            if (static_cast<double>(n) / kExactTens[places] == a) {
                const std::uint64_t unit = Ten(places);
                const std::uint64_t whole = n / unit;
                std::uint64_t fraction = n % unit;
                int fractionDigits = places;
                while (fraction != 0 && fraction % 10 == 0) {
                    fraction /= 10;
                    --fractionDigits;
                }
                char buf[40];
                char* p = buf;
                if (value < 0) *p++ = '-';
                p = std::to_chars(p, buf + sizeof buf, whole).ptr;
                if (fraction != 0) {
                    *p++ = '.';
                    char* const digitsEnd = p + fractionDigits;
                    for (char* q = digitsEnd; q != p;) {
                        *--q = static_cast<char>('0' + fraction % 10);
                        fraction /= 10;
                    }
                    p = digitsEnd;
                }
                return std::string(buf, p);
            }
        }
    }
    return NumberText(value);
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
    if (const auto quick = RoundDecimalHalfAwayFar(value, digits)) return *quick;
    if (const auto quick = RoundDecimalHalfAwayQuick(value, digits)) return *quick;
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

std::string_view ExcerptHead(std::string_view text, std::size_t maxLength) {
    std::size_t shown = text.size();
    if (shown > maxLength) {
        shown = maxLength;
        // Not in the middle of a UTF-8 sequence.
        for (int back = 0; back < 3 && shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80; ++back) {
            --shown;
        }
    }
    return text.substr(0, shown);
}

std::string Excerpt(std::string_view text, std::size_t maxLength) {
    std::string out;
    AppendExcerpt(out, text, maxLength);
    return out;
}

void AppendExcerpt(std::string& out, std::string_view text, std::size_t maxLength) {
    const std::string_view head = ExcerptHead(text, maxLength);
    const std::size_t from = out.size();
    out += head;
    for (std::size_t i = from; i < out.size(); ++i) {
        const auto u = static_cast<unsigned char>(out[i]);
        if ((u < 0x20 && u != '\t') || u == 0x7F) out[i] = '?';
    }
    if (head.size() < text.size()) {
        out += "... (";
        out += std::to_string(text.size());
        out += " characters)";
    }
}

std::string PathExcerpt(std::string_view path) { return Excerpt(path, kPathExcerptLength); }

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace TextForms
