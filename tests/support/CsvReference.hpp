// The table reader as the dialect was first written: both splits by the
// dialect's two regular expressions. Only for comparing the game's single-pass
// reader against on small texts (the regular expressions backtrack, and on long
// lines run out of stack).
#pragma once
#include "presentation/csv/Util.hpp"

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace gt::test {

inline std::vector<std::string> RegexSplit(std::string_view text, const std::regex& re) {
    std::vector<std::string> out;
    auto begin = text.begin();
    for (std::cregex_iterator it(text.data(), text.data() + text.size(), re), end; it != end; ++it) {
        auto matchStart = text.begin() + it->position(0);
        out.emplace_back(begin, matchStart);
        begin = matchStart + it->length(0);
    }
    out.emplace_back(begin, text.end());
    return out;
}

inline std::string ReferenceClean(const std::string& cell) {
    size_t first = cell.find_first_not_of('"');
    if (first == std::string::npos) return {};
    size_t last = cell.find_last_not_of('"');
    std::string s = cell.substr(first, last - first + 1);
    s.erase(std::remove(s.begin(), s.end(), '\\'), s.end());
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 4, "<br>") == 0) {
            out += '\n';
            i += 4;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// Rows as ordered maps of cleaned cell texts (typing is the same code in both readers).
using TextRows = std::vector<std::map<std::string, std::string>>;

inline TextRows ReferenceRead(std::string_view text) {
    static const std::regex lineRe("\\r\\n|\\n\\r|\\n|\\r", std::regex::ECMAScript);
    static const std::regex cellRe(",(?=(?:[^\"]*\"[^\"]*\")*(?![^\"]*\"))", std::regex::ECMAScript);
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    TextRows rows;
    std::vector<std::string> lines = RegexSplit(text, lineRe);
    if (lines.size() < 2) return rows;
    std::vector<std::string> headers = RegexSplit(lines[0], cellRe);
    for (std::string& h : headers)
        h = h.substr(0, h.find('|'));
    for (size_t l = 1; l < lines.size(); ++l) {
        std::vector<std::string> cells = RegexSplit(lines[l], cellRe);
        if (cells.empty() || cells[0].empty()) continue;
        std::map<std::string, std::string> row;
        for (size_t j = 0; j < headers.size() && j < cells.size(); ++j)
            row[headers[j]] = ReferenceClean(cells[j]);
        rows.push_back(std::move(row));
    }
    return rows;
}

inline TextRows Ordered(const std::vector<Util::TextRow>& rows) {
    TextRows out;
    for (const auto& r : rows)
        out.emplace_back(r.begin(), r.end());
    return out;
}

} // namespace gt::test
