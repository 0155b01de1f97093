// The table dialect: CR LF, LF CR, LF or CR end a line (tried in that order); a comma ends a
// cell when an even number of double quotes follows it up to the end of its line, so commas
// between quotes stay in the cell; quotes are trimmed from both ends of a data cell, backslashes
// dropped, "<br>" becomes a line feed. Both splits are single passes over the text: a table's
// size never costs more than its length, whatever it holds.
#include "presentation/csv/Util.hpp"

#include "platform/Assets.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

// Turns table text into rows in stages: ReadTable strips a byte order mark, splits the lines,
// takes the keys from the first one, then splits and cleans the later ones and passes each keyed
// cell to a callback. CSVRead's callback types the cell, ReadFile's keeps the text. Line and cell
// pieces are views into the caller's text, so it must stay alive during the call; keys and cleaned
// cells are copies. ParseInt32 and ParseReal do the number work, which the Try functions report as
// a bool and the throwing parses turn into exceptions. Dates have their own parser and share only
// the space trimming.
constexpr char kTrimChar = '"';

// The lines of `text`, keeping empty ones; empty text is one empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        out.push_back(text.substr(begin, i - begin));
        // The opposite character right after belongs to the same break, so CR LF counts once while
        // LF LF still leaves an empty line between.
        const char pair = c == '\r' ? '\n' : '\r';
        if (i + 1 < text.size() && text[i + 1] == pair) ++i;
        begin = i + 1;
    }
    // Text ending in a line break therefore yields one more, empty line, which ReadTable skips.
    out.push_back(text.substr(begin));
    return out;
}

