// The settings: music, sound effects and vibration switched on and off, the
// player's name on the leaderboards, and (during a game) leaving it for the
// lobby. The player record keeps the three switches (its setters stop and start
// the sounds at once); the game services keep the name in their own store.
// Each switch shows its feature: on while the music plays, and its label reads
// "ON", or "OFF" in the switched-off colour. Switching vibration on gives a
// short rumble, so the player feels what was switched on.
//
// Lifetime: the widgets live in the popups' layer; the record, the game services
// and the haptic manager (PopupServices, HapticManager::Inst) must outlive it.
#pragma once
#include "platform/Math.hpp"
#include "popups/APopup.hpp"
#include "popups/LobbyPanelType.hpp"
#include "popups/PopupLook.hpp"
#include "popups/PopupServices.hpp"
#include "services/MainThread.hpp"

#include <functional>
#include <string>

namespace gt::ui {
class TextField;
class Toggle;
} // namespace gt::ui

class SettingPopup : public APopup {
public:
    // How long the rumble that greets vibration switched on lasts.
    static constexpr long RumbleOnMs = 90;

    SettingPopup(gt::ui::Widget& layer, PopupServices services);

    // Wires the switches and buttons (once); `_exitEvent` leaves the game for the
    // lobby and closes this popup with everything else.
    void Init(std::function<void()> _exitEvent);
    // Opens the popup with the stored choices; the leave button only in a game.
    void Enter(eLobbyPanelType type);
    // The back key ends a name being typed (the old name stays); else it closes.
    void OnBackKey() override;
    // A name being typed when the popup closes is dropped.
    void Exit() override;

    // The label of each switch: true is the feature switched off ("OFF").
    void SetBGMToggle(bool _tgValue);
    void SetSFXToggle(bool _tgValue);
    void SetHapticToggle(bool _tgValue);

    gt::ui::Toggle* _bgmTg = nullptr; // on while the music plays
    gt::ui::Toggle* _sfxTg = nullptr;
    gt::ui::Toggle* _hapticTg = nullptr;
    gt::ui::Text* _bgmTgTxt = nullptr;
    gt::ui::Text* _sfxTgTxt = nullptr;
    gt::ui::Text* _hapticTgTxt = nullptr;
    gt::ui::Button* _exitBtn = nullptr;
    gt::ui::Button* _closeBtn = nullptr;
    gt::ui::TextField* _nameField = nullptr;
    gt::ui::Button* _nameBtn = nullptr;
    gt::ui::Text* _nameNote = nullptr;
    gt::Color _offColor = gt::Color::White();

private:
    struct SwitchRow {
        gt::ui::Toggle* toggle;
        gt::ui::Text* label;
        gt::ui::Picture* icon;
    };
    SwitchRow AddSwitchRow(gt::ui::Widget& panel, std::string name, std::string_view title, int index);
    void ShowLabel(gt::ui::Text& label, gt::ui::Picture& icon, bool isOff, std::string_view onIcon,
                   std::string_view offIcon);
    void ShowName();
    void SubmitName(const std::string& typed);

    PopupServices _services;
    popup::Frame _frame;
    gt::ui::Picture* _bgmIcon = nullptr;
    gt::ui::Picture* _sfxIcon = nullptr;
    gt::ui::Picture* _hapticIcon = nullptr;
    std::function<void()> _exitEvent;
    bool _renaming = false;
    LifeToken _life;
};
