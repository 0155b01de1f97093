// The headless input script's parser: on any text it ends, and a script it
// accepts holds events in frame order with pointer positions the game can map
// to the screen (finite, within reach) and keys it knows.
#include "FuzzCheck.hpp"
#include "platform/headless/InputScript.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto script = gt::InputScript::Parse(text, &error);
    if (!script) {
        FUZZ_CHECK(error.rfind("line ", 0) == 0);
        return 0;
    }
    const auto& events = script->Events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        if (i > 0) FUZZ_CHECK(events[i - 1].frame <= e.frame);
        if (e.kind != gt::InputScript::Kind::Key) {
            FUZZ_CHECK(std::isfinite(e.pos.x) && std::isfinite(e.pos.y));
            FUZZ_CHECK(std::abs(e.pos.x) <= gt::InputScript::MaxCoordinate);
            FUZZ_CHECK(std::abs(e.pos.y) <= gt::InputScript::MaxCoordinate);
        }
    }
    FUZZ_CHECK(script->LastFrame() == (events.empty() ? 0 : events.back().frame));
    return 0;
}
