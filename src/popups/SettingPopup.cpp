// The settings popup's layout, its switches, and renaming the player.
#include "popups/SettingPopup.hpp"

#include "platform/Log.hpp"
#include "platform/ui/TextField.hpp"
#include "platform/ui/Toggle.hpp"
#include "player/Config.hpp"
#include "player/Data.hpp"
#include "popups/PopupText.hpp"
#include "services/HapticManager.hpp"
#include "services/leaderboard/GameServices.hpp"
#include "services/leaderboard/LocalGameServices.hpp"

using namespace gt::ui;
namespace pal = gt::ui::theme::palette;

namespace {

// Rows are stacked from the panel's top, each starting 112 + 14 = 126 below the one before: at
// 116, 242 and 368. The name block takes the fourth place at 494 and, being 196 high, ends at 690,
// which leaves the rest of the 920 for the leave button and the version.
constexpr float kPanelHeight = 920;
constexpr float kRowHeight = 112;
constexpr float kRowGap = 14;
constexpr float kRowsTop = 116;
constexpr std::string_view kNameNote = "Your name on the leaderboards";

} // namespace

// Only the layout is made here. Init wires the controls and sets the colour for "off", and Enter
// fills in the player's settings and name, so both have to run before the popup shows anything
// true.
SettingPopup::SettingPopup(Widget& layer, PopupServices services)
    : APopup(nullptr), _services(std::move(services)) {
    _frame = popup::BuildFrame(layer, "SettingPopup", {theme::size::PopupWidth, kPanelHeight}, "SETTINGS",
                               popup::CloseButton::Yes);
    SetDisplay(_frame.display, _frame.panel);
    _closeBtn = _frame.close;
    Widget& panel = *_frame.panel;

    const SwitchRow music = AddSwitchRow(panel, "Music", "MUSIC", 0);
    const SwitchRow sound = AddSwitchRow(panel, "Sound", "SOUND", 1);
    const SwitchRow vibration = AddSwitchRow(panel, "Vibration", "VIBRATION", 2);
    _bgmTg = music.toggle;
    _bgmTgTxt = music.label;
    _bgmIcon = music.icon;
    _sfxTg = sound.toggle;
    _sfxTgTxt = sound.label;
    _sfxIcon = sound.icon;
    _hapticTg = vibration.toggle;
    _hapticTgTxt = vibration.label;
    _hapticIcon = vibration.icon;

    // The player's name, as the game services keep it.
    auto* name = panel.Add<Picture>("Name", theme::art::Row);
    // The factor 3 is the number of switch rows above; adding a row means raising it, and the
    // panel's height with it.
    name->Place(Align::Top, {572, 196}, {0, kRowsTop + 3 * (kRowHeight + kRowGap)});
    auto* person = popup::AddIcon(*name, "Icon", Align::TopLeft, {44, 44}, {26, 22}, "icon_person");
    person->SetColor(pal::Sky);
    auto* caption = popup::AddText(*name, "Title", theme::TextStyle::Body, Align::TopLeft, {380, 44},
                                   {82, 22}, "PLAYER NAME");
    caption->SetAlign(gt::TextAlign::Left);
    // The field gets its length limit from the same class whose CleanName later checks the typed
    // name, so the two rules stay together.
    _nameField = name->Add<TextField>("Field", LocalGameServices::MaxNameLength);
    _nameField->Place(Align::BottomLeft, {400, 80}, {22, 46});
    _nameBtn = popup::AddButton(*name, "Edit", ButtonStyle::Round, {}, Align::BottomRight, {96, 96}, {22, 42},
                                "icon_edit");
    _nameNote =
        popup::AddText(*name, "Note", theme::TextStyle::Micro, Align::Bottom, {540, 28}, {0, 12}, kNameNote);

    _exitBtn =
        popup::AddButton(panel, "Exit", ButtonStyle::Danger, "LEAVE GAME", Align::Bottom,
                         {theme::size::WideButtonWidth, theme::size::ButtonHeight}, {0, 76}, "icon_home");
    auto* version =
        popup::AddText(panel, "Version", theme::TextStyle::Micro, Align::Bottom, {500, 28}, {0, 32});
    popup::SetFormatted(*version, "Gemtide version {}", Config::AppBundleVersion);
    version->SetColor(pal::Steel);
}

