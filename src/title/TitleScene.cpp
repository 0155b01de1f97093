// The title screen's layout and its sequence, step by step: the record, the
// music, the purchase service, the version check and its three outcomes.
#include "title/TitleScene.hpp"

#include "platform/Log.hpp"
#include "platform/World.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Picture.hpp"
#include "platform/ui/Root.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Theme.hpp"
#include "player/Data.hpp"
#include "popups/CheckPopup.hpp"
#include "presentation/sound/SoundBridge.hpp"
#include "presentation/ui/LoadingPanel.hpp"
#include "services/RemoteConfig.hpp"
#include "services/StorePage.hpp"
#include "services/iap/IAPManager.hpp"

#include <fmt/format.h>

using namespace gt::ui;
namespace pal = theme::palette;
using theme::TextStyle;

namespace {
// Above the title's own widgets: its network message.
constexpr int PopupOrder = 100;
} // namespace

TitleScene::TitleScene(Data& data, IAPManager* iap, Settings settings)
    : _data(data), _iap(iap), _settings(std::move(settings)) {
    _canvas = std::make_unique<gt::Node>("TitleCanvas");
    _canvas->space = gt::Space::Canvas;
    _ui = std::make_unique<Root>(_canvas.get(), "TitleUI");
    _ui->onPress = [](Widget&) { bridge::PlayEffect(bridge::Sound::Button); };
    if (_settings.web)
        _cloud = std::make_unique<CloudManager>(*_settings.web, _settings.post, _settings.versionUrl);
    Build();
    // When the scene starts: the play button opens the main scene; then the sequence.
    _startBtn->AddListener([this] {
        if (_settings.onStart) _settings.onStart();
    });
    _startTime = gt::World::Current().Clock(gt::TimeDomain::Interface).time;
    _seqs.Start(FirstFrameCo());
    _seqs.Start(TitleCo());
}

TitleScene::~TitleScene() {
    _seqs.StopAll();
}

void TitleScene::Build() {
    // The first frame shows the night sky's colour under the logo; the painted
    // sea (a whole window of art to rasterise) fades in over it from the next.
    Widget* back = _ui->AddLayer("Back", -10, Fit::Window);
    auto* sky = back->Add<Picture>("Sky", theme::art::Dim);
    sky->Stretch();
    sky->SetColor(pal::Night);
    _backdrop = back->Add<Picture>("Backdrop", "background_01");
    _backdrop->Stretch();
    _backdrop->SetActive(false);

    Widget* layer = _ui->AddLayer("Title", 0);
    auto* logo = layer->Add<Picture>("Logo", "logo");
    logo->Place(Align::Center, {600, 264}, {0, 250}); // the lobby's size: one raster for both
    logo->SetPreserveAspect(true);

    _startBtn = layer->Add<Button>("Start", ButtonStyle::Primary, "PLAY");
    _startBtn->Place(Align::Center, {theme::size::WideButtonWidth, 140}, {0, -250});
    _startBtn->Label().SetStyle(TextStyle::Hero);
    _startBtn->Label().SetOutline(true, pal::LeafDeep);
    _startBtn->SetIcon("icon_play");
    _startBtn->Icon().Place(Align::Left, {72, 72}, {44, -4});
    _startBtn->Label().Place(Align::Center, {260, 100}, {36, 6});
    _startBtn->SetActive(false); // hidden until the check says this build is current

    _loadingPanel = layer->Add<Widget>("Loading");
    _loadingPanel->Place(Align::Center, {440, 220}, {0, -250});
    auto* spinner = _loadingPanel->Add<Picture>("Spinner", "loading_spinner");
    spinner->Place(Align::Top, {120, 120});
    _spinner = std::make_unique<LoadingPanel>(*spinner);
    _statusTxt = _loadingPanel->Add<Text>("Status", "CHECKING FOR UPDATES", TextStyle::Caption);
    _statusTxt->Place(Align::Bottom, {440, 40}, {0, 20});
    _statusTxt->SetColor(pal::White);
    _statusTxt->SetBold(true);
    _statusTxt->SetOutline(true, pal::Ink);
    _loadingPanel->SetActive(false);

    auto* version =
        layer->Add<Text>("Version", fmt::format("VERSION {}", _settings.version), TextStyle::Micro);
    version->Place(Align::Bottom, {300, 30}, {0, 24});
    version->SetColor(pal::White);
    version->SetOutline(true, pal::Ink);

    Widget* popups = _ui->AddLayer("Popups", PopupOrder);
    _check = std::make_unique<CheckPopup>(*popups, ePopupScene::Other);
}

