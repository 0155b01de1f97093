// The lobby's layout, its buttons, and the life clock's texts.
#include "lobby/Lobby.hpp"

#include "lobby/LifeClock.hpp"
#include "platform/Log.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Picture.hpp"
#include "platform/ui/Root.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Theme.hpp"
#include "player/Data.hpp"
#include "popups/PopupContainer.hpp"
#include "popups/PopupText.hpp"
#include "popups/UIManager.hpp"
#include "services/MoreGameManager.hpp"

using namespace gt::ui;
namespace pal = theme::palette;
using theme::TextStyle;

namespace {

// Builds the lobby's widgets once, hidden, and keeps them in step with the player record. The
// constructor lays everything out, Init connects the buttons and the coin listener, and
// SetLobbyShown switches the screen on and off. Coins are pushed in through the record's event,
// while lives are read again in every Update after the life clock has run. Button presses go out
// through UIManager, and a flying life comes back through the flight's onArrive.
constexpr const char* BackdropArt = "background_01";

Text* AddLabel(Widget& parent, std::string name, TextStyle style, Align at, gt::Vector2 size,
               gt::Vector2 margin, std::string_view text = {}) {
    Text* t = parent.Add<Text>(std::move(name), text, style);
    t->Place(at, size, margin);
    t->SetShrinkToFit(true);
    return t;
}

// The art keeps its proportions, so `size` is the box it fits in rather than its exact shape.
Picture* AddIcon(Widget& parent, std::string name, std::string_view art, Align at, gt::Vector2 size,
                 gt::Vector2 margin) {
    auto* p = parent.Add<Picture>(std::move(name), art);
    p->Place(at, size, margin);
    p->SetPreserveAspect(true);
    return p;
}

// Looked up at each use instead of being stored; it may be null, so callers test it before use.
UIManager* Manager() {
    return UIManager::Inst;
}

} // namespace

Lobby::Lobby(Root& ui, Data& data) : gt::Behaviour(gt::TimeDomain::Interface), _ui(ui), _data(data) {
    Build();
}

// The coin listener captures this object, so it has to leave the record first; it exists only
// after Init. The manager's pointer is cleared only if it still names this lobby, so another lobby
// set since then stays in place.
Lobby::~Lobby() {
    if (_inited) _data.RemoveEvent("SetCoinCountText", this);
    if (UIManager* ui = Manager(); ui && ui->GetLobby() == this) ui->SetLobby(nullptr);
}

// ---- layout ----

void Lobby::Build() {
    Widget* back = _ui.AddLayer("LobbyBack", BackdropOrder, Fit::Window);
    _backdrop = back;
    auto* sea = back->Add<Picture>("Backdrop", BackdropArt);
    sea->Stretch();

    Widget* layer = _ui.AddLayer("Lobby", LayerOrder);
    _lobbyPanel = layer->Add<Widget>("Panel");
    _lobbyPanel->Stretch();
    auto* logo = AddIcon(*_lobbyPanel, "Logo", "logo", Align::Top, {600, 264}, {0, 176});
    (void)logo;
    BuildModes(*_lobbyPanel);
    BuildBar(*_lobbyPanel);
    // The counters hang on the layer and not on the panel, so hiding the panel leaves them
    // showing; SetLobbyShown switches them one by one.
    BuildCounters(*layer);
    // Needs the heart made by BuildCounters, because the flight keeps a reference to it as its
    // target.
    _flight = std::make_unique<LifeFlight>(_ui, FlightOrder, *_rewardTr_Life);
    _flight->onArrive = [this] {
        _lifePlus->SetActive(true);
        _lifePlus->SetScale(0.6f);
        _ui.Anim().Scale(*_lifePlus, 1.0f, 0.25f, gt::Ease::OutBack);
    };
    BuildLoading();
    // Has to follow all the build steps, since it uses the backdrop, the panel, both counters and
    // the bar's buttons through their pointers.
    SetLobbyShown(false); // until the main scene enters it
}