// The cells of one line: it splits at each comma followed by an even number of quotes.
void SplitCells(std::string_view line, std::vector<std::string_view>& out) {
    out.clear();
    // Quotes are counted once and one is taken off at each quote passed, so the parity ahead is
    // known at every comma without rescanning. In a,"b,c",d the counts at the three commas are 2,
    // 1 and 0, so only the middle one stays inside its cell.
    std::size_t quotesAfter = static_cast<std::size_t>(std::count(line.begin(), line.end(), '"'));
    std::size_t begin = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            --quotesAfter;
        } else if (line[i] == ',' && quotesAfter % 2 == 0) {
            out.push_back(line.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    // The last cell has no comma after it, so even an empty line gives one empty cell.
    out.push_back(line.substr(begin));
}

// Only the outer quotes go; a doubled quote inside the cell stays doubled. Backslashes are removed
// before the tag search, so a "<br>" with a backslash in it still becomes a line feed. The tag is
// matched in lower case only.
std::string Clean(std::string_view cell) {
    size_t first = cell.find_first_not_of(kTrimChar);
    if (first == std::string_view::npos) return {};
    size_t last = cell.find_last_not_of(kTrimChar);
    std::string s(cell.substr(first, last - first + 1));
    s.erase(std::remove(s.begin(), s.end(), '\\'), s.end());
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        // Near the end compare takes just the characters left, which cannot equal the four of the
        // tag, so no length check is needed.
        if (s.compare(i, 4, "<br>") == 0) {
            out += '\n';
            i += 4;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// Tab to carriage return also covers line feed, vertical tab and form feed. Unlike std::isspace,
// this does not depend on the locale.
bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view TrimSpace(std::string_view s) {
    while (!s.empty() && IsSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// The casts in the loop matter: std::tolower is undefined for a negative char, which a byte above
// 127 can be.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Rough power of ten of a decimal text that already passed the grammar below; only its sign matters.
long long DecimalMagnitude(const std::string& digits) {
    size_t e = digits.find_first_of("eE");
    std::string mantissa = digits.substr(0, e);
    long long exponent = 0;
    if (e != std::string::npos) {
        size_t k = e + 1;
        bool neg = k < digits.size() && digits[k] == '-';
        if (k < digits.size() && (digits[k] == '-' || digits[k] == '+')) ++k;
        // The cap keeps a very long exponent from overflowing while leaving its sign clear.
        for (; k < digits.size(); ++k)
            exponent = std::min(exponent * 10 + (digits[k] - '0'), 1000000000LL);
        if (neg) exponent = -exponent;
    }
    size_t point = mantissa.find('.');
    if (point == std::string::npos) point = mantissa.size();
    // A mantissa of zeros has no magnitude, so it gets a hugely negative one, which the caller
    // reads as too small.
    size_t firstNonZero = mantissa.find_first_of("123456789");
    if (firstNonZero == std::string::npos) return -1000000000LL;
    // Counts places from the first nonzero digit to the point: "123.4" gives 3 and "0.05" gives
    // -1. A leading minus shifts both positions alike and cancels out.
    long long position = firstNonZero < point ? static_cast<long long>(point - firstNonZero)
                                              : -static_cast<long long>(firstNonZero - point) + 1;
    return position + exponent;
}

// Number grammar of the platform parse: [ws][sign]digits[,digits...][.digits][e[sign]digits][ws],
// at least one mantissa digit, group commas only after a digit; or Infinity / NaN.
template <typename T> bool ParseReal(std::string_view text, T& out) {
    std::string_view s = TrimSpace(text);
    bool negative = false;
    std::string_view body = s;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (EqualsNoCase(body, "Infinity")) {
        out = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
        return true;
    }
    // Compared with the sign still on, so "-NaN" does not match here and later fails for want of a
    // digit.
    if (EqualsNoCase(s, "NaN")) {
        out = std::numeric_limits<T>::quiet_NaN();
        return true;
    }
    std::string digits;
    digits.reserve(body.size() + 1);
    // Only a minus is copied, because std::from_chars refuses a leading plus.
    if (negative) digits += '-';
    size_t i = 0, mantissaDigits = 0;
    // Commas are dropped without checking group sizes, so "1,000" and "1,0,00" both read as 1000.
    while (i < body.size() &&
           (std::isdigit(static_cast<unsigned char>(body[i])) || (body[i] == ',' && mantissaDigits))) {
        if (body[i] != ',') digits += body[i], ++mantissaDigits;
        ++i;
    }
    if (i < body.size() && body[i] == '.') {
        digits += body[i++];
        while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i])))
            digits += body[i++], ++mantissaDigits;
    }
    // Counting digits on both sides of the point lets ".5" and "5." through but refuses a lone
    // point.
    if (mantissaDigits == 0) return false;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        digits += body[i++];
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
            digits += body[i++];
        }
        size_t expDigits = 0;
        while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i])))
            digits += body[i++], ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != body.size()) return false;
    T value{};
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // std::from_chars leaves the value untouched here and does not say which way it failed, so the
    // magnitude decides. As a float, "1e40" gives 41 and becomes infinity; "1e-50" gives -49 and
    // becomes zero.
    if (ec == std::errc::result_out_of_range) {
        // too large becomes infinity and too small zero, as the platform parse does
        value = DecimalMagnitude(digits) > 0 ? std::numeric_limits<T>::infinity() : T(0);
        if (negative) value = -value;
    } else if (ec != std::errc() || ptr != digits.data() + digits.size()) {
        return false;
    }
    out = value;
    return true;
}

// [ws][sign]digits[ws] within the 32-bit range. `overflow` tells a too-large number from a non-number.
bool ParseInt32(std::string_view text, std::int32_t& out, bool& overflow) {
    overflow = false;
    std::string_view s = TrimSpace(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    std::int64_t v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        if (!overflow) {
            v = v * 10 + (c - '0');
            // The bound is one above the largest 32-bit value, because with a minus it is the
            // smallest. Adding digits stops once it is passed, so the 64-bit value cannot
            // overflow.
            if (v > 2147483648LL) overflow = true;
        }
    }
    if (negative) v = -v;
    // 2147483648 gets through the loop and is settled here: refused as it stands, accepted with a
    // minus.
    if (overflow || v > std::numeric_limits<std::int32_t>::max() ||
        v < std::numeric_limits<std::int32_t>::min()) {
        overflow = true;
        return false;
    }
    out = static_cast<std::int32_t>(v);
    return true;
}

