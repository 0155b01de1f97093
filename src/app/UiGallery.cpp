// The interface gallery's pages and its runner.
#include "app/UiGallery.hpp"

#include "app/Assembly.hpp"
#include "app/HeadlessGame.hpp"
#include "app/Runners.hpp"
#include "platform/Assets.hpp"
#include "platform/Log.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Picture.hpp"
#include "platform/ui/ScrollView.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Theme.hpp"

#include "popups/PopupContainer.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <thread>
#include <vector>

using namespace gt;
using namespace gt::ui;
namespace pal = gt::ui::theme::palette;
using theme::TextStyle;

namespace {

// Builds sample screens from the interface widgets and shows them in a window or headless, where a
// PNG can be saved. RunGallery is the entry: it turns the page name into a Page, creates a backend
// and a UiGallery on one canvas, then runs frames. The UiGallery constructor fills a widget root
// with layers for the chosen page, using the small helpers here for repeated pieces. Four other
// page names skip all that and open a real popup in a running game instead. The canvas and the
// backend must both outlive the gallery built between them.
Text* Label(Widget* parent, std::string name, std::string_view text, TextStyle style, Align at, Vector2 size,
            Vector2 margin, TextAlign align = TextAlign::Center) {
    Text* t = parent->Add<Text>(std::move(name), text, style);
    t->Place(at, size, margin);
    t->SetAlign(align);
    t->SetShrinkToFit(true);
    return t;
}

// A dark plate with an icon and a count, as the lobby shows lives and coins.
Widget* Counter(Widget* parent, std::string name, std::string_view icon, std::string_view count, Align at,
                Vector2 margin) {
    auto* plate = parent->Add<Picture>(std::move(name), theme::art::PanelDark);
    plate->Place(at, {250, 84}, margin);
    auto* i = plate->Add<Picture>("Icon", icon);
    // The icon is 92 high on a plate of 84, so it stands 4 units proud above and below.
    i->Place(Align::Left, {92, 92}, {-22, 0});
    i->SetPreserveAspect(true);
    Label(plate, "Count", count, TextStyle::Heading, Align::Right, {150, 70}, {22, 0}, TextAlign::Right);
    return plate;
}

} // namespace

// The match is exact, including case. On a miss *page is left as it was, so the caller must check
// the result before using it.
bool UiGallery::PageFromName(std::string_view name, Page* page) {
    const struct {
        std::string_view name;
        Page page;
    } pages[] = {
        {"lobby", Page::Lobby}, {"popup", Page::Popup}, {"announce", Page::Announce}, {"art", Page::Art}};
    for (const auto& p : pages)
        if (p.name == name) {
            *page = p.page;
            return true;
        }
    return false;
}

// The page is fixed at construction: showing another one takes a new UiGallery. The canvas is
// passed on to the root and has to stay alive as long as this object.
UiGallery::UiGallery(Node* canvas, Page page) : _root(std::make_unique<gt::ui::Root>(canvas)) {
    switch (page) {
    case Page::Lobby:
        BuildLobby();
        break;
    case Page::Popup:
        BuildPopupOverGame();
        break;
    case Page::Announce:
        BuildAnnouncements();
        break;
    case Page::Art:
        BuildArtSheet();
        break;
    }
}

// Layer -100 lies below the layers numbered 0 and 100 that the pages add for their content.
void UiGallery::Backdrop(std::string_view background) {
    Widget* back = _root->AddLayer("Back", -100, Fit::Portrait);
    auto* image = back->Add<Picture>("Background", background);
    image->Stretch();
}

