// The replay text: every event kind survives a write and a read, and the reader
// refuses, with the line, whatever is not exactly a replay.
#include "replay/ReplayFile.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using replay::Event;

// Builds the replay that the round-trip test writes and reads back, with values at the edges of
// their ranges: the largest 64-bit seed, both coordinate limits, the smallest and largest 32-bit
// values and the last permitted step. It also has to be valid for the reader: steps never go back
// (they may repeat, as 3 and 71 do), turns count up from 1, and the end comes last. Keep to these
// rules when adding an event, or the read fails before anything is compared.
replay::Replay Sample() {
    replay::Replay r;
    r.rules = 3;
    r.mode = replay::Mode::Endless;
    r.seed = 18446744073709551615ull;
    r.settings.blitzSeconds = 42.5f;
    r.screenWidth = 450;
    r.screenHeight = 800;
    // Returns a reference into r.events so the caller can fill in the fields its kind needs. The
    // next push_back may move the vector's storage, so each reference must be finished with before
    // add is called again.
    const auto add = [&r](std::uint64_t step, Event::Kind k) -> Event& {
        Event e;
        e.step = step;
        e.kind = k;
        r.events.push_back(e);
        return r.events.back();
    };
    Event& p = add(0, Event::Kind::Press);
    p.x = -replay::MaxCoordinate;
    p.y = 1792;
    Event& m = add(1, Event::Kind::Move);
    m.x = replay::MaxCoordinate;
    m.y = -3;
    add(3, Event::Kind::Release);
    add(3, Event::Kind::Key).key = gt::Key::Space;
    add(3, Event::Kind::Key).key = gt::Key::Back;
    add(70, Event::Kind::FocusLost);
    Event& a = add(71, Event::Kind::Answer);
    a.name = *r.NameIndex("bomb-offer");
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int, so negating that
    // literal would not be an int expression.
    a.value = -2147483647 - 1;
    Event& v = add(71, Event::Kind::Arrive);
    v.name = *r.NameIndex("ad-reward");
    v.value = 2147483647;
    Event& t = add(180, Event::Kind::Turn);
    t.value = 1;
    // The leading zero digits matter: the reader refuses a short hash, so the writer must pad to
    // the full width.
    t.hash = 0x00ff00ff00ff00ffull;
    Event& t2 = add(400, Event::Kind::Turn);
    t2.value = 2;
    t2.hash = 0xffffffffffffffffull;
    add(replay::MaxStep, Event::Kind::End).value = 2147483647;
    return r;
}

TEST(ReplayFile, EveryEventSurvivesWriteAndRead) {
    const replay::Replay r = Sample();
    const std::string text = replay::Write(r);
    std::string error;
    const auto back = replay::Read(text, &error);
    ASSERT_TRUE(back) << error << "\n" << text;
    EXPECT_EQ(*back, r);
    // Comparing the text as well shows that a replay has one spelling: what was read writes back
    // byte for byte.
    EXPECT_EQ(replay::Write(*back), text);
    EXPECT_EQ(back->Turns(), 2);
    ASSERT_NE(back->Ending(), nullptr);

    // A replay ends in either End or Left, and one replay holds only one of them, so the second
    // ending needs a copy.
    replay::Replay left = r;
    left.events.back().kind = Event::Kind::Left;
    EXPECT_EQ(replay::Read(replay::Write(left)), left);
}

TEST(ReplayFile, TheReaderRefusesAnythingElseAndNamesTheLine) {
    const std::string head =
        "gemtide-replay 1\nrules 1\nmode blitz\nseed 7\nset blitz-seconds 60\nscreen 720 1280\n";
    struct Case {
        const char* what;
        std::string text;
        std::string error; // the start of the reason
    } cases[] = {
        {"empty", "", "line 0: the header"},
        {"another file", "{\"GameData\": 1}\n", "line 1: not a replay"},
        {"a newer format", "gemtide-replay 2\n", "line 1: replay format 2"},
        {"no line end at the end", head + "0 end 0", "line 7: the last line has no line end"},
        {"no end", head + "0 press 1 2\n", "line 7: no end"},
        {"header out of order", "gemtide-replay 1\nmode blitz\n", "line 2: expected 'rules"},
        {"rules zero", "gemtide-replay 1\nrules 0\n", "line 2"},
        {"unknown mode", "gemtide-replay 1\nrules 1\nmode zen\n", "line 3"},
        {"seed past 64 bits", "gemtide-replay 1\nrules 1\nmode blitz\nseed 18446744073709551616\n", "line 4"},
        {"negative seed", "gemtide-replay 1\nrules 1\nmode blitz\nseed -1\n", "line 4"},
        {"endless blitz", "gemtide-replay 1\nrules 1\nmode blitz\nseed 1\nset blitz-seconds inf\n", "line 5"},
        {"huge screen",
         "gemtide-replay 1\nrules 1\nmode blitz\nseed 1\nset blitz-seconds 60\nscreen 99999 2\n", "line 6"},
        {"steps go back", head + "5 press 0 0\n4 release 0 0\n4 end 0\n", "line 8: steps go back"},
        {"step past the cap", head + "1099511627777 end 0\n", "line 7"},
        {"unknown event", head + "0 teleport 1 1\n", "line 7: unknown event 'teleport'"},
        {"position too far", head + "0 press 16777217 0\n", "line 7"},
        {"position not a number", head + "0 press 1.5 0\n", "line 7"},
        {"leading zero", head + "00 press 1 0\n", "line 7"},
        {"plus sign", head + "0 press +1 0\n", "line 7"},
        {"minus zero", head + "0 press -0 0\n", "line 7"},
        {"seconds spelt long", "gemtide-replay 1\nrules 1\nmode blitz\nseed 1\nset blitz-seconds 60.0\n",
         "line 5"},
        {"double space", head + "0  press 1 0\n", "line 7"},
        {"trailing space", head + "0 focus-lost \n", "line 7"},
        {"tab", head + "0\tfocus-lost\n", "line 7"},
        {"carriage return", head + "0 focus-lost\r\n", "line 7"},
        {"unknown key", head + "0 key f13\n", "line 7"},
        {"bad name", head + "0 answer Result 1\n", "line 7"},
        {"value past 32 bits", head + "0 answer result 2147483648\n", "line 7"},
        {"turns skip", head + "1 turn 2 0000000000000000\n", "line 7: turn 1 expected"},
        {"short hash", head + "1 turn 1 0000\n", "line 7"},
        {"upper-case hash", head + "1 turn 1 000000000000000A\n", "line 7"},
        {"negative score", head + "1 end -5\n", "line 7"},
        {"after the end", head + "1 end 5\n2 focus-lost\n", "line 8: text after the game's end"},
        {"empty line", head + "\n", "line 7: empty line"},
        {"too many words", head + "1 press 1 2 3 4 5\n", "line 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(replay::Read(c.text, &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }

    std::string names = head;
    // The bound is inclusive, which gives MaxNames + 1 different names, one too many. All the
    // answers share step 1, which is allowed, and a proper end follows, so the number of names is
    // the only thing to refuse.
    for (int i = 0; i <= static_cast<int>(replay::MaxNames); ++i)
        names += "1 answer n" + std::to_string(i) + " 1\n";
    names += "2 end 0\n";
    std::string error;
    EXPECT_FALSE(replay::Read(names, &error));
    // Looks for a word rather than a line prefix, since the line that goes over depends on
    // MaxNames.
    EXPECT_NE(error.find("names"), std::string::npos) << error;

    EXPECT_FALSE(replay::Read(std::string(replay::MaxFileBytes + 1, 'x'), &error));
}

} // namespace