// Left in place, these bytes would become part of the first key, and lookups of that column would
// miss.
std::string_view StripBom(std::string_view text) {
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    return text;
}

// Walks the dialect once; `store(row, key, cleanedCell)` fills one dictionary entry.
template <typename RowT, typename Store> std::vector<RowT> ReadTable(std::string_view text, Store store) {
    std::vector<RowT> rows;
    const std::vector<std::string_view> lines = SplitLines(StripBom(text));
    if (lines.size() < 2) return rows;
    std::vector<std::string_view> cells;
    SplitCells(lines[0], cells);
    std::vector<std::string> headers;
    headers.reserve(cells.size());
    // A key is the header up to its first '|', so "id|note" gives "id"; without one, the whole
    // header is used. Headers are not cleaned, so quotes around one stay in the key.
    for (std::string_view h : cells)
        headers.emplace_back(h.substr(0, h.find('|')));
    for (size_t l = 1; l < lines.size(); ++l) {
        SplitCells(lines[l], cells);
        // Tests the raw cell, so blank lines and rows without a first value are dropped, while a
        // first cell of two quotes keeps its row.
        if (cells.empty() || cells[0].empty()) continue;
        RowT row;
        // A short line leaves its last keys unset and surplus cells are ignored, so a reader must
        // allow for a missing key. With two equal headers the later cell wins.
        for (size_t j = 0; j < headers.size() && j < cells.size(); ++j)
            store(row, headers[j], Clean(cells[j]));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

std::vector<Util::Row> Util::CSVReadFromResourcesFolder(const std::string& file) {
    std::optional<std::string> text = gt::ReadAssetText(file + ".csv");
    // The caller cannot tell a missing table from an empty one by the result.
    if (!text) return {};
    return CSVRead(*text);
}

std::vector<Util::Row> Util::CSVRead(std::string_view text) {
    return ReadTable<Row>(text, [](Row& row, const std::string& key, std::string cell) {
        std::int32_t i;
        float f;
        // Integers come first because the float parse accepts them too. A whole number beyond 32
        // bits falls through and becomes a float, losing low digits, and so does "1,000". "007"
        // becomes 7; use ReadFile where the spelling matters.
        if (TryParseInt(cell, i))
            row.insert_or_assign(key, Value(i));
        else if (TryParseFloat(cell, f))
            row.insert_or_assign(key, Value(f));
        else
            row.insert_or_assign(key, Value(std::move(cell)));
    });
}

// Takes the table's text, not a path.
std::vector<Util::TextRow> Util::ReadFile(std::string_view text) {
    return ReadTable<TextRow>(text, [](TextRow& row, const std::string& key, std::string cell) {
        row.insert_or_assign(key, std::move(cell));
    });
}

// A number that does not fit and text that is no number both give false, with `out` left
// unchanged.
bool Util::TryParseInt(std::string_view text, std::int32_t& out) {
    bool overflow;
    return ParseInt32(text, out, overflow);
}

// A number beyond the float range still succeeds, as infinity or zero.
bool Util::TryParseFloat(std::string_view text, float& out) {
    return ParseReal(text, out);
}

float Util::FloatParse(std::string_view value) {
    float f;
    if (!ParseReal(value, f)) throw std::invalid_argument("not a number: " + std::string(value));
    return f;
}

double Util::DoubleParse(std::string_view value) {
    double d;
    if (!ParseReal(value, d)) throw std::invalid_argument("not a number: " + std::string(value));
    return d;
}

std::int32_t Util::IntParse(std::string_view value) {
    std::int32_t i;
    bool overflow;
    if (ParseInt32(value, i, overflow)) return i;
    if (overflow) throw std::out_of_range("integer out of range: " + std::string(value));
    throw std::invalid_argument("not an integer: " + std::string(value));
}

std::string Util::ToString(const Value& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* i = std::get_if<std::int32_t>(&value)) return std::to_string(*i);
    // shortest text that reads back as the same float ("0.7", not "0.699999988")
    std::array<char, 32> buf{};
    // Picks the shorter of plain and exponent form: 100000.0f becomes "1e+05", which FloatParse
    // reads back but IntParse refuses.
    auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), std::get<float>(value));
    return ec == std::errc() ? std::string(buf.data(), ptr) : std::string();
}