double TitleScene::Waited() const {
    return gt::World::Current().Clock(gt::TimeDomain::Interface).time - _startTime;
}

gt::Seq TitleScene::FirstFrameCo() {
    co_await gt::EndOfFrame();
    if (_settings.onFirstFrame) _settings.onFirstFrame();
    _backdrop->SetActive(true);
    _backdrop->SetAlpha(0.0f);
    _ui->Anim().Fade(*_backdrop, 1.0f, BackdropFade);
}

gt::Seq TitleScene::TitleCo() {
    // 1. The record (a first start creates and stores it before anything goes on).
    _data.LoadGameData();
    // 2. The lobby music, fading in.
    bridge::PlayMusic(bridge::Sound::Game_map_music, true);
    // 3. The purchase service's start-up, waited for once per frame.
    waitIAPInit = _iap != nullptr;
    if (_iap)
        _iap->InitAsync([this, alive = _life.Watcher()] {
            if (alive) waitIAPInit = false;
        });
    if (waitIAPInit) co_await gt::Until([this] { return !waitIAPInit || Waited() >= _settings.waitLimit; });
    if (waitIAPInit)
        gt::Log("TitleScene : the purchase service did not start in {} s; going on", _settings.waitLimit);
    // 4. The version check, with the busy indicator.
    _state = eTitleState::Checking;
    _loadingPanel->SetActive(true);
    if (!_cloud) {
        OnResult({});
        co_return;
    }
    _cloud->RemoteConfig_().CheckVersion(
        _settings.version, [this](CloudManager::VersionCheckPacket packet) { OnResult(packet); });
    _seqs.Start(WaitForAnswerCo());
    co_await gt::NextFrame();
}

gt::Seq TitleScene::WaitForAnswerCo() {
    const double asked = Waited();
    co_await gt::Until([this, asked] { return _answered || Waited() - asked >= _settings.waitLimit; });
    if (_answered) co_return;
    gt::Log("TitleScene : no version answer in {} s", _settings.waitLimit);
    OnResult({});
}

void TitleScene::OnResult(CloudManager::VersionCheckPacket packet) {
    // The first answer counts; one that comes after the time limit is dropped.
    if (_answered) return;
    _answered = true;
    _loadingPanel->SetActive(false);
    if (packet.IsDone && packet.IsLastVersion) {
        gt::Log("packet.IsLastVersion = true");
        _state = eTitleState::Ready;
        _startBtn->SetActive(true);
        _startBtn->SetScale(0.7f);
        _ui->Anim().Scale(*_startBtn, 1.0f, 0.3f, gt::Ease::OutBack);
        return;
    }
    if (packet.IsDone) {
        gt::Log("packet.IsLastVersion = false");
        _state = eTitleState::Outdated;
        if (_settings.opener)
            StorePage::Open(*_settings.opener, _settings.storePrefix, _settings.storePageUrl);
        if (_settings.onQuit) _settings.onQuit();
        return;
    }
    gt::Log("packet.IsDone == false");
    _state = eTitleState::Failed;
    _check->Init();
    _check->Enter(
        "ERROR", "Check network connection",
        [this] {
            if (_settings.onQuit) _settings.onQuit();
        },
        nullptr);
}
