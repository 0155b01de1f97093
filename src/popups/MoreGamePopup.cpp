// The more-games popup's layout, its category tabs and its rows of apps.
#include "popups/MoreGamePopup.hpp"

#include "platform/Graphics.hpp"
#include "platform/Image.hpp"
#include "platform/ui/ScrollView.hpp"
#include "platform/ui/Toggle.hpp"

using namespace gt::ui;
namespace pal = gt::ui::theme::palette;
using Cat = MoreGameManager::eAppCategory;

namespace {

// Shows a catalogue as reusable rows filtered by category tabs. Init fills one row per app and
// keeps its downloaded image; the textures are made only by ShowIcons, on opening or when a refill
// arrives while open. ShowCategory decides which rows are visible, so it runs after every change
// to the rows or the tab. Release empties the rows but keeps them for the next Init.
constexpr float kPanelHeight = 1060;
constexpr float kRowHeight = 132;
constexpr float kRowGap = 12;

// ALL is a filter more than a kind of app, so an app carrying it is labelled "Game", as is any
// value not listed.
std::string_view CategoryName(Cat c) {
    switch (c) {
    case Cat::Casual:
        return "Casual";
    case Cat::Action:
        return "Action";
    case Cat::ALL:
        break;
    }
    return "Game";
}

} // namespace

// ---- one row ----

MoreGameItem::MoreGameItem(Widget& content, int index) {
    _root = content.Add<Picture>("App" + std::to_string(index), theme::art::Row);
    _root->SetSize({560, kRowHeight});
    _mainImg = popup::AddIcon(*_root, "Icon", Align::Left, {108, 108}, {14, 0});
    _nameTxt = popup::AddText(*_root, "Name", theme::TextStyle::Body, Align::Left, {260, 48}, {136, 16});
    _nameTxt->SetAlign(gt::TextAlign::Left);
    _categoryTxt =
        popup::AddText(*_root, "Category", theme::TextStyle::Caption, Align::Left, {260, 34}, {136, -30});
    _categoryTxt->SetAlign(gt::TextAlign::Left);
    _categoryTxt->SetColor(pal::SkyDeep);
    _mainBtn =
        popup::AddButton(*_root, "Get", ButtonStyle::Secondary, "GET", Align::Right, {148, 88}, {16, -2});
    _root->SetActive(false);
}

MoreGameItem::~MoreGameItem() {
    // A negative handle means no texture; 0 is a valid one and is freed too.
    if (_sprite.texture >= 0) gt::FreeTexture(_sprite.texture);
}

void MoreGameItem::Init(const MoreGameManager::AppConfigData& app, std::function<void()> _onComplete) {
    _category = app.Category;
    _nameTxt->SetText(app.Name);
    _categoryTxt->SetText(CategoryName(app.Category));
    // The old texture is freed before the sprite is reset, because the reset drops the only handle
    // to it.
    if (_sprite.texture >= 0) gt::FreeTexture(_sprite.texture);
    _sprite = gt::Sprite{};
    _hasImage = app.Sprite != nullptr;
    // Shares ownership of the image, so it stays available until ShowIcon, whatever becomes of the
    // catalogue entry.
    _icon = app.Sprite;
    if (app.Sprite) {
        _sprite.name = app.IconName;
        _sprite.pixelWidth = app.Sprite->width;
        _sprite.pixelHeight = app.Sprite->height;
        // The picture is given the sprite's address before a texture exists; ShowIcon later fills
        // in the handle on that same object. Rows cannot be copied and are held by pointer, so the
        // address stays put.
        _mainImg->SetTexture(&_sprite);
    } else {
        _mainImg->SetArt("app_missing");
    }
    // A reused row still has its previous app's listener, and one press would run both.
    _mainBtn->RemoveAllListeners();
    _mainBtn->AddListener([done = std::move(_onComplete)] {
        if (done) done();
    });
    _filled = true;
    _root->SetActive(true);
}

void MoreGameItem::ShowIcon() {
    // Null for an app without an image and after the first call, so opening the popup repeatedly
    // loads nothing twice.
    if (!_icon) return;
    _sprite.texture = gt::LoadImageTexture(*_icon);
    _icon.reset();
}

void MoreGameItem::Release() {
    _mainBtn->RemoveAllListeners();
    // The picture is turned away from the sprite before its texture is freed.
    _mainImg->SetArt({});
    _icon.reset();
    if (_sprite.texture >= 0) gt::FreeTexture(_sprite.texture);
    _sprite = gt::Sprite{};
    _hasImage = false;
    _filled = false;
    _root->SetActive(false);
}

// ---- the popup ----

