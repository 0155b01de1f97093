// The typed table reader: on any text it ends, gives no more rows than the text
// has lines, keys only from the header row, and typed cells that format back to
// the same number; small texts split exactly as the dialect's regular
// expressions split them.
#include "FuzzCheck.hpp"
#include "presentation/csv/Util.hpp"
#include "support/CsvReference.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<Util::Row> rows = Util::CSVRead(text);
    const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') +
                                                 std::count(text.begin(), text.end(), '\r'));
    FUZZ_CHECK(rows.size() <= breaks);
    for (const Util::Row& row : rows) {
        for (const auto& [key, value] : row) {
            FUZZ_CHECK(key.find('|') == std::string::npos);
            if (const auto* i = std::get_if<std::int32_t>(&value)) {
                FUZZ_CHECK(Util::IntParse(Util::ToString(value)) == *i);
            } else if (const auto* f = std::get_if<float>(&value)) {
                if (std::isfinite(*f)) FUZZ_CHECK(Util::FloatParse(Util::ToString(value)) == *f);
            } else {
                const std::string& s = std::get<std::string>(value);
                std::int32_t iv;
                float fv;
                FUZZ_CHECK(!Util::TryParseInt(s, iv) && !Util::TryParseFloat(s, fv));
            }
        }
    }
    // The regular expressions backtrack; only small texts are compared with them.
    if (size <= 512) {
        const gt::test::TextRows want = gt::test::ReferenceRead(text);
        FUZZ_CHECK(want.size() == rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            FUZZ_CHECK(want[r].size() == rows[r].size());
            for (const auto& [key, cell] : want[r])
                FUZZ_CHECK(rows[r].count(key) == 1);
        }
    }
    return 0;
}
