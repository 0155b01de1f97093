// Keyboard focus: Tab and Shift+Tab walk the buttons of the top-most layer in
// tree order (skipping hidden and disabled ones, wrapping round), Enter clicks
// the focused one, a modal popup keeps the focus inside it, and the keys the
// interface used are reported so the board does not use them as well.
#include "UiFixture.hpp"

#include "platform/ui/Toggle.hpp"

using namespace gt;
using namespace gt::ui;

namespace {

class FocusTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        for (const char* name : {"Pause", "Settings", "Shop"}) {
            auto* b = hud->Add<Button>(name, ButtonStyle::Round);
            b->Place(Align::TopLeft, {112, 112}, {24.0f + 130.0f * static_cast<float>(buttons.size()), 24});
            b->AddListener([this, name] { clicks.push_back(name); });
            buttons.push_back(b);
        }
    }
    std::vector<Button*> buttons;
    std::vector<std::string> clicks;
};

TEST_F(FocusTest, TabWalksTheButtonsAndEnterClicksTheFocusedOne) {
    EXPECT_EQ(root->Focused(), nullptr);
    bool enterTakenBefore = true;
    backend->Step([&] {
        Input::KeyPressed(Key::Enter);
        enterTakenBefore = root->KeyConsumed(Key::Enter);
    });
    EXPECT_FALSE(enterTakenBefore); // nothing focused: Enter is the board's
    EXPECT_FALSE(root->KeyConsumed(Key::Enter));
    EXPECT_TRUE(clicks.empty());

    Key(Key::Tab);
    EXPECT_EQ(root->Focused(), buttons[0]);
    EXPECT_TRUE(root->KeyConsumed(Key::Tab));
    Key(Key::Tab);
    EXPECT_EQ(root->Focused(), buttons[1]);
    backend->Step([&] {
        Input::KeyPressed(Key::Enter);
        enterTakenBefore = root->KeyConsumed(Key::Enter);
    });
    EXPECT_TRUE(enterTakenBefore);
    EXPECT_TRUE(root->KeyConsumed(Key::Enter));
    EXPECT_EQ(clicks, std::vector<std::string>{"Settings"});

    // Disabled and hidden buttons are passed over; the walk wraps round both ways.
    buttons[2]->SetInteractable(false);
    Key(Key::Tab);
    EXPECT_EQ(root->Focused(), buttons[0]);
    Key(Key::BackTab);
    EXPECT_EQ(root->Focused(), buttons[1]);
    buttons[0]->SetActive(false);
    Key(Key::Tab);
    EXPECT_EQ(root->Focused(), buttons[1]);

    // The focus ring is drawn round the focused button.
    Frame();
    ASSERT_TRUE(root->FocusRing().ActiveInHierarchy());
    const Rect ring = root->FocusRing().CanvasRect(), b = buttons[1]->CanvasRect();
    EXPECT_NEAR(ring.Center().x, b.Center().x, 0.5f);
    EXPECT_GT(ring.w, b.w);

    // A press anywhere hands over to the pointer.
    Press({360, 900});
    EXPECT_EQ(root->Focused(), nullptr);
    Release({360, 900});
    Frame();
    EXPECT_FALSE(root->FocusRing().ActiveInHierarchy());
}

TEST_F(FocusTest, AModalPopupKeepsTheFocusInsideIt) {
    Key(Key::Tab);
    ASSERT_EQ(root->Focused(), buttons[0]);
    Widget* popup = popups->Add<Widget>("Ask");
    popup->modal = true;
    popup->Place(Align::Center, {560, 400});
    auto* yes = popup->Add<Button>("Yes", ButtonStyle::Primary, "YES");
    auto* no = popup->Add<Button>("No", ButtonStyle::Danger, "NO");
    auto* sound = popup->Add<Toggle>("Sound", ToggleStyle::Switch);
    yes->Place(Align::BottomLeft, {240, 100}, {20, 20});
    no->Place(Align::BottomRight, {240, 100}, {20, 20});
    sound->Place(Align::Top, {148, 72}, {0, 40});
    no->AddListener([&] { popup->SetActive(false); });

    // Enter no longer reaches the HUD button behind the popup.
    Key(Key::Enter);
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(root->Focused(), nullptr);
    Key(Key::Tab);
    EXPECT_EQ(root->Focused(), yes);
    Key(Key::Tab);
    EXPECT_EQ(root->Focused(), no);
    Key(Key::Tab);
    EXPECT_EQ(root->Focused(), sound);
    Key(Key::Enter);
    EXPECT_TRUE(sound->IsOn());
    Key(Key::Tab);
    EXPECT_EQ(root->Focused(), yes);
    Key(Key::BackTab);
    Key(Key::BackTab);
    EXPECT_EQ(root->Focused(), no);
    Key(Key::Enter);
    EXPECT_FALSE(popup->ActiveSelf());
    // Back on the HUD.
    Key(Key::Tab);
    EXPECT_EQ(root->Focused(), buttons[0]);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(FocusTest, EveryPressAndEnterOfAButtonReachesThePressHook) {
    std::vector<std::string> pressed;
    root->onPress = [&](Widget& w) { pressed.push_back(w.Name()); };
    Press(At(*buttons[2]));
    Release(At(*buttons[2]));
    Press({360, 900}); // no button there
    Release({360, 900});
    Key(Key::Tab);
    Key(Key::Enter);
    EXPECT_EQ(pressed, (std::vector<std::string>{"Shop", "Pause"}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Shop", "Pause"}));
}

} // namespace