// The index counts from 0 and sets the height: index 2 lands at 116 + 2 * 126 = 368. The icon gets
// no art and the label a mere placeholder, because ShowLabel sets both at every opening. The
// caller keeps the three returned widgets for that.
SettingPopup::SwitchRow SettingPopup::AddSwitchRow(Widget& panel, std::string name, std::string_view title,
                                                   int index) {
    auto* row = panel.Add<Picture>(std::move(name), theme::art::Row);
    row->Place(Align::Top, {572, kRowHeight},
               {0, kRowsTop + static_cast<float>(index) * (kRowHeight + kRowGap)});
    // The feature's icon on a round blue blank, as the lobby's buttons show theirs.
    auto* badge = popup::AddIcon(*row, "Badge", Align::Left, {84, 84}, {16, 0}, theme::art::ButtonRound);
    auto* icon = popup::AddIcon(*badge, "Icon", Align::Center, {52, 52}, {0, 3});
    auto* text =
        popup::AddText(*row, "Title", theme::TextStyle::Body, Align::Left, {180, 50}, {114, 0}, title);
    text->SetAlign(gt::TextAlign::Left);
    // The switch, and its label on a dark pill beside it.
    auto* toggle = row->Add<Toggle>("Switch", ToggleStyle::Switch);
    toggle->Place(Align::Right, {theme::size::SwitchWidth, theme::size::SwitchHeight}, {20, 0});
    auto* pill = row->Add<Picture>("State", theme::art::PanelDark);
    // Offsets of right-aligned widgets count from the row's right edge, so the larger 180 puts the
    // pill to the left of the switch.
    pill->Place(Align::Right, {92, 56}, {180, 0});
    auto* label =
        popup::AddText(*pill, "Label", theme::TextStyle::Caption, Align::Center, {76, 40}, {0, 0}, "ON");
    label->SetBold(true);
    return {toggle, label, icon};
}

// Call this once, before the first Enter: listeners add up, and ShowLabel needs the colour set
// here. The parameter has the member's name, hence the explicit this.
void SettingPopup::Init(std::function<void()> _exitEvent) {
    this->_exitEvent = std::move(_exitEvent);
    _offColor = gt::ui::theme::rules::SettingOff; // "#6d7b6c"
    Data* data = _services.data;
    // Each switch is on while its feature is: the record's flag is the opposite.
    _bgmTg->AddListener([this, data](bool on) {
        if (data) data->SetIsBgmMute(!on);
        SetBGMToggle(!on);
    });
    _sfxTg->AddListener([this, data](bool on) {
        if (data) data->SetIsSfxMute(!on);
        SetSFXToggle(!on);
    });
    _hapticTg->AddListener([this, data](bool on) {
        if (data) data->SetIsHapticOff(!on);
        SetHapticToggle(!on);
        // A short rumble lets the player feel what was switched on. Opening the popup does not
        // cause it, because Enter sets the switch without notifying.
        if (on && HapticManager::Inst) HapticManager::Inst->Enter(RumbleOnMs);
    });
    _closeBtn->AddListener([this] { Exit(); });
    // Leaving does not close the popup here; that is up to the callback.
    _exitBtn->AddListener([this] {
        if (this->_exitEvent) this->_exitEvent();
    });

    // One button has two jobs: it starts editing, and during editing it commits the name. Its icon
    // follows in onEditingChanged.
    _nameBtn->AddListener([this] {
        if (_nameField->IsEditing())
            _nameField->Commit();
        else
            _nameField->BeginEdit();
    });
    _nameField->onEditingChanged = [this](bool editing) {
        _nameBtn->SetIcon(editing ? "icon_check" : "icon_edit");
        // Only the start of editing changes the note. At the end it is left alone, since the
        // submit or the back key has its own text to put there.
        if (editing) {
            _nameNote->SetText("Type a name, then press Enter");
            _nameNote->SetColor(pal::TextInk);
        }
    };
    _nameField->onSubmit = [this](const std::string& typed) { SubmitName(typed); };
}

void SettingPopup::Enter(eLobbyPanelType type) {
    _exitBtn->SetActive(type == eLobbyPanelType::InGame);
    // The record is the truth, read at every opening. Setting a switch to what
    // the record holds writes nothing back.
    const bool bgmMute = _services.data && _services.data->IsBgmMute();
    const bool sfxMute = _services.data && _services.data->IsSfxMute();
    const bool hapticOff = _services.data && _services.data->IsHapticOff();
    _bgmTg->SetIsOnWithoutNotify(!bgmMute);
    _sfxTg->SetIsOnWithoutNotify(!sfxMute);
    _hapticTg->SetIsOnWithoutNotify(!hapticOff);
    // Setting the switches without notifying skips their listeners, so labels and icons have to be
    // brought in line by hand.
    SetBGMToggle(bgmMute);
    SetSFXToggle(sfxMute);
    SetHapticToggle(hapticOff);
    ShowName();
    _nameNote->SetText(kNameNote);
    _nameNote->SetColor(pal::TextInk);
    APopup::Enter();
}

