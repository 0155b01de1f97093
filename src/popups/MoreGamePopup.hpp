// Our other games: the catalogue's apps as a scrolling list of rows (icon, name,
// category and a GET button that opens the app's store page), with tabs for the
// categories (every app, the casual ones, the action ones). An app whose icon
// could not be had shows a drawn blank instead; a tab with no app says so.
// The more-games manager fills the popup once, when its catalogue has loaded.
//
// Lifetime: the widgets live in the popups' layer; the icons' textures belong
// to the popup (made when it first shows a catalogue, freed on Release and
// destruction). The
// more-games manager (PopupServices) must outlive the popup, or unset it first.
#pragma once
#include "platform/Scene.hpp"
#include "popups/APopup.hpp"
#include "popups/PopupLook.hpp"
#include "popups/PopupServices.hpp"
#include "services/MoreGameManager.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace gt::ui {
class ScrollView;
class Toggle;
class ToggleGroup;
} // namespace gt::ui

// One app's row.
class MoreGameItem {
public:
    MoreGameItem(gt::ui::Widget& content, int index);
    ~MoreGameItem();
    MoreGameItem(const MoreGameItem&) = delete;
    MoreGameItem& operator=(const MoreGameItem&) = delete;

    // Shows the app (its icon, or the blank when `_spr` is null) and makes the
    // row's button run `_onComplete`.
    void Init(const MoreGameManager::AppConfigData& app, std::function<void()> _onComplete);
    // Makes the icon's texture, once per Init: the popup does so when it opens, so a
    // catalogue nobody looks at holds no textures.
    void ShowIcon();
    // Removes the button's listeners and frees the icon; the row stays, hidden.
    void Release();

    MoreGameManager::eAppCategory Category() const { return _category; }
    gt::ui::Widget& Root() const { return *_root; }
    gt::ui::Button& MainBtn() const { return *_mainBtn; }
    gt::ui::Picture& MainImg() const { return *_mainImg; }
    // The app's own icon is shown (not the blank).
    bool HasIcon() const { return _hasImage; }
    // Filled by Init and not released since.
    bool IsFilled() const { return _filled; }

private:
    gt::ui::Widget* _root = nullptr;
    gt::ui::Button* _mainBtn = nullptr;
    gt::ui::Picture* _mainImg = nullptr;
    gt::ui::Text* _nameTxt = nullptr;
    gt::ui::Text* _categoryTxt = nullptr;
    std::shared_ptr<const gt::Image> _icon; // the downloaded icon, until its texture is made
    gt::Sprite _sprite;                     // the icon's texture
    bool _hasImage = false;
    bool _filled = false;
    MoreGameManager::eAppCategory _category = MoreGameManager::eAppCategory::ALL;
};

class MoreGamePopup : public APopup, public MoreGameManager::Popup {
public:
    MoreGamePopup(gt::ui::Widget& layer, PopupServices services);
    ~MoreGamePopup() override;

    // ---- what the more-games manager asks of its popup ----
    void Init(const std::vector<MoreGameManager::AppConfigData>& _dataList) override;
    void Open() override { Enter(); }
    void Close() override { Exit(); }
    void Release() override;

    // Opens on the tab of every app, scrolled to the top.
    void Enter();
    // Shows one category's apps (ALL: every app).
    void ShowCategory(MoreGameManager::eAppCategory category);

    const std::vector<std::unique_ptr<MoreGameItem>>& Items() const { return _itemList; }
    gt::ui::ScrollView& List() const { return *_contentRtm; }
    gt::ui::Text& EmptyText() const { return *_emptyTxt; }

private:
    void ShowIcons();

    PopupServices _services;
    popup::Frame _frame;
    gt::ui::ScrollView* _contentRtm = nullptr;
    gt::ui::Text* _emptyTxt = nullptr;
    std::vector<gt::ui::Toggle*> _tabs;
    std::unique_ptr<gt::ui::ToggleGroup> _tabGroup;
    std::vector<std::unique_ptr<MoreGameItem>> _itemList;
    MoreGameManager::eAppCategory _shown = MoreGameManager::eAppCategory::ALL;
};