void Lobby::BuildCounters(Widget& layer) {
    // Lives: a dark plate with the heart, the count and the "+" that offers a life,
    // and the countdown to the next life under it.
    _livesRoot = layer.Add<Picture>("Lives", theme::art::PanelDark);
    _livesRoot->Place(Align::TopLeft, {270, 84}, {40, 28});
    _rewardTr_Life = AddIcon(*_livesRoot, "Heart", "icon_heart", Align::Left, {96, 96}, {-30, 0});
    // The "5" is only a first text: _shownLives starts at -1000, so the first Update writes the
    // real count.
    _lifeCntTxt = AddLabel(*_livesRoot, "Count", TextStyle::Heading, Align::Center, {110, 70}, {-8, 0}, "5");
    _lifeAddBtn = _livesRoot->Add<Button>("Add", ButtonStyle::Primary);
    _lifeAddBtn->Place(Align::Right, {68, 68}, {10, 0});
    _lifeAddBtn->SetIcon("icon_plus");
    _lifeAddBtn->Icon().Place(Align::Center, {40, 40}, {0, 3});
    auto* timer = _livesRoot->Add<Picture>("Timer", theme::art::PanelDark);
    timer->Place(Align::Bottom, {170, 46}, {-20, -40});
    _lifeTimeTxt = AddLabel(*timer, "Text", TextStyle::Caption, Align::Center, {150, 40}, {0, 0}, "MAX");
    _lifeTimeTxt->SetColor(pal::White);
    _lifeTimeTxt->SetBold(true);
    _lifePlus = AddLabel(*_livesRoot, "Plus", TextStyle::Heading, Align::Left, {90, 60}, {-26, -64}, "+1");
    _lifePlus->SetColor(pal::Gold);
    // Hidden until a flight arrives; onArrive then turns it on and lets it grow from 0.6 to full
    // size.
    _lifePlus->SetActive(false);
    _lifePlusOff = std::make_unique<AutoDisable>(*_lifePlus);

    // Coins: the coin, the count and the "+" that opens the shop.
    _coinRoot = layer.Add<Picture>("Coins", theme::art::PanelDark);
    _coinRoot->Place(Align::TopRight, {300, 84}, {40, 28});
    AddIcon(*_coinRoot, "Coin", "icon_coin", Align::Left, {92, 92}, {-30, 0});
    _coinCntTxt = AddLabel(*_coinRoot, "Count", TextStyle::Heading, Align::Center, {150, 64}, {-8, 0}, "0");
    _coinAddBtn = _coinRoot->Add<Button>("Add", ButtonStyle::Primary);
    _coinAddBtn->Place(Align::Right, {68, 68}, {10, 0});
    _coinAddBtn->SetIcon("icon_plus");
    _coinAddBtn->Icon().Place(Align::Center, {40, 40}, {0, 3});
}

void Lobby::BuildModes(Widget& panel) {
    const gt::Vector2 size{theme::size::WideButtonWidth + 40, 136};
    _timeModeBtn = panel.Add<Button>("Blitz", ButtonStyle::Primary, "BLITZ");
    _timeModeBtn->Place(Align::Center, size, {0, -10});
    _timeModeBtn->Label().SetStyle(TextStyle::Hero);
    _timeModeBtn->Label().SetOutline(true, pal::LeafDeep);
    _timeModeBtn->Label().Place(Align::Center, {300, 90}, {30, 8});
    AddIcon(_timeModeBtn->Face(), "Mode", "icon_bolt", Align::Left, {84, 84}, {36, -4});
    // Gives both notes one look. The buttons stand 212 apart (-10 and -222) and so do the notes
    // (-106 and -318), so moving a button means moving its note by the same amount.
    const auto note = [&panel](std::string name, std::string_view text, float y) {
        Text* t =
            AddLabel(panel, std::move(name), TextStyle::Caption, Align::Center, {500, 36}, {0, y}, text);
        t->SetColor(pal::White);
        t->SetBold(true);
        t->SetOutline(true, pal::Ink);
    };
    note("BlitzNote", "60 SECONDS. CHAIN FAST!", -106);

    _infinityModeBtn = panel.Add<Button>("Endless", ButtonStyle::Secondary, "ENDLESS");
    _infinityModeBtn->Place(Align::Center, size, {0, -222});
    _infinityModeBtn->Label().SetStyle(TextStyle::Hero);
    _infinityModeBtn->Label().SetOutline(true, pal::SkyDeep);
    _infinityModeBtn->Label().Place(Align::Center, {300, 90}, {30, 8});
    AddIcon(_infinityModeBtn->Face(), "Mode", "icon_infinity", Align::Left, {84, 84}, {36, -4});
    note("EndlessNote", "NO CLOCK. PLAY TILL NO MOVE IS LEFT", -318);
}

