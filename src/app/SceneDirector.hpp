// The program's scenes and the way between them: the title first (its own
// canvas; the main scene is built behind it but neither drawn nor pressed), the
// main scene's lobby when the play button is pressed, or the main scene at once
// (the lobby, or a game of a mode). The switch is made between frames; the title
// and its version check are gone after it. The start-up figures go to the log:
// the program's start to the title's first frame, and the play press to the
// lobby's first frame.
//
// Lifetime: the main scene, the web client and the URL opener outlive the director.
#pragma once
#include "app/Options.hpp"
#include "board/BoardTypes.hpp"
#include "platform/Scene.hpp"
#include "platform/Sequence.hpp"
#include "platform/UrlOpener.hpp"
#include "platform/WebClient.hpp"
#include "services/ServiceSettings.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Assembly;
class TitleScene;

class SceneDirector {
public:
    struct Config {
        Options::Scene start = Options::Scene::Title;
        eGameMode mode{};
        gt::IWebClient* web = nullptr;
        gt::IUrlOpener* opener = nullptr;
        ServiceSettings services;
        double titleWaitLimit = 10.0;
        // The backend draws these roots (world, canvas) from the next frame on.
        std::function<void(const gt::Node*, const gt::Node*)> setScene;
        std::function<void()> quit;
        // Frames the backend has presented so far; without it every step counts
        // as a frame (the headless backend draws in the step it is asked to).
        std::function<std::uint64_t()> presentedFrames;
    };

    SceneDirector(Assembly& game, Config config);
    ~SceneDirector();
    SceneDirector(const SceneDirector&) = delete;
    SceneDirector& operator=(const SceneDirector&) = delete;

    TitleScene* Title() const { return _title.get(); }
    bool InMainScene() const { return !_title; }

    // The figures of this run, once measured (milliseconds).
    std::optional<double> titleFirstFrameMs;     // from the program's load
    std::optional<double> titleFirstFrameExecMs; // from the exec, to the system's clock tick
    std::optional<double> lobbyFirstFrameMs;     // from the play press

private:
    void OpenTitle();
    void EnterMainScene();
    // Waits for the end of the next step in which a frame was presented.
    gt::Seq NextPresentedCo();
    gt::Seq TitleFirstFrameCo();
    gt::Seq LobbyFirstFrameCo(std::chrono::steady_clock::time_point pressed);

    Assembly& _game;
    Config _config;
    std::unique_ptr<TitleScene> _title;
    gt::SeqOwner _seqs{gt::TimeDomain::Interface};
};