// All texts and values are fixed samples, and no click handlers are attached here.
void UiGallery::BuildLobby() {
    Backdrop("background_02");
    Widget* hud = _root->AddLayer("Lobby", 0);
    Counter(hud, "Lives", "icon_heart", "5", Align::TopLeft, {24, 24});
    // The plate above starts at 24 and is 84 high, so it ends at 108; a margin of 112 leaves 4
    // units between them.
    Label(hud, "LifeTime", "MAX", TextStyle::Caption, Align::TopLeft, {250, 34}, {24, 112})
        ->SetColor(pal::White);
    Widget* coins = Counter(hud, "Coins", "icon_coin", "1,250", Align::TopRight, {24, 24});
    // Added to the returned plate rather than to the layer, so the button is placed relative to
    // the coin counter.
    auto* add = coins->Add<Button>("Add", ButtonStyle::Round);
    add->Place(Align::Right, {64, 64}, {-40, 0});
    add->SetIcon("icon_shop");

    auto* logo = hud->Add<Picture>("Logo", "logo");
    logo->Place(Align::Top, {600, 264}, {0, 190});
    logo->SetPreserveAspect(true);

    auto* blitz = hud->Add<Button>("Blitz", ButtonStyle::Primary, "BLITZ");
    blitz->Place(Align::Center, {theme::size::WideButtonWidth, 124}, {0, -60});
    blitz->Label().SetStyle(TextStyle::Heading);
    blitz->Label().SetOutline(true, pal::LeafDeep);
    auto* endless = hud->Add<Button>("Endless", ButtonStyle::Secondary, "ENDLESS");
    endless->Place(Align::Center, {theme::size::WideButtonWidth, 124}, {0, -210});
    endless->Label().SetStyle(TextStyle::Heading);
    endless->Label().SetOutline(true, pal::SkyDeep);
    auto* locked = hud->Add<Button>("Disabled", ButtonStyle::Danger, "NO LIVES");
    // The centres of the two buttons above are 150 apart at a height of 124, leaving a gap of 26.
    // This one is 120 further on and 112 high, which leaves just 2 units; a taller button here
    // would overlap.
    locked->Place(Align::Center, {theme::size::ButtonWidth, 112}, {0, -330});
    locked->SetInteractable(false);

    // The two arrays are paired by index and the loop runs to 4, so a new entry needs both arrays
    // and the bound changed.
    const char* icons[] = {"icon_ranking", "icon_settings", "icon_shop", "icon_more"};
    const char* names[] = {"Ranking", "Settings", "Shop", "More"};
    for (int i = 0; i < 4; ++i) {
        auto* b = hud->Add<Button>(names[i], ButtonStyle::Round);
        // The centres come out at -225, -75, 75 and 225, symmetric about the middle. At a width of
        // 112 the gaps are 38.
        b->Place(Align::Bottom, {112, 112}, {-225.0f + 150.0f * static_cast<float>(i), 48});
        b->SetIcon(icons[i]);
    }
    auto* loading = hud->Add<Slider>("Loading");
    loading->Place(Align::Bottom, {440, 40}, {0, 180});
    loading->SetValueWithoutNotify(0.65f);
    loading->Fill().SetColor(pal::Mint);
}

