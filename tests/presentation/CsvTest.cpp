// The CSV table dialect and the invariant parse helpers: what each kind of cell, line ending and
// header turns into, and that the shipped sound table reads cleanly.
#include "platform/Assets.hpp"
#include "platform/Log.hpp"
#include "presentation/csv/Util.hpp"
#include "presentation/sound/eSoundName.hpp"
#include "support/CsvReference.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <unistd.h>

namespace {

using V = Util::Value;
using Rows = std::vector<std::map<std::string, V>>; // ordered, so failures print readably

// Rows keep their order and only the keys within a row are sorted. Comparing two results also
// compares cell types, because a variant holding int 1 does not equal one holding float 1 or the
// text "1".
Rows Sorted(const std::vector<Util::Row>& rows) {
    Rows out;
    for (const auto& r : rows)
        out.emplace_back(r.begin(), r.end());
    return out;
}

// The type is part of the printed form, so int 7 and the text "7" stay distinct. The random test
// below relies on that when it compares cells through this function.
std::string Show(const V& v) {
    if (auto* i = std::get_if<std::int32_t>(&v)) return "int " + std::to_string(*i);
    if (auto* f = std::get_if<float>(&v)) return "float " + Util::ToString(*f);
    return "string \"" + std::get<std::string>(v) + "\"";
}

// One brace pair per row, so a failure also shows where rows were split; no rows print as nothing.
std::string Show(const Rows& rows) {
    std::string s;
    for (const auto& r : rows) {
        s += "{";
        for (const auto& [k, v] : r)
            s += " [" + k + "]=" + Show(v);
        s += " }\n";
    }
    return s;
}

// The expected rows are complete: a missing key, an extra key or an extra row fails the case.
struct DialectCase {
    const char* what;
    std::string text;
    Rows expected;
};

// Each case is a whole file, header included, so splitting, trimming and typing are checked
// together.
TEST(CsvDialect, CellsLinesAndHeaders) {
    // The order of the cleaning steps shows in some cases. The cell \"x\" begins with a backslash,
    // so only its last quote is at an end and is trimmed; removing the backslashes then leaves "x
    // with its opening quote. Likewise a first cell of four quotes ends up empty, yet its row
    // stays, because rows are skipped on the cell as written and not on the trimmed one.
    const std::vector<DialectCase> cases = {
        {"comma inside quotes stays in its cell",
         "a,b,c\na,\"b,c\",d\n",
         {{{"a", V("a")}, {"b", V("b,c")}, {"c", V("d")}}}},
        {"every quote of a run is trimmed from both ends", "k\n\"\"x\"\"\n", {{{"k", V("x")}}}},
        {"a cell of quotes only is empty but its row is kept",
         "k,n\n\"\"\"\",1\n",
         {{{"k", V("")}, {"n", V(1)}}}},
        {"inner quotes stay as they are", "k\na\"\"b\n", {{{"k", V("a\"\"b")}}}},
        {"backslashes are removed", "k\na\\b\n", {{{"k", V("ab")}}}},
        {"quotes are trimmed before backslashes go", "k\n\\\"x\\\"\n", {{{"k", V("\"x")}}}},
        {"<br> becomes a line feed", "k\none<br>two\n", {{{"k", V("one\ntwo")}}}},
        {"white space stays in text", "k,n\n a b ,x\n", {{{"k", V(" a b ")}, {"n", V("x")}}}},
        {"integers: sign and surrounding spaces allowed",
         "a,b,c,d\n7,-3, 12 ,+5\n",
         {{{"a", V(7)}, {"b", V(-3)}, {"c", V(12)}, {"d", V(5)}}}},
        {"floats: point, exponent, beyond the integer range",
         "a,b,c,d\n0.5,1e3,-.25,2147483648\n",
         {{{"a", V(0.5f)}, {"b", V(1000.0f)}, {"c", V(-0.25f)}, {"d", V(2147483648.0f)}}}},
        {"a quoted group separator makes a float, never a decimal comma",
         "a\n\"1,000\"\n",
         {{{"a", V(1000.0f)}}}},
        {"text and empty cells stay strings",
         "a,b,c\nabc,,1.2.3\n",
         {{{"a", V("abc")}, {"b", V("")}, {"c", V("1.2.3")}}}},
        {"header notes after | are dropped, headers are not trimmed",
         "name|eSoundName, volume|float,\"q\"\nx,1,2\n",
         {{{"name", V("x")}, {" volume", V(1)}, {"\"q\"", V(2)}}}},
        {"rows with an empty first cell are skipped", "a,b\n,x\n\n1,2\n,,\n", {{{"a", V(1)}, {"b", V(2)}}}},
        {"short rows lack keys, long rows lose the extra cells",
         "a,b,c\n1\n1,2,3,4\n",
         {{{"a", V(1)}}, {{"a", V(1)}, {"b", V(2)}, {"c", V(3)}}}},
        {"the later of two equal headers wins", "a,a\n1,2\n", {{{"a", V(2)}}}},
        {"LF CR and lone CR also end lines", "a\n\r1\r2", {{{"a", V(1)}}, {{"a", V(2)}}}},
        {"a header and nothing else gives no rows", "a,b\n", {}},
        {"a header without a line break gives no rows", "a,b", {}},
        {"an empty file gives no rows", "", {}},
        {"a byte-order mark does not stick to the first key", "\xEF\xBB\xBFk\nv\n", {{{"k", V("v")}}}},
    };
    for (const DialectCase& c : cases) {
        Rows got = Sorted(Util::CSVRead(c.text));
        // A failed case does not end the loop, so one run shows each case a change has broken.
        EXPECT_EQ(got, c.expected) << c.what << "\n got:\n" << Show(got) << " want:\n" << Show(c.expected);
    }
}

// The quoted comma and the header note are in the text so that both are read with either line
// ending.
TEST(CsvDialect, CrLfAndLfGiveTheSameRows) {
    const std::string lf = "name|s,volume,loop\nButton,0.7,False\n\"Go, go\",1,True\n";
    std::string crlf;
    for (char ch : lf)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    Rows a = Sorted(Util::CSVRead(lf)), b = Sorted(Util::CSVRead(crlf));
    // Two readers' results that are both empty would also be equal, so the row count is fixed
    // first; it also guards the a[1] below.
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::get<std::string>(a[1].at("name")), "Go, go");
}

