// The catalogue's text-only table reader: on any text it ends, and on small texts
// it gives exactly the rows and cleaned cells of the dialect's regular
// expressions.
#include "FuzzCheck.hpp"
#include "presentation/csv/Util.hpp"
#include "support/CsvReference.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<Util::TextRow> rows = Util::ReadFile(text);
    for (const Util::TextRow& row : rows)
        for (const auto& [key, cell] : row) {
            FUZZ_CHECK(key.find('|') == std::string::npos);
            // Backslashes go; quotes at the ends go before them, so "\"a" keeps its quote.
            FUZZ_CHECK(cell.find('\\') == std::string::npos);
        }
    if (size <= 512) FUZZ_CHECK(gt::test::Ordered(rows) == gt::test::ReferenceRead(text));
    return 0;
}
