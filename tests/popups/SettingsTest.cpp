// The settings popup driven by clicks and keys: the switches show the stored
// choices, write them at once (a new record read from the same store finds
// them), stop and start the music and effects, rumble when vibration comes on,
// and the player's name is typed, refused or kept by the game services' own
// store; the leave button shows only over a game.
#include "platform/Haptics.hpp"
#include "platform/Input.hpp"
#include "platform/Prefs.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/headless/RecordedAudio.hpp"
#include "platform/ui/Inspect.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/TextField.hpp"
#include "platform/ui/Theme.hpp"
#include "platform/ui/Toggle.hpp"
#include "player/Data.hpp"
#include "popups/PopupContainer.hpp"
#include "presentation/sound/SoundManager.hpp"
#include "services/HapticManager.hpp"
#include "services/leaderboard/LocalGameServices.hpp"
#include "support/InterfaceScene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using gt::ui::inspect::ClickResult;
constexpr std::string_view kPopup = "Popups/SettingPopup/Panel";

struct SettingsScene : InterfaceScene {
    gt::MemoryPrefs prefs;
    Data data{prefs};
    gt::RecordedAudio audio;
    std::unique_ptr<SoundManager> sound;
    gt::RecordedHaptics rumble;
    HapticManager haptics{&rumble};
    gt::MemoryPrefs identity;
    std::unique_ptr<LocalGameServices> services;
    std::unique_ptr<PopupContainer> popups;

    SettingsScene() {
        data.LoadGameData();
        sound = std::make_unique<SoundManager>(audio);
        LocalGameServices::Settings s;
        s.databasePath = folder.File("leaderboards.sqlite");
        services = std::make_unique<LocalGameServices>(s, identity, queue.Poster(), [] { return 4821u; });
        services->Authenticate([](bool) {});
        queue.Drain();
        PopupServices ps{&data, nullptr, nullptr, queue.Poster()};
        ps.gameServices = services.get();
        popups = std::make_unique<PopupContainer>(interface, ps);
        ui.SetPopupContainer(popups.get()); // wires the popups, the settings' exit to UIManager::GameExit
    }
    ~SettingsScene() {
        ui.SetPopupContainer(nullptr);
        popups.reset();
    }
    SettingPopup& Popup() { return popups->SettingPopup(); }
    std::string Path(std::string_view rest) { return std::string(kPopup) + "/" + std::string(rest); }
    ClickResult Click(std::string_view rest) {
        const auto r = InterfaceScene::Click(Path(rest));
        queue.Drain();
        return r;
    }
    std::string_view TextAt(std::string_view rest) { return InterfaceScene::TextAt(Path(rest)); }
    void Step(const std::function<void()>& input = {}) {
        backend.Step(input, gt::HeadlessBackend::Draw::No);
        queue.Drain();
    }
    int MusicPlaying() const {
        const auto names = audio.PlayingClipNames();
        return static_cast<int>(std::count_if(names.begin(), names.end(), [](const std::string& n) {
            return n.find("music") != std::string::npos;
        }));
    }
};

TEST(SettingsPopupTest, EachSwitchShowsItsStoredChoiceAndWritesAChangeAtOnce) {
    SettingsScene s;
    s.data.SetIsSfxMute(true);
    s.Popup().Enter(eLobbyPanelType::Lobby);
    s.Step();
    EXPECT_TRUE(s.Popup()._bgmTg->IsOn());
    EXPECT_FALSE(s.Popup()._sfxTg->IsOn());
    EXPECT_EQ(s.TextAt("Music/State/Label"), "ON");
    EXPECT_EQ(s.TextAt("Sound/State/Label"), "OFF");
    EXPECT_EQ(s.Popup()._sfxTgTxt->GetColor(), gt::ui::theme::rules::SettingOff);
    EXPECT_EQ(s.Popup()._bgmTgTxt->GetColor(), gt::Color::White());

    // Each switch flipped by a click: the record says so at once, in the store as well.
    const struct {
        std::string_view row;
        bool (Data::*flag)() const;
    } rows[] = {{"Music", &Data::IsBgmMute}, {"Sound", &Data::IsSfxMute}, {"Vibration", &Data::IsHapticOff}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const bool before = (s.data.*r.flag)();
        ASSERT_EQ(s.Click(std::string(r.row) + "/Switch"), ClickResult::Clicked);
        EXPECT_EQ((s.data.*r.flag)(), !before);
        EXPECT_EQ(s.TextAt(std::string(r.row) + "/State/Label"), !before ? "OFF" : "ON");
        Data reread(s.prefs);
        reread.LoadGameData();
        EXPECT_EQ((reread.*r.flag)(), !before);
    }
    // Reopened, the popup shows what the record holds, and opening wrote nothing.
    s.Popup().Exit();
    s.data.SetIsBgmMute(false);
    const std::string saved = s.prefs.GetString("GameData").value_or("");
    s.Popup().Enter(eLobbyPanelType::Lobby);
    EXPECT_TRUE(s.Popup()._bgmTg->IsOn());
    EXPECT_EQ(s.Popup()._sfxTg->IsOn(), !s.data.IsSfxMute());
    EXPECT_EQ(s.prefs.GetString("GameData").value_or(""), saved);
}

TEST(SettingsPopupTest, MusicOffStopsEveryMusicTrackAndOnStartsTheScreensMusicAgain) {
    SettingsScene s;
    SoundManager::Inst->PlaySoundBGM(eSoundName::Game_map_music, false);
    s.Step();
    ASSERT_EQ(s.MusicPlaying(), 1);
    s.Popup().Enter(eLobbyPanelType::Lobby);
    s.Step();
    ASSERT_EQ(s.Click("Music/Switch"), ClickResult::Clicked);
    s.Step();
    EXPECT_EQ(s.MusicPlaying(), 0);
    // Effects still play with the music off.
    SoundManager::Inst->PlaySound2D(eSoundName::Button, false);
    s.Step();
    EXPECT_FALSE(s.audio.PlayingClipNames().empty());
    ASSERT_EQ(s.Click("Music/Switch"), ClickResult::Clicked);
    s.Step();
    EXPECT_EQ(s.MusicPlaying(), 1);
}