// Each row holds the address of a member pointer, which the loop fills with the button it makes.
// All four must be set before ArrangeBar, which reads every one of them.
void Lobby::BuildBar(Widget& panel) {
    struct Spec {
        const char* name;
        const char* icon;
        const char* label;
        Button** button;
    };
    const Spec specs[] = {{"Ranking", "icon_ranking", "RANKING", &_rankingBtn},
                          {"Settings", "icon_settings", "SETTINGS", &_settingBtn},
                          {"Shop", "icon_shop", "SHOP", &_coinShopBtn},
                          {"More", "icon_more", "MORE", &_moreGamesBtn}};
    // The count is written out, so a row added to the table needs it raised, and the new button a
    // place in ArrangeBar's list.
    for (int i = 0; i < 4; ++i) {
        auto* b = panel.Add<Button>(specs[i].name, ButtonStyle::Round);
        b->SetIcon(specs[i].icon);
        auto* label =
            AddLabel(*b, "Caption", TextStyle::Micro, Align::Bottom, {150, 30}, {0, -38}, specs[i].label);
        label->SetColor(pal::White);
        label->SetBold(true);
        label->SetOutline(true, pal::Ink);
        *specs[i].button = b;
    }
    // The catalogue decides whether the more-games button shows.
    _moreGamesBtn->SetActive(false);
    ArrangeBar();
}

void Lobby::ArrangeBar() {
    // The round buttons that show stand centred, 152 apart (three without the catalogue).
    Button* const bar[] = {_rankingBtn, _settingBtn, _coinShopBtn, _moreGamesBtn};
    int shown = 0;
    for (Button* b : bar)
        shown += b->ActiveSelf() ? 1 : 0;
    // The first centre lies half the row's width left of the middle: three buttons stand at -152,
    // 0 and 152, four at -228, -76, 76 and 228.
    float x = -76.0f * static_cast<float>(shown - 1);
    for (Button* b : bar) {
        if (!b->ActiveSelf()) continue;
        b->Place(Align::Bottom, {theme::size::RoundButton, theme::size::RoundButton}, {x, 86});
        x += 152.0f;
    }
}

void Lobby::BuildLoading() {
    Widget* layer = _ui.AddLayer("Loading", LoadingOrder, Fit::Window);
    _loadingPanel = layer->Add<Widget>("Panel");
    _loadingPanel->Stretch();
    _loadingPanel->modal = true; // a purchase under way takes every press
    auto* shade = _loadingPanel->Add<Picture>("Shade", "popup_shade");
    shade->Stretch();
    auto* spinner = _loadingPanel->Add<Picture>("Spinner", "loading_spinner");
    spinner->SetAnchor({0.5f, 0.5f});
    spinner->SetSize({150, 150});
    _spinner = std::make_unique<LoadingPanel>(*spinner);
    _loadingPanel->SetActive(false);
}

// ---- start ----

