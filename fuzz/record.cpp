// The stored record's reader: whatever text is stored, what it reads is a record
// the rules allow, it stores and loads back unchanged, and the strict reader
// accepts exactly the texts that read whole.
#include "FuzzCheck.hpp"
#include "player/GameData.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const UtcTime now = MinUtcTime + UtcTicks(638'500'000'000'000'000); // a fixed moment in 2024
    const GameDataRead r = ReadGameData(text, now);
    const GameData& g = r.data;
    FUZZ_CHECK(g.lifeCnt <= GameData::MaxLife);
    FUZZ_CHECK(g.coinCnt >= 0 && g.blitzRank >= 0);
    FUZZ_CHECK(g.lifeDate >= MinUtcTime && g.lifeDate <= MaxUtcTime);
    FUZZ_CHECK(r.isObject || !r.reset.empty());

    const GameDataRead back = ReadGameData(ToJson(g), now);
    FUZZ_CHECK(back.Whole());
    FUZZ_CHECK(back.data == g);
    FUZZ_CHECK(GameDataFromJson(text).has_value() == r.Whole());
    return 0;
}