// The quoted 7 would become an integer in CSVRead; here it stays text. Trimming, <br> and
// backslash removal still apply, and a row with an empty first cell is still dropped.
TEST(CsvDialect, TextReaderKeepsEveryValueAsText) {
    auto rows = Util::ReadFile("category|c,name,icon\nPuzzle,\"7\",<br>x\\y\n,skipped,row\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("category"), "Puzzle");
    EXPECT_EQ(rows[0].at("name"), "7");
    EXPECT_EQ(rows[0].at("icon"), "\nxy");
}

// Random small texts over the characters the dialect gives meaning to: the single-pass reader
// splits exactly where the dialect's regular expressions split, and types the same cells.
TEST(CsvDialect, SinglePassReaderGivesTheRegularExpressionsResults) {
    // Comma and quote are listed twice, so each is drawn twice as often as the other pieces.
    // Digits, sign, point and "e" can join into numbers such as -5.7 or 5e7, and CR, LF and CR LF
    // can meet in any order.
    const std::vector<std::string> pieces = {"a",  "b",  "7",  "-",    ".",  "5", ",", ",",    "\"",
                                             "\"", "\r", "\n", "\r\n", "\\", "|", " ", "<br>", "\xEF\xBB\xBF",
                                             "e"};
    // The seed is fixed and the raw generator output is used with %, which the standard defines
    // exactly, so a failing text comes back on the next run.
    std::mt19937 rng(20240501);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // 0 to 39 pieces; with 0 the text is empty.
        const int n = static_cast<int>(rng() % 40);
        for (int k = 0; k < n; ++k)
            text += pieces[rng() % pieces.size()];
        const gt::test::TextRows want = gt::test::ReferenceRead(text);
        // The text reader is checked first, since its cells are the source for the expected types
        // below. The assertion stops at the first bad text instead of printing thousands.
        ASSERT_EQ(gt::test::Ordered(Util::ReadFile(text)), want) << "text: " << testing::PrintToString(text);
        const Rows typed = Sorted(Util::CSVRead(text));
        ASSERT_EQ(typed.size(), want.size());
        for (std::size_t r = 0; r < want.size(); ++r) {
            // Equal sizes here, with a lookup of each wanted key below, prove that the typed row
            // has no key of its own.
            ASSERT_EQ(typed[r].size(), want[r].size());
            for (const auto& [key, cell] : want[r]) {
                std::int32_t iv;
                float fv;
                // The order matters: "7" also parses as a float, so the integer has to be tried
                // first, and text is what remains. iv and fv are read only after their parse has
                // succeeded.
                const V expected = Util::TryParseInt(cell, iv)     ? V(iv)
                                   : Util::TryParseFloat(cell, fv) ? V(fv)
                                                                   : V(cell);
                const V& got = typed[r].at(key);
                // NaN never equals itself; compare what the cell says instead.
                ASSERT_EQ(Show(got), Show(expected)) << "text: " << testing::PrintToString(text);
            }
        }
        ++compared;
    }
    EXPECT_EQ(compared, 20000);
}

