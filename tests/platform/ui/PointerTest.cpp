// Pointer routing: which widget a press goes to, whether the interface took it
// (so the board ignores it), modal layers, and the click rules of buttons:
// a press and release on the same button clicks it once, anything else does not.
#include "UiFixture.hpp"

#include "platform/ui/ScrollView.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Toggle.hpp"

using namespace gt;
using namespace gt::ui;

namespace {

class PointerTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        a = hud->Add<Button>("A", ButtonStyle::Primary, "A");
        a->Place(Align::Center, {300, 112}, {0, 200});
        b = hud->Add<Button>("B", ButtonStyle::Secondary, "B");
        b->Place(Align::Center, {300, 112}, {0, -200});
        a->AddListener([this] { ++clicksA; });
        b->AddListener([this] { ++clicksB; });
    }
    Button* a = nullptr;
    Button* b = nullptr;
    int clicksA = 0, clicksB = 0;
    const Vector2 empty{60, 1200}; // no widget there: the board's
};

TEST_F(PointerTest, PressesOnWidgetsAreConsumedAndOthersAreLeftToTheBoard) {
    const Vector2 onA = At(*a);
    // Asked before the interface has run in the frame, and after: the same answer.
    bool before = false;
    backend->Step([&] {
        Input::PointerPressed(onA);
        before = root->PressConsumed();
    });
    EXPECT_TRUE(before);
    EXPECT_TRUE(root->PressConsumed());
    EXPECT_TRUE(root->HoldsPointer());
    Release(onA);
    EXPECT_FALSE(root->PressConsumed()); // no press in this frame

    backend->Step([&] {
        Input::PointerPressed(empty);
        before = root->PressConsumed();
    });
    EXPECT_FALSE(before);
    EXPECT_FALSE(root->PressConsumed());
    EXPECT_FALSE(root->HoldsPointer());
    Release(empty);

    // A disabled button still keeps the press from the board, but does nothing.
    a->SetInteractable(false);
    Press(onA);
    EXPECT_TRUE(root->PressConsumed());
    EXPECT_FALSE(a->IsPressed());
    Release(onA);
    EXPECT_EQ(clicksA, 1); // only the first tap, while A was enabled
}

TEST_F(PointerTest, PressAndReleaseOnTheSameButtonClicksItOnce) {
    Press(At(*a));
    EXPECT_TRUE(a->IsPressed());
    EXPECT_EQ(clicksA, 0); // a click happens on release
    Frames(3);             // held
    EXPECT_TRUE(a->IsPressed());
    EXPECT_LT(a->Face().Scale().x, 1.0f); // the face has dipped
    Release(At(*a));
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(clicksB, 0);
    EXPECT_FALSE(a->IsPressed());
    Frames(20);
    EXPECT_FLOAT_EQ(a->Face().Scale().x, 1.0f);

    // A tap inside one frame (press and release together) clicks too.
    backend->Step([&] {
        Input::PointerPressed(At(*a));
        Input::PointerReleased(At(*a));
    });
    EXPECT_EQ(clicksA, 2);
}

