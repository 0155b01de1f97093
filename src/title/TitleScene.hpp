// The first scene: loads the player record, starts the lobby music, waits for
// the purchase service to start and asks whether this build is still the newest.
// A current build shows the play button, which opens the main scene; an outdated
// one opens the game's store page and quits; a check that could not be made
// shows the network error, whose OK quits. Neither wait is open-ended: after
// `waitLimit` a purchase service still starting is left to start on its own,
// and `waitLimit` after the question a missing version answer counts as a
// failed check.
//
// Lifetime: owns its canvas, its interface and its CloudManager (which lives only
// in this scene); the record, the purchase manager, the web client and the URL
// opener must outlive it. Destroying it ends its sequences; a version answer
// that comes later is dropped.
#pragma once
#include "platform/Scene.hpp"
#include "platform/Sequence.hpp"
#include "platform/UrlOpener.hpp"
#include "platform/WebClient.hpp"
#include "services/CloudManager.hpp"
#include "services/MainThread.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gt::ui {
class Button;
class Root;
class Text;
class Widget;
} // namespace gt::ui

class CheckPopup;
class Data;
class IAPManager;
class LoadingPanel;

class TitleScene {
public:
    enum class eTitleState { Loading, Checking, Ready, Outdated, Failed };

    struct Settings {
        gt::IWebClient* web = nullptr;
        gt::IUrlOpener* opener = nullptr;
        MainThreadPost post;
        std::string versionUrl;
        std::string storePageUrl;      // the game's own page in the store
        std::string storePrefix;       // the store's app-details address (only those open)
        std::int32_t version = 13;     // this build's number
        double waitLimit = 10.0;       // seconds for the purchase start-up, and again for the version answer
        std::function<void()> onStart; // the play button: the main scene opens
        std::function<void()> onQuit;  // the application quits
        std::function<void()> onFirstFrame; // the first frame of the title is out
    };

    TitleScene(Data& data, IAPManager* iap, Settings settings);
    ~TitleScene();
    TitleScene(const TitleScene&) = delete;
    TitleScene& operator=(const TitleScene&) = delete;

    gt::Node* Canvas() const { return _canvas.get(); }
    gt::ui::Root& Interface() const { return *_ui; }
    eTitleState State() const { return _state; }

    // The title sequence's state: the purchase service's start-up is pending.
    bool waitIAPInit = false;

    static constexpr float BackdropFade = 0.3f;

    gt::ui::Button* _startBtn = nullptr;
    gt::ui::Widget* _backdrop = nullptr;
    gt::ui::Widget* _loadingPanel = nullptr;
    gt::ui::Text* _statusTxt = nullptr;
    CheckPopup& _checkPopup() const { return *_check; }

private:
    gt::Seq TitleCo();
    gt::Seq WaitForAnswerCo();
    gt::Seq FirstFrameCo();
    void OnResult(CloudManager::VersionCheckPacket packet);
    double Waited() const;
    void Build();

    Data& _data;
    IAPManager* _iap;
    Settings _settings;
    std::unique_ptr<gt::Node> _canvas;
    std::unique_ptr<gt::ui::Root> _ui;
    std::unique_ptr<CheckPopup> _check;
    std::unique_ptr<LoadingPanel> _spinner;
    std::unique_ptr<CloudManager> _cloud;
    gt::SeqOwner _seqs{gt::TimeDomain::Interface};
    eTitleState _state = eTitleState::Loading;
    bool _answered = false;
    double _startTime = 0;
    LifeToken _life;
};