// Three layers make the picture: background at -100, a mock HUD at 0 and the popup at 100.
void UiGallery::BuildPopupOverGame() {
    Backdrop("background_03");
    // A game's HUD behind the popup.
    Widget* hud = _root->AddLayer("Hud", 0);
    auto* pause = hud->Add<Button>("Pause", ButtonStyle::Round);
    pause->Place(Align::TopLeft, {100, 100}, {24, 24});
    pause->SetIcon("icon_pause");
    auto* score = hud->Add<Picture>("Score", theme::art::PanelDark);
    score->Place(Align::Top, {360, 104}, {0, 24});
    Label(score, "Mode", "BLITZ", TextStyle::Caption, Align::Top, {300, 30}, {0, 8})->SetColor(pal::Lilac);
    Label(score, "Value", "87,650", TextStyle::Heading, Align::Bottom, {320, 62}, {0, 10});
    auto* timer = hud->Add<Slider>("Timer");
    timer->Place(Align::Top, {520, 44}, {40, 150});
    timer->SetValueWithoutNotify(0.7f);
    timer->Fill().SetColor(theme::rules::TimerNormal);
    Label(hud, "Time", "0:42", TextStyle::Heading, Align::TopLeft, {110, 56}, {20, 144});

    Widget* layer = _root->AddLayer("Popups", 100, Fit::SafeArea);
    auto* dim = layer->Add<Picture>("Dim", theme::art::Dim);
    // The layer keeps to the safe area, but the shade is fitted to the window, so the strips
    // outside the safe area are darkened too.
    dim->SetFit(Fit::Window);
    dim->Stretch();
    dim->SetColor(pal::Shade);
    Widget* popup = layer->Add<Widget>("Ranking");
    popup->modal = true;
    popup->Place(Align::Center, {theme::size::PopupWidth, 980}, {0, -50});
    popup->Add<Picture>("Frame", theme::art::PopupFrame)->Stretch();
    auto* ribbon = popup->Add<Picture>("Ribbon", theme::art::PopupRibbon);
    ribbon->Place(Align::Top, {470, 132}, {0, -60});
    Label(ribbon, "Title", "RANKING", TextStyle::Title, Align::Top, {330, 76}, {0, 14});
    auto* close = popup->Add<Button>("Close", ButtonStyle::Close);
    close->Place(Align::TopRight, {96, 96}, {-26, -26});

    const char* tabNames[] = {"BLITZ", "ENDLESS"};
    for (int i = 0; i < 2; ++i) {
        auto* tab = popup->Add<Toggle>(i == 0 ? "BlitzTab" : "EndlessTab", ToggleStyle::Tab, tabNames[i]);
        // Tabs 262 wide with centres at -136 and 136 leave a gap of 10 between them.
        tab->Place(Align::Top, {262, 84}, {i == 0 ? -136.0f : 136.0f, 98});
        // Both tabs share the gallery's own group member, so that object has to exist for as long
        // as the toggles use it.
        tab->SetGroup(&_tabs);
        if (i == 0) tab->SetIsOnWithoutNotify(true);
    }

    auto* well = popup->Add<Picture>("Well", theme::art::PanelInset);
    well->Place(Align::Top, {576, 470}, {0, 196});
    auto* list = popup->Add<ScrollView>("List");
    // The list sits 10 units inside the well on each side: 556 against 576 wide, and from 206 to
    // 656 within 196 to 666.
    list->Place(Align::Top, {556, 450}, {0, 206});
    const char* players[] = {"MINA", "OREN", "TALIA", "YOU", "KAI", "NOA", "ELI", "RUBY", "SAM", "LEV"};
    for (int i = 0; i < 10; ++i) {
        const bool mine = i == 3;
        // Rows go into the list's content, not the list itself, so that they scroll. Index 3 is
        // the player's row and, as ranks are i + 1, shows rank 4, the same as the separate entry
        // under the list.
        auto* row = list->Content().Add<Picture>(fmt::format("Row{}", i),
                                                 mine ? theme::art::RowMine : theme::art::Row);
        row->SetSize({0, theme::size::RowHeight});
        const Color ink = mine ? theme::rules::RankMine : theme::rules::RankOther;
        Text* rank =
            Label(row, "Rank", fmt::format("{}.", i + 1), TextStyle::Heading, Align::Left, {92, 64}, {14, 0});
        rank->SetOutline(false);
        rank->SetShadow(0);
        rank->SetColor(ink);
        Label(row, "Name", players[i], TextStyle::Body, Align::Left, {220, 50}, {110, 0}, TextAlign::Left)
            ->SetColor(ink);
        // The text starts empty and SetNumber fills it. Scores fall with the rank: row 0 gets 10 *
        // 123457 = 1234570 and row 9 gets 123457.
        Label(row, "Score", {}, TextStyle::Body, Align::Right, {190, 50}, {22, 0}, TextAlign::Right)
            ->SetNumber((10 - i) * 123457);
    }
    // Called after the loop, once all ten rows are in the content.
    list->StackRows(8, 10);

    // The player's own entry with the change of rank.
    auto* me = popup->Add<Picture>("Mine", theme::art::RowMine);
    me->Place(Align::Top, {576, 96}, {0, 680});
    Label(me, "Rank", "4.", TextStyle::Heading, Align::Left, {92, 64}, {14, 0});
    Label(me, "Name", "YOU", TextStyle::Body, Align::Left, {160, 50}, {110, 0}, TextAlign::Left)
        ->SetColor(theme::rules::RankMine);
    auto* arrow = me->Add<Picture>("Arrow", "arrow_green");
    arrow->Place(Align::Left, {56, 56}, {260, 0});
    Label(me, "Change", "-3", TextStyle::Label, Align::Left, {70, 50}, {318, 0}, TextAlign::Left);
    Label(me, "Score", "987,650", TextStyle::Body, Align::Right, {170, 50}, {22, 0}, TextAlign::Right);

    // Settings-like switches.
    auto* music = popup->Add<Toggle>("Music", ToggleStyle::Switch);
    music->Place(Align::Top, {148, 72}, {-190, 800});
    music->SetIsOnWithoutNotify(true);
    auto* sound = popup->Add<Toggle>("Sound", ToggleStyle::Swap);
    // The tops differ because the heights do: 800 + 36 = 836 for the switch and 790 + 48 = 838
    // here, so the centres are almost level.
    sound->Place(Align::Top, {96, 96}, {0, 790});
    sound->SetIcons("icon_sound_on", "icon_sound_off");
    sound->SetIsOnWithoutNotify(true);
    auto* vibration = popup->Add<Toggle>("Vibration", ToggleStyle::Swap);
    vibration->Place(Align::Top, {96, 96}, {150, 790});
    vibration->SetIcons("icon_vibration_on", "icon_vibration_off");

    auto* home = popup->Add<Button>("Home", ButtonStyle::Danger, "HOME");
    // Two buttons 260 wide, centred at -140 and 140, leave 20 units between them.
    home->Place(Align::Bottom, {260, 112}, {-140, -52});
    auto* retry = popup->Add<Button>("Retry", ButtonStyle::Primary, "RETRY");
    retry->Place(Align::Bottom, {260, 112}, {140, -52});

    auto* badge = popup->Add<Picture>("NewRecord", "new_record");
    badge->Place(Align::TopLeft, {210, 140}, {-56, -40});
    badge->SetPreserveAspect(true);
}