TEST_F(PointerTest, ReleasingAwayFromThePressedButtonClicksNothing) {
    const struct {
        const char* what;
        Vector2 releaseOffset; // from A's centre, or absolute when useB
        bool onB;
    } cases[] = {{"on B", {}, true}, {"on the board", {0, 400}, false}, {"just outside A", {0, 60}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector2 to = c.onB ? At(*b) : At(*a) + c.releaseOffset;
        Press(At(*a));
        MoveTo(to);
        EXPECT_FALSE(a->IsPressed()); // the face comes back up while the pointer is away
        EXPECT_FALSE(b->IsPressed()); // and B never took the press
        Release(to);
        EXPECT_EQ(clicksA, 0);
        EXPECT_EQ(clicksB, 0);
    }
    // Leaving and coming back before the release still clicks.
    Press(At(*a));
    MoveTo(At(*b));
    MoveTo(At(*a));
    EXPECT_TRUE(a->IsPressed());
    Release(At(*a));
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(clicksB, 0);
}

TEST_F(PointerTest, ADisabledButtonNeitherPressesNorClicks) {
    a->SetInteractable(false);
    Press(At(*a));
    EXPECT_TRUE(root->PressConsumed());
    EXPECT_FALSE(a->IsPressed());
    Release(At(*a));
    a->Click();
    EXPECT_EQ(clicksA, 0);
    EXPECT_EQ(inspect::CanClick(*root, *a), inspect::ClickResult::NotClickable);
    // A disabled parent disables its buttons.
    a->SetInteractable(true);
    hud->SetInteractable(false);
    EXPECT_FALSE(a->IsInteractable());
    Press(At(*a));
    Release(At(*a));
    EXPECT_EQ(clicksA, 0);
    hud->SetInteractable(true);
    EXPECT_EQ(inspect::Click(*backend, *root, "Hud/A"), inspect::ClickResult::Clicked);
    EXPECT_EQ(clicksA, 1);
}

TEST_F(PointerTest, AModalPopupTakesEveryPressAndShieldsWhatIsBelow) {
    Widget* popup = popups->Add<Widget>("Popup");
    popup->modal = true;
    popup->Place(Align::Center, {560, 500});
    auto* ok = popup->Add<Button>("Ok", ButtonStyle::Primary, "OK");
    int oks = 0;
    ok->AddListener([&] { ++oks; });
    ok->Place(Align::Bottom, {240, 100}, {0, 30});

    // Below it, A is covered; the board gets nothing either.
    EXPECT_EQ(inspect::CanClick(*root, *a), inspect::ClickResult::Covered);
    EXPECT_EQ(inspect::Click(*backend, *root, "Hud/A"), inspect::ClickResult::Covered);
    Press(empty);
    EXPECT_TRUE(root->PressConsumed());
    Release(empty);
    Press(At(*a));
    Release(At(*a));
    EXPECT_EQ(clicksA, 0);
    EXPECT_EQ(inspect::Click(*backend, *root, "Popups/Popup/Ok"), inspect::ClickResult::Clicked);
    EXPECT_EQ(oks, 1);

    // Closed, it shields nothing.
    popup->SetActive(false);
    Press(empty);
    EXPECT_FALSE(root->PressConsumed());
    Release(empty);
    EXPECT_EQ(inspect::Click(*backend, *root, "Hud/A"), inspect::ClickResult::Clicked);
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(inspect::Click(*backend, *root, "Popups/Popup/Ok"), inspect::ClickResult::Hidden);
}

TEST_F(PointerTest, AListenerThatHidesItsButtonOrRewiresItIsSafe) {
    a->RemoveAllListeners();
    a->AddListener([this] {
        ++clicksA;
        a->RemoveAllListeners();
        a->AddListener([this] { clicksA += 10; });
        a->SetActive(false);
    });
    EXPECT_EQ(inspect::Click(*backend, *root, "Hud/A"), inspect::ClickResult::Clicked);
    EXPECT_EQ(clicksA, 1);
    a->SetActive(true);
    EXPECT_EQ(inspect::Click(*backend, *root, "Hud/A"), inspect::ClickResult::Clicked);
    EXPECT_EQ(clicksA, 11);
}

TEST_F(PointerTest, TogglesFlipOnClickAndTabsOfAGroupStayChosen) {
    ToggleGroup tabs;
    auto* blitz = popups->Add<Toggle>("Blitz", ToggleStyle::Tab, "BLITZ");
    auto* endless = popups->Add<Toggle>("Endless", ToggleStyle::Tab, "ENDLESS");
    blitz->Place(Align::Top, {300, 84}, {-160, 100});
    endless->Place(Align::Top, {300, 84}, {160, 100});
    blitz->SetGroup(&tabs);
    endless->SetGroup(&tabs);
    std::vector<std::string> heard;
    blitz->AddListener([&](bool on) { heard.push_back(on ? "blitz on" : "blitz off"); });
    endless->AddListener([&](bool on) { heard.push_back(on ? "endless on" : "endless off"); });

    blitz->SetIsOn(true);
    EXPECT_EQ(heard, (std::vector<std::string>{"blitz on"}));
    EXPECT_EQ(inspect::Click(*backend, *root, "Popups/Endless"), inspect::ClickResult::Clicked);
    EXPECT_EQ(heard, (std::vector<std::string>{"blitz on", "blitz off", "endless on"}));
    EXPECT_EQ(tabs.ActiveToggle(), endless);
    // The chosen tab stays chosen.
    EXPECT_EQ(inspect::Click(*backend, *root, "Popups/Endless"), inspect::ClickResult::Clicked);
    EXPECT_TRUE(endless->IsOn());
    EXPECT_EQ(heard.size(), 3u);
    // Without notifying, nobody hears it.
    blitz->SetIsOnWithoutNotify(true);
    EXPECT_EQ(heard.size(), 3u);

    // A switch flips both ways.
    auto* music = hud->Add<Toggle>("Music", ToggleStyle::Switch);
    music->Place(Align::Center, {148, 72}, {0, 0});
    EXPECT_EQ(inspect::Click(*backend, *root, "Hud/Music"), inspect::ClickResult::Clicked);
    EXPECT_TRUE(music->IsOn());
    EXPECT_EQ(inspect::Click(*backend, *root, "Hud/Music"), inspect::ClickResult::Clicked);
    EXPECT_FALSE(music->IsOn());
}

TEST_F(PointerTest, ADraggedSliderFollowsThePointerWithinItsRange) {
    auto* volume = hud->Add<Slider>("Volume", true);
    volume->Place(Align::Center, {420, 44}, {0, 0});
    volume->SetRange(0, 10);
    std::vector<float> heard;
    volume->AddListener([&](float v) { heard.push_back(v); });
    const Rect r = volume->CanvasRect();
    const Vector2 left = Canvas::ToScreen({r.x - 50, r.Center().y});
    const Vector2 right = Canvas::ToScreen({r.x + r.w + 50, r.Center().y});
    inspect::Drag(*backend, At(*volume), right, 6);
    EXPECT_FLOAT_EQ(volume->Value(), 10);
    inspect::Drag(*backend, At(*volume), left, 6);
    EXPECT_FLOAT_EQ(volume->Value(), 0);
    ASSERT_FALSE(heard.empty());
    EXPECT_FLOAT_EQ(heard.back(), 0);
    volume->SetValue(25);
    EXPECT_FLOAT_EQ(volume->Value(), 10);
    // A read-only bar takes no presses.
    auto* bar = hud->Add<Slider>("Bar");
    bar->Place(Align::Center, {420, 44}, {0, 300});
    EXPECT_EQ(root->WidgetAt(At(*bar)), nullptr);
}

class ScrollTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        list = hud->Add<ScrollView>("List");
        list->Place(Align::Center, {600, 400});
        for (int i = 0; i < 10; ++i) {
            auto* row = list->Content().Add<Button>("Row" + std::to_string(i), ButtonStyle::Secondary,
                                                    "Row " + std::to_string(i));
            row->SetSize({0, 90});
            row->AddListener([this, i] { clicked.push_back(i); });
        }
        list->StackRows(10, 10); // 10 rows of 90, 9 gaps of 10 and 10 at both ends: 1010 high
    }
    ScrollView* list = nullptr;
    std::vector<int> clicked;
};

