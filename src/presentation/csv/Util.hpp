// Reads the game's CSV data tables (the sound table, the more-games catalogue) and parses
// numbers and dates the same way on every device, whatever the player's language.
// Tables are read once by their owner; nothing here caches.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

class Util {
public:
    // A cell as the table typed it: integer first, then float, otherwise the cleaned text.
    using Value = std::variant<std::int32_t, float, std::string>;
    using Row = std::unordered_map<std::string, Value>;
    using TextRow = std::unordered_map<std::string, std::string>;
    using DateTime = std::chrono::sys_time<std::chrono::milliseconds>;

    // Rows of the table at `file`, relative to the asset folder and without ".csv"
    // (for example "DataTable/SoundTable"). A missing file logs one line and gives no rows.
    static std::vector<Row> CSVReadFromResourcesFolder(const std::string& file);
    // The same reader over text already in memory.
    static std::vector<Row> CSVRead(std::string_view text);
    // The catalogue's reader: same dialect, but every value stays text.
    static std::vector<TextRow> ReadFile(std::string_view text);

    // Invariant-culture parses (a point as decimal separator). They throw std::invalid_argument
    // on text that is not a number or date, std::out_of_range on an integer that does not fit.
    static float FloatParse(std::string_view value);
    static std::int32_t IntParse(std::string_view value);
    static double DoubleParse(std::string_view value);
    // ISO dates ("2024-03-01", "2024-03-01T12:30:00[.250][Z|+02:00]", with a space instead of T)
    // and the invariant "03/01/2024 12:30:00"; a time without an offset is taken as UTC.
    static DateTime DateTimeParse(std::string_view value);

    // A typed value back as text, as the table's owners do before parsing it again.
    static std::string ToString(const Value& value);

    // The typing tests the reader applies to each cleaned cell.
    static bool TryParseInt(std::string_view text, std::int32_t& out);
    static bool TryParseFloat(std::string_view text, float& out);
};