void UiGallery::BuildAnnouncements() {
    Backdrop("background_01");
    Widget* layer = _root->AddLayer("Announcements", 0);
    // Each string serves as both the widget's name and its picture's name, so renaming an entry
    // changes the art it asks for.
    const char* names[] = {"ready_blitz",   "ready_endless",    "go",           "no_match", "praise_good",
                           "praise_nice",   "praise_excellent", "end_gameover", "end_good", "end_nice",
                           "end_excellent", "new_record"};
    // Twelve pictures in two columns need six rows of 1280 / 6, about 213 units each.
    const float cellH = 1280.0f / 6.0f;
    for (int i = 0; i < 12; ++i) {
        auto* img = layer->Add<Picture>(names[i], names[i]);
        const float x = i % 2 == 0 ? -180.0f : 180.0f;
        // The integer division i / 2 gives both pictures of a pair the same row. Row 0 is centred
        // at about 533 and row 5 at about -533, so the grid is balanced around the canvas centre.
        const float y = 640.0f - cellH * (static_cast<float>(i / 2) + 0.5f);
        img->SetAnchor({0.5f, 0.5f});
        img->SetSize({340, cellH - 16});
        img->SetAnchoredPosition({x, y});
        img->SetPreserveAspect(true);
    }
}

void UiGallery::BuildArtSheet() {
    Widget* back = _root->AddLayer("Back", -100, Fit::Window);
    auto* plain = back->Add<Picture>("Plain", theme::art::Dim);
    plain->Stretch();
    plain->SetColor(theme::Hex(0x6A5BA8));
    Widget* sheet = _root->AddLayer("Sheet", 0);
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty range instead
    // of an exception, and the sheet simply has no pictures.
    for (const auto& e : std::filesystem::directory_iterator(AssetPath("art/UI"), ec))
        if (e.path().extension() == ".svg") names.push_back(e.path().stem().string());
    // Directory order is unspecified; sorting keeps the sheet's layout the same from run to run
    // for the same files.
    std::sort(names.begin(), names.end());
    constexpr int kColumns = 6;
    const float cell = 720.0f / kColumns;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A cell is 720 / 6 = 120 wide. Index 7 is column 1 of row 1: x = 1.5 * 120 - 360 = -180
        // and y = 640 - 1.5 * 120 * 1.02 = 456.4.
        const float x = (static_cast<float>(i % kColumns) + 0.5f) * cell - 360.0f;
        const float y = 640.0f - (static_cast<float>(i / kColumns) + 0.5f) * cell * 1.02f;
        auto* img = sheet->Add<Picture>(names[i], names[i]);
        img->SetAnchor({0.5f, 0.5f});
        img->SetSize({cell - 14, cell - 34});
        img->SetAnchoredPosition({x, y + 10});
        img->SetPreserveAspect(true);
        auto* caption = sheet->Add<Text>(names[i] + "_name", names[i], TextStyle::Micro);
        caption->SetAnchor({0.5f, 0.5f});
        caption->SetSize({cell - 4, 22});
        // The picture is 86 high around y + 10, so its edge is at y - 33. The caption is 22 high
        // around y - 48 and begins at y - 37, leaving 4 units between them.
        caption->SetAnchoredPosition({x, y - cell * 0.5f + 12});
        caption->SetShrinkToFit(true);
        caption->SetColor(pal::White);
    }
}