TEST_F(ScrollTest, DraggingScrollsWithinTheContentAndNeverPastItsEnds) {
    EXPECT_FLOAT_EQ(list->ContentHeight(), 1010);
    EXPECT_FLOAT_EQ(list->MaxOffset(), 610);
    const Vector2 mid = At(*list);
    // The content follows the finger (up the screen: the list moves up), and a
    // finger that rests before letting go leaves the list where it is.
    Press(mid);
    MoveTo(mid + Vector2{0, -75});
    MoveTo(mid + Vector2{0, -150});
    EXPECT_NEAR(list->Offset(), 150, 0.01f);
    Frames(10);
    Release(mid + Vector2{0, -150});
    Frames(30);
    EXPECT_NEAR(list->Offset(), 150, 0.01f);
    // A flick glides on, and stops at the end.
    inspect::Drag(*backend, mid, mid + Vector2{0, -200}, 4);
    const float released = list->Offset();
    Frames(5);
    EXPECT_GT(list->Offset(), released);
    inspect::Drag(*backend, mid, mid + Vector2{0, -3000}, 10);
    EXPECT_FLOAT_EQ(list->Offset(), 610);
    Frames(60); // any glide stops at the end
    EXPECT_FLOAT_EQ(list->Offset(), 610);
    inspect::Drag(*backend, mid, mid + Vector2{0, 3000}, 10);
    EXPECT_FLOAT_EQ(list->Offset(), 0);
    Frames(60);
    EXPECT_FLOAT_EQ(list->Offset(), 0);
    list->ScrollTo(1e6f);
    EXPECT_FLOAT_EQ(list->Offset(), 610);
    EXPECT_TRUE(clicked.empty()); // no drag clicked a row
}

TEST_F(ScrollTest, RowsOutsideTheViewAreClippedAndATapClicksARow) {
    EXPECT_TRUE(list->Content().Find("Row0")->IsVisible());
    EXPECT_FALSE(list->Content().Find("Row9")->IsVisible());
    EXPECT_EQ(inspect::Click(*backend, *root, "Hud/List/Content/Row9"), inspect::ClickResult::Hidden);
    EXPECT_EQ(inspect::Click(*backend, *root, "Hud/List/Content/Row1"), inspect::ClickResult::Clicked);
    EXPECT_EQ(clicked, std::vector<int>{1});
    list->ScrollTo(610);
    EXPECT_TRUE(list->Content().Find("Row9")->IsVisible());
    EXPECT_EQ(inspect::Click(*backend, *root, "Hud/List/Content/Row9"), inspect::ClickResult::Clicked);
    EXPECT_EQ(clicked, (std::vector<int>{1, 9}));
    // A press on a row just below the view's bottom edge belongs to nobody.
    const Rect view = list->CanvasRect();
    Press(Canvas::ToScreen({view.Center().x, view.y - 20}));
    EXPECT_FALSE(root->PressConsumed());
    Release(Canvas::ToScreen({view.Center().x, view.y - 20}));
}

TEST_F(ScrollTest, APressOnARowThatTurnsIntoADragScrollsInsteadOfClicking) {
    Button* row = static_cast<Button*>(list->Content().Find("Row2"));
    const Vector2 on = At(*row);
    Press(on);
    EXPECT_TRUE(row->IsPressed());
    MoveTo(on + Vector2{0, -5}); // within the threshold: still a tap
    EXPECT_TRUE(row->IsPressed());
    EXPECT_FLOAT_EQ(list->Offset(), 0);
    MoveTo(on + Vector2{0, -60});
    EXPECT_FALSE(row->IsPressed());
    EXPECT_EQ(root->Pressed(), list);
    Release(on + Vector2{0, -60});
    EXPECT_TRUE(clicked.empty());
    EXPECT_GT(list->Offset(), 0);
}

} // namespace