void Lobby::Init(MoreGameManager* catalogue, bool loginSuccess) {
    // Runs on every call, so a repeated Init refreshes the coin text; everything past the _inited
    // test happens once, which keeps listeners from being added twice.
    SetCoinCountText(_data.CoinCnt());
    if (!_inited)
        _data.AddEvent(
            "SetCoinCountText", [this](std::int32_t v) { SetCoinCountText(v); }, this);
    if (_inited) return;
    _inited = true;

    _moreGamesBtn->AddListener([] {
        if (UIManager* ui = Manager()) ui->OpenMoreGames();
    });
    _lifeAddBtn->AddListener([] {
        if (UIManager* ui = Manager(); ui && ui->Popup()) ui->Popup()->ClickAddLifeBtn();
    });
    _infinityModeBtn->AddListener([] {
        if (UIManager* ui = Manager()) ui->ClickGameModeBtn(eGameMode::Endless);
    });
    _timeModeBtn->AddListener([] {
        if (UIManager* ui = Manager()) ui->ClickGameModeBtn(eGameMode::Blitz);
    });
    _rankingBtn->AddListener([] {
        if (UIManager* ui = Manager()) ui->OpenRankingPopup();
    });
    _settingBtn->AddListener([] {
        // The panel type is read at the press, so the settings open for the panel current at that
        // moment.
        if (UIManager* ui = Manager()) ui->OpenSettings(ui->_panelType);
    });
    const auto shop = [] {
        if (UIManager* ui = Manager()) ui->OpenShop();
    };
    _coinShopBtn->AddListener(shop);
    _coinAddBtn->AddListener(shop);

    if (catalogue)
        catalogue->Init([this](bool isComplete) {
            // The result is remembered because it may come while the lobby is hidden;
            // SetLobbyShown then shows the button on the next visit. The bar is laid out again
            // after the button's state is set, as its positions depend on which buttons show.
            _catalogueReady = isComplete;
            _moreGamesBtn->SetActive(isComplete && _shown);
            ArrangeBar();
        });
    SetActiveRankingBtn(loginSuccess);
}

void Lobby::SetCoinCountText(std::int32_t value) {
    popup::SetThousands(*_coinCntTxt, value);
}

// ---- every frame ----

void Lobby::Update() {
    // The clock runs before the count is read, so lives granted in this step show in the same
    // frame.
    const lives::Tick tick = lives::LobbyTimer(_data, _data.Now());
    ShowLifeTexts(_data.LifeCnt(), tick.full, tick.remaining);
}

// Writes a text only when its value differs from the one last shown, since this runs every frame.
void Lobby::ShowLifeTexts(std::int32_t lives, bool full, UtcTicks remaining) {
    if (lives != _shownLives) {
        _shownLives = lives;
        popup::SetCount(*_lifeCntTxt, lives);
    }
    if (full) {
        if (!_shownFull) {
            _shownFull = true;
            // No countdown gives -1, so the first one after "MAX" is always written, even if it
            // stands at the same second as the last one shown.
            _shownSeconds = -1;
            _lifeTimeTxt->SetText("MAX");
        }
        if (_lifeAddBtn->ActiveSelf()) _lifeAddBtn->SetActive(false);
        return;
    }
    _shownFull = false;
    // Whole seconds, with the fraction cut: 299.9 s counts as 299, so the text changes once a
    // second and not every frame.
    const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
    if (seconds != _shownSeconds) {
        _shownSeconds = seconds;
        char buf[16];
        _lifeTimeTxt->SetText(lives::FormatCountdown(buf, remaining));
    }
    // Update also runs during games, so the button comes back here only while the lobby shows;
    // otherwise SetLobbyShown restores it.
    if (_shown && !_lifeAddBtn->ActiveSelf()) _lifeAddBtn->SetActive(true);
}

// ---- what UIManager asks ----

void Lobby::SetLobbyShown(bool shown) {
    _shown = shown;
    _backdrop->SetActive(shown);
    _lobbyPanel->SetActive(shown);
    _livesRoot->SetActive(shown);
    _coinRoot->SetActive(shown);
    _lifeAddBtn->SetActive(shown && !_shownFull);
    _moreGamesBtn->SetActive(shown && _catalogueReady);
    if (shown) ArrangeBar();
}

void Lobby::MoveGetRewardItem(const Widget& from) {
    _flight->MoveGetRewardItem(from);
}

void Lobby::SetLoadingPanelActive(bool isActive) {
    _loadingPanel->SetActive(isActive);
}

// The button stays in its place in the bar and only stops taking presses, so no new arrangement is
// needed.
void Lobby::SetActiveRankingBtn(bool isActive) {
    _rankingBtn->SetInteractable(isActive);
}