MoreGamePopup::MoreGamePopup(Widget& layer, PopupServices services)
    : APopup(nullptr), _services(std::move(services)), _tabGroup(std::make_unique<ToggleGroup>()) {
    _frame = popup::BuildFrame(layer, "MoreGamePopup", {theme::size::PopupWidth, kPanelHeight}, "MORE GAMES",
                               popup::CloseButton::Yes);
    SetDisplay(_frame.display, _frame.panel);
    Widget& panel = *_frame.panel;

    // ALL must stay first: the constructor and Enter both select it as _tabs[0].
    const struct {
        const char* name;
        const char* label;
        Cat category;
    } tabs[] = {
        {"All", "ALL", Cat::ALL}, {"Casual", "CASUAL", Cat::Casual}, {"Action", "ACTION", Cat::Action}};
    for (int i = 0; i < 3; ++i) {
        auto* tab = panel.Add<Toggle>(tabs[i].name, ToggleStyle::Tab, tabs[i].label);
        tab->Place(Align::Top, {184, theme::size::TabHeight},
                   {-190.0f + 190.0f * static_cast<float>(i), 108});
        tab->SetGroup(_tabGroup.get());
        // Copied for the listener, which outlives the local tabs array.
        const Cat category = tabs[i].category;
        tab->AddListener([this, category](bool on) {
            if (on) ShowCategory(category);
        });
        _tabs.push_back(tab);
    }
    // Set without notifying because the listener would call ShowCategory, which uses the list and
    // the empty text, both still null here.
    _tabs[0]->SetIsOnWithoutNotify(true);
    _tabs[0]->SetGroup(_tabGroup.get());

    auto* well = panel.Add<Picture>("Well", theme::art::PanelInset);
    well->Place(Align::Top, {592, kPanelHeight - 330}, {0, 206});
    _contentRtm = well->Add<ScrollView>("List");
    _contentRtm->Stretch(8, 10, 8, 10);
    _emptyTxt = popup::AddText(*well, "Empty", theme::TextStyle::Body, Align::Center, {500, 120}, {0, 0},
                               "No games here yet. Come back soon!");
    _emptyTxt->SetWrap(true);
    popup::AddText(panel, "Note", theme::TextStyle::Caption, Align::Bottom, {560, 40}, {0, 56},
                   "More games from the Gemtide studio")
        ->SetColor(pal::SkyDeep);
}

MoreGamePopup::~MoreGamePopup() {
    // The manager holds a plain pointer to this popup, which must not outlast it.
    if (_services.moreGames) _services.moreGames->SetPopup(nullptr);
    // The tabs are the interface's and may outlive the group they are in.
    for (Toggle* tab : _tabs)
        tab->SetGroup(nullptr);
}

void MoreGamePopup::Init(const std::vector<MoreGameManager::AppConfigData>& _dataList) {
    _frame.close->RemoveAllListeners();
    _frame.close->AddListener([this] { Exit(); });
    // Rows are made once for the most apps seen and reused after a Release.
    for (std::size_t i = 0; i < _dataList.size(); ++i) {
        // After a catalogue of five apps, one of three refills rows 0 to 2, and the loop below
        // releases rows 3 and 4.
        if (i >= _itemList.size())
            _itemList.push_back(std::make_unique<MoreGameItem>(_contentRtm->Content(), static_cast<int>(i)));
        const std::string url = _dataList[i].URL;
        _itemList[i]->Init(_dataList[i], [this, url] {
            if (_services.moreGames) _services.moreGames->OpenURL(url);
        });
    }
    for (std::size_t i = _dataList.size(); i < _itemList.size(); ++i)
        _itemList[i]->Release();
    // Filling a row makes it visible whatever its category, so the current tab's filter is applied
    // again.
    ShowCategory(_shown);
    if (IsEnter) ShowIcons(); // filled while open
}

void MoreGamePopup::ShowIcons() {
    for (auto& item : _itemList)
        item->ShowIcon();
}

void MoreGamePopup::Release() {
    _frame.close->RemoveAllListeners();
    for (auto& item : _itemList)
        item->Release();
    // No row is filled now, so this leaves the list empty and shows the empty text.
    ShowCategory(_shown);
}

void MoreGamePopup::Enter() {
    _tabs[0]->SetIsOn(true); // the tab of every app (its listener shows them)
    // Called directly as well, so the list is filtered and scrolled to the top even if the tab was
    // already on and its listener stays silent.
    ShowCategory(Cat::ALL);
    ShowIcons();
    APopup::Enter();
}

void MoreGamePopup::ShowCategory(Cat category) {
    // Remembered so that Init and Release can reapply the same tab.
    _shown = category;
    int shown = 0;
    for (auto& item : _itemList) {
        // A row the manager has not filled (or has released) stays hidden.
        const bool inTab = category == Cat::ALL || item->Category() == category;
        // An app whose own category is ALL matches only the ALL tab.
        const bool show = item->IsFilled() && inTab;
        item->Root().SetActive(show);
        if (show) ++shown;
    }
    // Stacked once every row's visibility is settled.
    _contentRtm->StackRows(kRowGap, 6);
    _contentRtm->ScrollTo(0);
    _emptyTxt->SetActive(shown == 0);
}
