// The replay reader, which reads what players' machines send the online
// verifier: on any text it ends; a replay it accepts has its steps in order,
// its turns numbered from 1, its ending last, and writes back to the very same
// text (one spelling per replay), which reads back equal.
#include "FuzzCheck.hpp"
#include "replay/ReplayFile.hpp"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto r = replay::Read(text, &error);
    if (!r) {
        FUZZ_CHECK(error.rfind("line ", 0) == 0);
        return 0;
    }
    FUZZ_CHECK(r->Ending() != nullptr);
    FUZZ_CHECK(r->names.size() <= replay::MaxNames);
    std::int64_t turn = 0;
    for (std::size_t i = 0; i < r->events.size(); ++i) {
        const replay::Event& e = r->events[i];
        if (i > 0) FUZZ_CHECK(r->events[i - 1].step <= e.step);
        FUZZ_CHECK(e.step <= replay::MaxStep);
        if (e.kind == replay::Event::Kind::Turn) FUZZ_CHECK(e.value == ++turn);
        if (e.kind == replay::Event::Kind::Answer || e.kind == replay::Event::Kind::Arrive)
            FUZZ_CHECK(e.name < r->names.size());
        const bool ending = e.kind == replay::Event::Kind::End || e.kind == replay::Event::Kind::Left;
        FUZZ_CHECK(ending == (i + 1 == r->events.size()));
    }
    const std::string again = replay::Write(*r);
    FUZZ_CHECK(again == text);
    const auto back = replay::Read(again);
    FUZZ_CHECK(back && *back == *r);
    return 0;
}