// The back key works in two steps: while a name is being typed it only drops the edit, and the
// next press closes the popup.
void SettingPopup::OnBackKey() {
    if (_nameField->IsEditing()) {
        _nameField->Cancel();
        _nameNote->SetText(kNameNote);
        return;
    }
    Exit();
}

void SettingPopup::Exit() {
    // A half-typed name is dropped, not submitted, when the popup closes. The note needs no reset
    // here because Enter writes it afresh.
    if (_nameField->IsEditing()) _nameField->Cancel();
    APopup::Exit();
}

void SettingPopup::ShowLabel(Text& label, Picture& icon, bool isOff, std::string_view onIcon,
                             std::string_view offIcon) {
    if (isOff) {
        label.SetColor(_offColor);
        label.SetText("OFF");
    } else {
        label.SetColor(gt::Color::White());
        label.SetText("ON");
    }
    icon.SetArt(isOff ? offIcon : onIcon);
}

// The value is the stored flag and not the switch's position: true means muted and shows "OFF".
// The same holds for the two methods below.
void SettingPopup::SetBGMToggle(bool _tgValue) {
    ShowLabel(*_bgmTgTxt, *_bgmIcon, _tgValue, "icon_music_on", "icon_music_off");
}

void SettingPopup::SetSFXToggle(bool _tgValue) {
    ShowLabel(*_sfxTgTxt, *_sfxIcon, _tgValue, "icon_sound_on", "icon_sound_off");
}

void SettingPopup::SetHapticToggle(bool _tgValue) {
    ShowLabel(*_hapticTgTxt, *_hapticIcon, _tgValue, "icon_vibration_on", "icon_vibration_off");
}

// Renaming needs a signed-in player with a name and no rename under way. An empty name is replaced
// by "Not signed in", and the same test locks the field so that this text cannot be edited as if
// it were a name.
void SettingPopup::ShowName() {
    IGameServices* services = _services.gameServices;
    const std::string name = services ? services->LocalUserName() : std::string();
    const bool canRename = services && services->IsAuthenticated() && !name.empty() && !_renaming;
    _nameField->SetValue(name.empty() ? "Not signed in" : name);
    _nameField->SetInteractable(canRename);
    _nameBtn->SetInteractable(canRename);
}

// A typed name is refused, found unchanged or sent. The cleaned form is what counts in all three,
// so a name that differs from the current one only in what cleaning removes sends no request.
void SettingPopup::SubmitName(const std::string& typed) {
    IGameServices* services = _services.gameServices;
    if (!services) return;
    const std::string clean = LocalGameServices::CleanName(typed);
    if (clean.empty()) {
        _nameNote->SetText("Use 1 to 16 letters, digits or signs");
        _nameNote->SetColor(pal::CoralDeep);
        // This puts the stored name back in place of the refused one.
        ShowName();
        return;
    }
    if (clean == services->LocalUserName()) {
        _nameNote->SetText(kNameNote);
        ShowName();
        return;
    }
    // The order matters. The flag comes first so that ShowName locks the field and button, which
    // keeps a second rename from starting. ShowName also writes the old name, so the new one is
    // put in after it. All of this precedes the request, so even an immediate answer has the last
    // word.
    _renaming = true;
    _nameNote->SetText("Saving...");
    ShowName();
    _nameField->SetValue(clean);
    services->RenamePlayer(clean, [this, alive = _life.Watcher()](bool ok) {
        // The answer may outlive the popup, so nothing of it is touched before this test. A popup
        // that is merely closed still takes the answer, or the name would stay locked at the next
        // opening.
        if (!alive) return;
        _renaming = false;
        if (ok) {
            _nameNote->SetText("Saved: the leaderboards show your new name");
            _nameNote->SetColor(pal::LeafDeep);
        } else {
            gt::Log("SettingPopup: the name was not taken");
            _nameNote->SetText("The name could not be saved; try again later");
            _nameNote->SetColor(pal::CoralDeep);
        }
        // With the flag cleared, this unlocks the field again and shows the name the services now
        // hold, which after a failure replaces the one that was typed.
        ShowName();
    });
}
