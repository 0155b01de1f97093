// SDL events into gt::Input: hi-DPI scaling of the mouse, touches mapped to
// pixels, one pointer at a time, and the keys the game listens to.
#include "platform/sdl/SdlInput.hpp"
#include "platform/Input.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace gt;

namespace {

// Hand-made SDL events go straight into a mapper, and the tests read the result from gt::Input, so
// no window or event queue is needed. Input is shared by the whole process while each test gets a
// new mapper, so the fixture first clears what an earlier test left. Down, up and key presses last
// for one frame, and Input::BeginFrame between events is what makes a later check speak of the
// later event. Mouse fills the motion or the button part of the event by its type, as SDL_Event is
// a union.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.which = which;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, not in points as for the
// mouse. The id tells fingers apart.
SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID id = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event KeyEvent(SDL_Keycode k, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
}

class SdlInputTest : public ::testing::Test {
protected:
    // The release ends a press left over from an earlier test and puts the pointer at (0, 0),
    // which a test below relies on. The second BeginFrame then clears the release itself, so that
    // a test doesn't start with PointerUp set.
    void SetUp() override {
        Input::BeginFrame();
        Input::PointerReleased({0, 0});
        Input::BeginFrame();
        // A 450 x 800 point window drawn at twice the pixels.
        mapper.SetWindow(450, 800, 900, 1600);
    }
    SdlInputMapper mapper;
};

TEST_F(SdlInputTest, MousePositionsAreScaledToDrawablePixels) {
    mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    EXPECT_TRUE(Input::PointerDown());
    EXPECT_EQ(Input::PointerPosition(), (Vector2{20, 40}));
    Input::BeginFrame();
    mapper.Handle(Mouse(SDL_MOUSEMOTION, 100, 20));
    EXPECT_FALSE(Input::PointerDown());
    EXPECT_TRUE(Input::PointerHeld());
    EXPECT_EQ(Input::PointerPosition(), (Vector2{200, 40}));
    mapper.Handle(Mouse(SDL_MOUSEBUTTONUP, 110, 25));
    EXPECT_TRUE(Input::PointerUp());
    EXPECT_FALSE(Input::PointerHeld());
    EXPECT_EQ(Input::PointerPosition(), (Vector2{220, 50}));
}

TEST_F(SdlInputTest, OtherButtonsAndTouchSynthesisedMiceAreIgnored) {
    mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20, 0, SDL_BUTTON_RIGHT));
    mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_TOUCH_MOUSEID));
    mapper.Handle(Mouse(SDL_MOUSEMOTION, 30, 30, SDL_TOUCH_MOUSEID));
    EXPECT_FALSE(Input::PointerDown());
    // Still where SetUp left it: the ignored events must not move the pointer either.
    EXPECT_EQ(Input::PointerPosition(), (Vector2{0, 0}));
    mapper.Handle(Mouse(SDL_MOUSEBUTTONUP, 10, 20)); // an up without a down
    EXPECT_FALSE(Input::PointerUp());
}

TEST_F(SdlInputTest, OneFingerDrivesThePointerInPixels) {
    mapper.Handle(Finger(SDL_FINGERDOWN, 0.5f, 0.25f, 7));
    EXPECT_TRUE(Input::PointerDown());
    // Fractions are scaled by the drawable size, not the window size: 0.5 * 900 = 450 and 0.25 *
    // 1600 = 400.
    EXPECT_EQ(Input::PointerPosition(), (Vector2{450, 400}));
    // Clears the first finger's press, so PointerDown below would be true only if the second
    // finger or the mouse had started one.
    Input::BeginFrame();
    mapper.Handle(Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 8)); // a second finger
    mapper.Handle(Finger(SDL_FINGERMOTION, 0.9f, 0.9f, 8));
    mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 1, 1)); // and a mouse while the finger is down
    EXPECT_FALSE(Input::PointerDown());
    EXPECT_EQ(Input::PointerPosition(), (Vector2{450, 400}));
    mapper.Handle(Finger(SDL_FINGERMOTION, 0.75f, 0.5f, 7));
    EXPECT_EQ(Input::PointerPosition(), (Vector2{675, 800}));
    // Lifting the finger that doesn't drive the pointer must not end the press of the one that
    // does.
    mapper.Handle(Finger(SDL_FINGERUP, 0.1f, 0.1f, 8));
    EXPECT_FALSE(Input::PointerUp());
    mapper.Handle(Finger(SDL_FINGERUP, 1.0f, 1.0f, 7));
    EXPECT_TRUE(Input::PointerUp());
    EXPECT_EQ(Input::PointerPosition(), (Vector2{900, 1600}));
}

TEST_F(SdlInputTest, LosingFocusLetsGoOfAHeldPointer) {
    mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20));
    Input::BeginFrame();
    // No event comes with this, so the mapper itself has to know that a press is under way.
    mapper.ReleaseHeld();
    EXPECT_TRUE(Input::PointerUp());
    EXPECT_FALSE(Input::PointerHeld());
    Input::BeginFrame();
    mapper.ReleaseHeld(); // nothing held any more
    EXPECT_FALSE(Input::PointerUp());
}

TEST_F(SdlInputTest, KeysMapToGameKeysOncePerPress) {
    const struct {
        SDL_Keycode sdl;
        Key key;
    } cases[] = {{SDLK_ESCAPE, Key::Back}, {SDLK_AC_BACK, Key::Back}, {SDLK_1, Key::N1},
                 {SDLK_KP_2, Key::N2},     {SDLK_9, Key::N9},         {SDLK_n, Key::N},
                 {SDLK_i, Key::I},         {SDLK_b, Key::B},          {SDLK_SPACE, Key::Space},
                 {SDLK_TAB, Key::Tab},     {SDLK_RETURN, Key::Enter}, {SDLK_KP_ENTER, Key::Enter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sdl));
        // Needed because some keys share a target: without it the Back from Escape would still be
        // set, and the check for SDLK_AC_BACK would pass even if that key were not mapped.
        Input::BeginFrame();
        mapper.Handle(KeyEvent(c.sdl));
        EXPECT_TRUE(Input::KeyDown(c.key));
    }
    // Shift+Tab moves the focus backwards: it is its own key, not also Tab.
    Input::BeginFrame();
    SDL_Event backTab = KeyEvent(SDLK_TAB);
    backTab.key.keysym.mod = KMOD_LSHIFT;
    mapper.Handle(backTab);
    EXPECT_TRUE(Input::KeyDown(Key::BackTab));
    EXPECT_FALSE(Input::KeyDown(Key::Tab));
    Input::BeginFrame();
    mapper.Handle(KeyEvent(SDLK_n, 1)); // auto-repeat
    mapper.Handle(KeyEvent(SDLK_q));    // not a game key
    // Goes through every value below Key::Count, so a press that landed on the wrong key is caught
    // too.
    for (int k = 0; k < static_cast<int>(Key::Count); ++k)
        EXPECT_FALSE(Input::KeyDown(static_cast<Key>(k)));
}

} // namespace