namespace {

// The game's own popups over a running game, as a player meets them: the shop,
// the store's purchase sheet over it, the settings and the more-games catalogue
// (once the shipped catalogue has loaded).
bool IsGamePopupPage(std::string_view page) {
    // These names must not reach PageFromName, which does not know them; RunGallery asks here
    // first. A new name also belongs in the list of pages RunGallery logs.
    return page == "shop" || page == "purchase" || page == "settings" || page == "moregames";
}

// Returns 0 on success and 1 when the game, the popup or the PNG fails. With a window, RunWindow's
// result is returned, and the waiting, the purchase step and the screenshot below are not reached.
int RunGamePopupPage(const Options& o) {
    Options run = o;
    // The purchase sheet is reached through the shop, so that page asks for the shop popup first.
    run.popup = o.gallery == "purchase" ? "shop" : o.gallery;
    if (!o.headless) return RunWindow(run);
    HeadlessGame::Settings s;
    s.bot = false;
    s.drawing = true;
    s.width = o.width;
    s.height = o.height;
    s.popup = run.popup;
    // The settings are moved into the game; s must not be read after this line.
    HeadlessGame game(std::move(s));
    if (!game.Ok()) return 1;
    // Up to a few seconds of wall time for the services to answer; then the page's frames.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The world scope is held just for the check and ends with the call, so the steps between
    // checks run outside it.
    const auto open = [&] {
        gt::WorldScope scope(game.World());
        const PopupContainer& p = game.Game()->Popups();
        return p.ShopPopup().IsEnter || p.SettingPopup().IsEnter || p.MoreGamePopup().IsEnter;
    };
    // The limit is wall time, not frames. The pause of 2 ms leaves time for the answers to arrive
    // and caps the wait at roughly 2500 steps.
    while (!open() && std::chrono::steady_clock::now() < until) {
        game.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Checks the popup again instead of the clock, so one that opened on the very last step still
    // counts.
    if (!open()) {
        Log("The {} popup did not open", run.popup);
        return 1;
    }
    if (o.gallery == "purchase") {
        gt::WorldScope scope(game.World());
        // GetProductBuyBtn returns a callable and the final pair of parentheses runs it. The scope
        // closes before the frames below are stepped.
        game.Game()->Popups().ShopPopup().GetProductBuyBtn(eProductID::Coin275)(); // what its button runs
    }
    const std::uint64_t frames = o.frames ? *o.frames : 30;
    // Runs 30 frames by default; a request for 0 still gives one, so a frame is stepped before a
    // screenshot is taken.
    for (std::uint64_t f = 0; f < std::max<std::uint64_t>(frames, 1); ++f)
        game.Step(true);
    if (!o.screenshot.empty() && !game.SavePng(o.screenshot)) return 1;
    return 0;
}

} // namespace

// Exit codes: 0 when the page was shown, 1 when a backend cannot start or the PNG cannot be saved,
// 2 for an unknown page name.
int RunGallery(const Options& o) {
    if (IsGamePopupPage(o.gallery)) return RunGamePopupPage(o);
    UiGallery::Page page{};
    if (!UiGallery::PageFromName(o.gallery, &page)) {
        Log("No gallery page '{}' (lobby, popup, announce, art, shop, purchase, settings, moregames)",
            o.gallery);
        return 2;
    }
    // Declared before the backend and the gallery, so it is destroyed after both of them.
    Node canvas("Canvas");
    canvas.space = Space::Canvas;
    if (o.headless) {
        HeadlessBackend::Options ho;
        // Height is used only together with a positive width; otherwise both keep the backend's
        // defaults.
        if (o.width > 0) {
            ho.width = o.width;
            ho.height = o.height;
        }
        HeadlessBackend backend(ho);
        if (!backend.Ok()) return 1;
        {
            // The inner block destroys the gallery, and its widgets with it, while the backend
            // still exists. The early return on a failed PNG keeps the same order.
            UiGallery gallery(&canvas, page);
            backend.SetScene(nullptr, &canvas);
            const std::uint64_t frames = o.frames ? *o.frames : 30;
            for (std::uint64_t f = 0; f < std::max<std::uint64_t>(frames, 1); ++f)
                backend.Step();
            if (!o.screenshot.empty() && !backend.SavePng(o.screenshot)) return 1;
        }
        return 0;
    }
    SdlBackend::Options so;
    if (o.width > 0) {
        so.width = o.width;
        so.height = o.height;
    }
    // The vsync and quit-after options apply to the window alone; this branch in turn does not
    // read the frame count or the screenshot path.
    so.vsync = o.vsync;
    so.quitAfterSeconds = o.quitAfter;
    SdlBackend backend(so);
    if (!backend.Ok()) return 1;
    {
        UiGallery gallery(&canvas, page);
        backend.SetScene(nullptr, &canvas);
        // The gallery stays in scope until Run returns, so its widgets exist for the whole loop.
        backend.Run({}, {});
    }
    return 0;
}