Util::DateTime Util::DateTimeParse(std::string_view value) {
    std::string_view s = TrimSpace(value);
    auto fail = [&]() -> DateTime { throw std::invalid_argument("not a date: " + std::string(value)); };
    // The position shared by the helpers below: each moves it past what it accepted or throws, so
    // the steps must follow the order of the text.
    size_t i = 0;
    auto number = [&](size_t minDigits, size_t maxDigits) -> int {
        size_t start = i;
        int v = 0;
        while (i < s.size() && i - start < maxDigits && std::isdigit(static_cast<unsigned char>(s[i])))
            v = v * 10 + (s[i++] - '0');
        if (i - start < minDigits) fail();
        return v;
    };
    auto expect = [&](char c) {
        if (i >= s.size() || s[i] != c) fail();
        ++i;
    };
    int year, month, day;
    // The length of the first digit run picks the form: four digits mean the year leads. Text of
    // digits alone finds no end, takes the other branch and fails at the slash.
    size_t firstEnd = s.find_first_not_of("0123456789");
    if (firstEnd == 4) { // yyyy-MM-dd
        year = number(4, 4);
        expect('-');
        month = number(1, 2);
        expect('-');
        day = number(1, 2);
    } else { // MM/dd/yyyy
        month = number(1, 2);
        expect('/');
        day = number(1, 2);
        expect('/');
        year = number(4, 4);
    }
    std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                    std::chrono::day(static_cast<unsigned>(day))};
    // Refuses days the month does not have, such as 2023-02-29.
    if (!ymd.ok()) fail();
    std::chrono::milliseconds time{0};
    if (i < s.size()) {
        if (s[i] != 'T' && s[i] != ' ') fail();
        ++i;
        int h = number(1, 2);
        expect(':');
        int m = number(2, 2);
        int sec = 0, ms = 0;
        if (i < s.size() && s[i] == ':') {
            ++i;
            sec = number(2, 2);
            if (i < s.size() && s[i] == '.') {
                ++i;
                size_t start = i;
                int frac = number(1, 7);
                size_t n = i - start;
                // Brings the fraction to three digits: ".25" is read as 25 and becomes 250,
                // ".1239" is cut to 123 without rounding.
                while (n < 3)
                    frac *= 10, ++n;
                while (n > 3)
                    frac /= 10, --n;
                ms = frac;
            }
        }
        if (h > 23 || m > 59 || sec > 59) fail();
        time = std::chrono::hours(h) + std::chrono::minutes(m) + std::chrono::seconds(sec) +
               std::chrono::milliseconds(ms);
        if (i < s.size() && s[i] == 'Z') {
            ++i;
        } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            int sign = s[i++] == '-' ? -1 : 1;
            int oh = number(2, 2);
            if (i < s.size() && s[i] == ':') ++i;
            int om = number(2, 2);
            // An offset says how far local time is ahead of UTC, so it is subtracted: 12:30+02:00
            // gives 10:30. The result may be negative, as for 00:30+02:00, and then the sum below
            // lands on the day before.
            time -= sign * (std::chrono::hours(oh) + std::chrono::minutes(om));
        }
    }
    if (i != s.size()) fail();
    return DateTime(std::chrono::sys_days(ymd).time_since_epoch() + time);
}