TEST(SettingsPopupTest, VibrationSwitchedOnRumblesOnceThroughTheHapticsAndOffNever) {
    SettingsScene s;
    s.data.SetIsHapticOff(true);
    s.Popup().Enter(eLobbyPanelType::Lobby);
    s.Step();
    const auto rumbles = [&] { // requests to vibrate (a stop is recorded as 0)
        std::vector<long> r;
        for (long ms : s.rumble.Requests())
            if (ms > 0) r.push_back(ms);
        return r;
    };
    ASSERT_EQ(s.Click("Vibration/Switch"), ClickResult::Clicked); // on
    EXPECT_EQ(rumbles(), std::vector<long>{SettingPopup::RumbleOnMs});
    ASSERT_EQ(s.Click("Vibration/Switch"), ClickResult::Clicked); // off: nothing more
    HapticManager::Inst->Enter(200);                              // the board's rumbles stay quiet too
    EXPECT_EQ(rumbles(), std::vector<long>{SettingPopup::RumbleOnMs});
}

TEST(SettingsPopupTest, TheLeaveButtonShowsOnlyOverAGameAndLeavingClosesThePopup) {
    SettingsScene s;
    s.Popup().Enter(eLobbyPanelType::Lobby);
    s.Step();
    EXPECT_FALSE(gt::ui::inspect::VisibleAt(s.interface, s.Path("Exit")));
    s.Popup().Exit();
    s.ui.OpenSettings(eLobbyPanelType::InGame);
    s.Step();
    ASSERT_TRUE(gt::ui::inspect::VisibleAt(s.interface, s.Path("Exit")));
    ASSERT_EQ(s.Click("Exit"), ClickResult::Clicked);
    s.Step(); // the way back to the lobby is taken between frames
    EXPECT_FALSE(s.Popup().IsEnter);
    EXPECT_TRUE(s.ui.OpenPopupStk.empty());
}

TEST(SettingsPopupTest, ATypedNameIsKeptByTheGameServicesAndABadOneIsRefused) {
    SettingsScene s;
    s.Popup().Enter(eLobbyPanelType::Lobby);
    s.Step();
    EXPECT_EQ(s.TextAt("Name/Field/Value"), s.services->LocalUserName());

    // Typing: the letters go into the field and reach nothing else as keys.
    ASSERT_EQ(s.Click("Name/Edit"), ClickResult::Clicked);
    ASSERT_TRUE(s.Popup()._nameField->IsEditing());
    for (int i = 0; i < 12; ++i) // clear the old name
        s.Step([] { gt::Input::KeyPressed(gt::Key::Backspace); });
    s.Step([] {
        gt::Input::TextTyped("Ada ");
        gt::Input::KeyPressed(gt::Key::Space); // the key of the space: taken by the field
        EXPECT_FALSE(gt::Input::KeyDown(gt::Key::Space));
    });
    s.Step([] { gt::Input::TextTyped("Lovelace\xc3\xa9"); });
    EXPECT_EQ(s.Popup()._nameField->Value(), "Ada Lovelace\xc3\xa9");
    s.Step([] { gt::Input::KeyPressed(gt::Key::Backspace); }); // takes the whole two-byte letter
    EXPECT_EQ(s.Popup()._nameField->Value(), "Ada Lovelace");
    s.Step([] { gt::Input::KeyPressed(gt::Key::Enter); });
    EXPECT_FALSE(s.Popup()._nameField->IsEditing());
    EXPECT_FALSE(gt::Input::TextCapture());
    EXPECT_EQ(s.services->LocalUserName(), "Ada Lovelace");
    EXPECT_NE(s.identity.GetString("playerName").value_or("").find("Ada"), std::string::npos);

    // A name that is only spaces is refused; the services keep the last good one.
    ASSERT_EQ(s.Click("Name/Edit"), ClickResult::Clicked);
    for (int i = 0; i < 14; ++i)
        s.Step([] { gt::Input::KeyPressed(gt::Key::Backspace); });
    s.Step([] { gt::Input::TextTyped("   "); });
    ASSERT_EQ(s.Click("Name/Edit"), ClickResult::Clicked); // the tick: done
    EXPECT_EQ(s.services->LocalUserName(), "Ada Lovelace");
    EXPECT_EQ(s.TextAt("Name/Field/Value"), "Ada Lovelace");
    EXPECT_EQ(s.TextAt("Name/Note"), "Use 1 to 16 letters, digits or signs");

    // The field holds at most the services' longest name.
    ASSERT_EQ(s.Click("Name/Edit"), ClickResult::Clicked);
    s.Step([] { gt::Input::TextTyped("abcdefghijklmnopqrstuvwxyz"); });
    EXPECT_EQ(gt::ui::Utf8Length(s.Popup()._nameField->Value()), LocalGameServices::MaxNameLength);
    // The back key drops the edit and leaves the popup open.
    s.Step([] { gt::Input::KeyPressed(gt::Key::Back); });
    EXPECT_FALSE(s.Popup()._nameField->IsEditing());
    EXPECT_TRUE(s.Popup().IsEnter);
    EXPECT_EQ(s.TextAt("Name/Field/Value"), "Ada Lovelace");
    s.Step([] { gt::Input::KeyPressed(gt::Key::Back); });
    EXPECT_FALSE(s.Popup().IsEnter);
}

} // namespace
