// SDL rumble with a virtual game controller standing in for a real one: the
// device is found at start and when plugged in later, a request drives both
// motors for its duration (held to the longest allowed), a stop stills them,
// and a pad without motors or no pad at all leaves requests without effect.
#include "platform/sdl/SdlHaptics.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Motors {
    std::vector<std::pair<Uint16, Uint16>> calls;
    static int Rumble(void* self, Uint16 low, Uint16 high) {
        static_cast<Motors*>(self)->calls.emplace_back(low, high);
        return 0;
    }
};

// One virtual pad for the life of the object.
struct VirtualPad {
    int index = -1;
    explicit VirtualPad(Motors* motors, const char* name = "Test pad") {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = 6;
        d.nbuttons = 15;
        d.name = name;
        d.userdata = motors;
        if (motors) d.Rumble = &Motors::Rumble;
        index = SDL_JoystickAttachVirtualEx(&d);
    }
    ~VirtualPad() {
        if (index >= 0) SDL_JoystickDetachVirtual(index);
    }
};

struct SdlHapticsTest : ::testing::Test {
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError(); }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_Quit();
    }
    // Passes the pending events on, as the backend's event loop does.
    static void Pump(gt::SdlHaptics& haptics) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            haptics.HandleEvent(e);
    }
};

} // namespace

TEST_F(SdlHapticsTest, APadFoundAtStartRumblesForTheRequestedTimeAndStops) {
    Motors motors;
    VirtualPad pad(&motors);
    ASSERT_GE(pad.index, 0) << SDL_GetError();
    gt::SdlHaptics haptics;
    ASSERT_TRUE(haptics.HasDevice());
    EXPECT_EQ(haptics.DeviceName(), "Test pad");
    const std::pair<Uint16, Uint16> still{0, 0};

    haptics.Rumble(30);
    ASSERT_EQ(motors.calls.size(), 1u);
    EXPECT_GT(motors.calls[0].first, 0);
    EXPECT_GT(motors.calls[0].second, 0);
    // SDL stills the motors once the time is up.
    SDL_Delay(80);
    SDL_JoystickUpdate();
    ASSERT_EQ(motors.calls.size(), 2u);
    EXPECT_EQ(motors.calls[1], still);

    haptics.Rumble(60000); // held to the longest allowed, still a rumble
    haptics.Stop();
    ASSERT_EQ(motors.calls.size(), 4u);
    EXPECT_EQ(motors.calls[2], motors.calls[0]);
    EXPECT_EQ(motors.calls[3], still);
}

TEST_F(SdlHapticsTest, APadPluggedInLaterIsUsedAndOnePulledOutIsLetGo) {
    gt::SdlHaptics haptics;
    EXPECT_FALSE(haptics.HasDevice());
    haptics.Rumble(50); // nothing to drive: no effect, no failure
    Motors motors;
    {
        VirtualPad pad(&motors);
        ASSERT_GE(pad.index, 0) << SDL_GetError();
        Pump(haptics);
        ASSERT_TRUE(haptics.HasDevice());
        haptics.Rumble(50);
        EXPECT_EQ(motors.calls.size(), 1u);
    }
    Pump(haptics);
    EXPECT_FALSE(haptics.HasDevice());
    EXPECT_EQ(haptics.DeviceName(), "");
    haptics.Rumble(50);
    EXPECT_EQ(motors.calls.size(), 1u);
}

TEST_F(SdlHapticsTest, APadWithoutMotorsIsPassedOverForOneWithThem) {
    VirtualPad still(nullptr, "No motors");
    Motors motors;
    VirtualPad shaking(&motors, "With motors");
    ASSERT_GE(still.index, 0);
    ASSERT_GE(shaking.index, 0);
    gt::SdlHaptics haptics;
    ASSERT_TRUE(haptics.HasDevice());
    EXPECT_EQ(haptics.DeviceName(), "With motors");
    haptics.Rumble(30);
    EXPECT_EQ(motors.calls.size(), 1u);
}