// Lines that made the regular expressions run out of stack or take seconds.
// The processor time this thread has used: what the reader costs, whatever else the machine runs.
double ThreadSeconds() {
    timespec t{};
    // This clock counts the calling thread alone and stands still while it sleeps or is preempted.
    // Only the difference between two readings means anything.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Each text strains one thing: a long cell, many cells or a long run of quotes. A reader that goes
// back over what it has read would take time growing with the square of the length.
TEST(CsvHostileInput, LongCellsQuotesAndCommasReadInTimeProportionalToTheirLength) {
    struct Case {
        const char* what;
        std::string text;
        // Data rows expected, the header line not counted.
        std::size_t rows;
    };
    std::string table = "name|s,volume,loop\n";
    // Grows to at least 1,048,576 bytes. Each line has a fourth cell under a three-column header,
    // so dropping extra cells is timed as well.
    while (table.size() < (1u << 20))
        table += "Sound_" + std::to_string(table.size()) + ",0.75,\"True, or \"\"so\"\"\",x\\y<br>z\r\n";
    const std::vector<Case> cases = {
        {"26,000 characters after a comma", "a,b\nx," + std::string(26000, 'y') + "\n", 1},
        {"300,000 characters after a comma", "a,b\nx," + std::string(300000, 'y') + "\n", 1},
        {"10,000 commas", "a,b\nx" + std::string(10000, ',') + "\n", 1},
        {"100,000 quotes", "a,b\nx,\"" + std::string(100000, '"') + "\n", 1},
        {"a 1 MB table", table, static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n')) - 1},
    };
    for (const Case& c : cases) {
        // The limit covers both readers together, since both run between the two clock readings.
        const double start = ThreadSeconds();
        const auto typed = Util::CSVRead(c.text);
        const auto text = Util::ReadFile(c.text);
        const double seconds = ThreadSeconds() - start;
        EXPECT_EQ(typed.size(), c.rows) << c.what;
        EXPECT_EQ(text.size(), c.rows) << c.what;
        // Well under a second even in the sanitizer build; the optimised build takes milliseconds.
        EXPECT_LT(seconds, 0.5) << c.what;
        std::printf("%s: %zu bytes read twice in %.1f ms\n", c.what, c.text.size(), seconds * 1000);
    }
    // Row counts alone would not notice a cut cell, so the contents of the first case and of the
    // big table are compared too.
    const auto rows = Util::ReadFile(cases[0].text);
    EXPECT_EQ(rows[0].at("b"), std::string(26000, 'y'));
    EXPECT_EQ(Util::ReadFile(table)[0].at("loop"), "True, or \"\"so"); // every quote of the closing run goes
}

// A float that is too large becomes infinity, but an integer that is too large throws
// out_of_range. Text that is no integer at all, 4.0 included, throws invalid_argument, so a caller
// can tell the two apart. A comma between digits is dropped, while one before the first digit is
// an error.
TEST(CsvParse, NumbersInTheInvariantCulture) {
    EXPECT_EQ(Util::FloatParse("0.5"), 0.5f);
    EXPECT_EQ(Util::FloatParse(" -2.25 "), -2.25f);
    EXPECT_EQ(Util::FloatParse("1,5"), 15.0f); // a comma is a group separator, never the decimal point
    EXPECT_EQ(Util::FloatParse("1e40"), INFINITY);
    EXPECT_EQ(Util::DoubleParse("0.1"), 0.1);
    EXPECT_EQ(Util::IntParse("-2147483648"), INT32_MIN);
    EXPECT_EQ(Util::IntParse(" 42 "), 42);
    EXPECT_THROW(Util::IntParse("2147483648"), std::out_of_range);
    EXPECT_THROW(Util::IntParse("4.0"), std::invalid_argument);
    EXPECT_THROW(Util::FloatParse("abc"), std::invalid_argument);
    EXPECT_THROW(Util::FloatParse(""), std::invalid_argument);
    EXPECT_THROW(Util::FloatParse("1e"), std::invalid_argument);
    EXPECT_THROW(Util::FloatParse(",5"), std::invalid_argument);
}

// A German phone writes 0,75; the tables are written with a point and must read the same there.
// Without an installed comma locale, one is compiled into a temporary folder.
bool SetCommaDecimalLocale() {
    // Only the numeric category is changed. A name that is not installed returns null and leaves
    // the locale as it was, so the next can be tried.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) return true;
    // The process id keeps test processes running side by side from writing into the same folder.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gemtide-locale-" + std::to_string(::getpid()));
    std::string cmd = "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (!std::filesystem::exists(dir / "de_DE.UTF-8")) {
        std::filesystem::create_directories(dir);
        (void)std::system(cmd.c_str()); // warnings give a non-zero status; the folder tells success
        // The numeric part is the one needed, so its presence decides whether the compiled locale
        // can be used.
        if (!std::filesystem::exists(dir / "de_DE.UTF-8" / "LC_NUMERIC")) return false;
    }
    // Has to come before setlocale, which looks in this path for the compiled locale. It stays set
    // for the whole process until the caller puts it back.
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(CsvParse, DeviceLocaleDoesNotChangeTheDecimalPoint) {
    // whatever happens here, later tests must find the process's locale and locale path as they were
    struct Restore {
        // Copied into a string because a later setlocale call may overwrite the text behind the
        // returned pointer.
        std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
        const char* pathEnv = std::getenv("LOCPATH");
        // Copied for the same reason, as setenv may invalidate the pointer. An empty optional
        // means the variable was not set, which differs from set but empty.
        std::optional<std::string> path = pathEnv ? std::optional<std::string>(pathEnv) : std::nullopt;
        // A destructor does this because a skip or a failed assertion returns from the test early.
        ~Restore() {
            if (path)
                setenv("LOCPATH", path->c_str(), 1);
            else
                unsetenv("LOCPATH");
            // Comes after the path is restored, so the old locale name is looked up where it was
            // found before.
            std::setlocale(LC_NUMERIC, numeric.c_str());
        }
    } restore;
    if (!SetCommaDecimalLocale()) GTEST_SKIP() << "no comma-decimal locale available";
    // In a comma locale strtod stops at the point and reads "0.75" as 0. Without this check the
    // lines below could pass under a point locale and prove nothing.
    ASSERT_EQ(std::strtod("0.75", nullptr), 0.0) << "the locale did not take effect";
    EXPECT_EQ(Util::FloatParse("0.75"), 0.75f);
    auto rows = Util::CSVRead("v\n0.75\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<float>(rows[0].at("v")), 0.75f);
    EXPECT_EQ(Util::ToString(Util::Value(0.75f)), "0.75");
}

// Equality is exact, so the text needs enough digits to give back the very same float. It must not
// have more than needed either: 0.7f is stored as roughly 0.69999999 and still has to print as
// 0.7.
TEST(CsvParse, StoredValueFormatsBackToTheSameNumber) {
    for (float f : {0.7f, 0.45f, 1.0f / 3.0f, 1e-5f, 123456.78f}) {
        std::string text = Util::ToString(V(f));
        EXPECT_EQ(Util::FloatParse(text), f) << text;
    }
    EXPECT_EQ(Util::ToString(V(0.7f)), "0.7");
    EXPECT_EQ(Util::ToString(V(1)), "1");
    // A table cell of 1 is typed as an integer, so a reader wanting a float goes through the text.
    EXPECT_EQ(Util::FloatParse(Util::ToString(V(1))), 1.0f);
}

TEST(CsvParse, Dates) {
    using namespace std::chrono;
    // Builds the expected instant from calendar parts counted as UTC, which is also how a date
    // without a zone is read.
    auto at = [](int y, unsigned m, unsigned d, int h, int mi, int s, int ms) {
        return Util::DateTime(sys_days(year(y) / month(m) / day(d)).time_since_epoch() + hours(h) +
                              minutes(mi) + seconds(s) + milliseconds(ms));
    };
    EXPECT_EQ(Util::DateTimeParse("2024-03-01"), at(2024, 3, 1, 0, 0, 0, 0));
    EXPECT_EQ(Util::DateTimeParse("2024-03-01T12:30:05.25Z"), at(2024, 3, 1, 12, 30, 5, 250));
    // The offset is subtracted: 12:30 at +02:00 is 10:30 UTC. In the next line's slash form the
    // month comes first, so 03/01 is the first of March.
    EXPECT_EQ(Util::DateTimeParse("2024-03-01 12:30:00+02:00"), at(2024, 3, 1, 10, 30, 0, 0));
    EXPECT_EQ(Util::DateTimeParse("03/01/2024 12:30:00"), at(2024, 3, 1, 12, 30, 0, 0));
    // The shape is right but 2023 has no 29 February, so the calendar is checked as well as the
    // digits. The hour 25 below fails likewise.
    EXPECT_THROW(Util::DateTimeParse("2023-02-29"), std::invalid_argument);
    EXPECT_THROW(Util::DateTimeParse("yesterday"), std::invalid_argument);
    EXPECT_THROW(Util::DateTimeParse("2024-03-01T25:00"), std::invalid_argument);
}

// Points the asset folder at a temporary one and collects log lines, both for the length of one
// test.
class CsvResource : public ::testing::Test {
protected:
    void SetUp() override {
        _saved = gt::AssetDir();
        _dir = tmp / "t";
        std::filesystem::create_directories(_dir / "DataTable");
        gt::SetAssetDir(_dir.string());
        // The sink holds this fixture's address, so TearDown has to replace it before the fixture
        // is destroyed.
        _oldSink = gt::SetLogSink([this](gt::LogKind, std::string_view line) { _log.emplace_back(line); });
    }
    void TearDown() override {
        gt::SetLogSink(_oldSink);
        gt::SetAssetDir(_saved);
        std::filesystem::remove_all(_dir);
    }
    gt::test::TempDir tmp{"gemtide-csv"};
    std::filesystem::path _dir;
    std::vector<std::string> _log;

private:
    std::string _saved;
    gt::LogSink _oldSink;
};

TEST_F(CsvResource, ReadsByPathWithoutExtension) {
    // Binary mode keeps the CR LF as written. The unnamed stream closes at the end of the
    // statement, so the file is complete before it is read.
    std::ofstream(_dir / "DataTable" / "T.csv", std::ios::binary) << "a|int,b\r\n1,x\r\n";
    auto rows = Util::CSVReadFromResourcesFolder("DataTable/T");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<std::int32_t>(rows[0].at("a")), 1);
    EXPECT_TRUE(_log.empty());
}

TEST_F(CsvResource, MissingTableLogsOnceAndGivesNoRows) {
    EXPECT_TRUE(Util::CSVReadFromResourcesFolder("DataTable/Nope").empty());
    // Exactly one line, and the size has to hold before _log[0] is touched.
    ASSERT_EQ(_log.size(), 1u);
    EXPECT_NE(_log[0].find("DataTable/Nope"), std::string::npos);
}

// The table the game ships: every row names a sound, has a number for its volume and a boolean
// loop flag, and all forty sounds are there.
TEST(ShippedSoundTable, HasEverySoundOnceWithValidCells) {
    gt::SetAssetDir(gt::DefaultAssetDir());
    auto rows = Util::CSVReadFromResourcesFolder("DataTable/SoundTable");
    std::map<std::string, int> seen;
    for (const auto& row : rows) {
        // Cells are typed by content, so each goes through ToString, whatever type it holds. A row
        // too short to have the column makes at() throw, which fails the test.
        std::string name = Util::ToString(row.at("name"));
        EXPECT_TRUE(ParseSoundName(name).has_value()) << name;
        EXPECT_NO_THROW(Util::FloatParse(Util::ToString(row.at("volume")))) << name;
        std::string loop = Util::ToString(row.at("loop"));
        // The table may write True or TRUE. The cast to unsigned char is needed because tolower is
        // undefined for negative values.
        for (char& c : loop)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(loop == "true" || loop == "false") << name << " loop " << loop;
        ++seen[name];
    }
    // As many distinct names as there are sounds, each known and, by the loop below, listed once.
    EXPECT_EQ(seen.size(), static_cast<size_t>(kSoundNameCount));
    for (const auto& [name, n] : seen)
        EXPECT_EQ(n, 1) << name;
}

} // namespace
