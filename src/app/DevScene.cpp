// Developer keys and their legend.
#include "app/DevScene.hpp"

#include "app/Assembly.hpp"
#include "board/GameManager.hpp"
#include "flow/GameUI.hpp"
#include "platform/Input.hpp"
#include "player/UIManager.hpp"
#include "presentation/ui/FrameChecker.hpp"

#include <fmt/format.h>

DevScene::DevScene(Assembly& assembly, gt::Node* canvasRoot, bool showLegend) : _assembly(assembly) {
    if (!showLegend) return;
    _legend = canvasRoot->CreateChild("DevLegend");
    _legend->localPosition = {0, -590, 0};
    _legend->text = gt::TextRenderer{};
    _legend->text->fontSize = 22;
    _legend->text->color = {1, 1, 1, 0.75f};
    _legend->text->sortingOrder = 1000;
    RefreshLegend();
}

void DevScene::RefreshLegend() {
    if (!_legend) return;
    GameManager* gm = GameManager::Inst;
    const bool items = gm && gm->_itemMake;
    const bool bomb = gm && gm->_currBooster == eBooster::Bomb;
    const int shown = (items ? 1 : 0) | (bomb ? 2 : 0);
    if (shown == _legendState) return; // formatted only on a change: steady frames allocate nothing
    _legendState = shown;
    const std::string text = fmt::format("1 Blitz   2 Endless   N new game\nI items {}   B bomb{}   F fps",
                                         items ? "on" : "off", bomb ? " (armed)" : "");
    if (_legend->text->text != text) _legend->text->text = text;
}

void DevScene::BeforeFrame() {
    using gt::Input;
    using gt::Key;
    GameManager* gm = GameManager::Inst;
    if (Input::KeyDown(Key::N1)) _assembly.StartGame(eGameMode::Blitz);
    if (Input::KeyDown(Key::N2)) _assembly.StartGame(eGameMode::Endless);
    if (Input::KeyDown(Key::N)) _assembly.StartGame(_assembly.Mode());
    if (gm && Input::KeyDown(Key::I)) gm->_itemMake = !gm->_itemMake;
    if (gm && Input::KeyDown(Key::B) && gm->_mode == eGameMode::Endless && !gm->isGameEnd) {
        // The HUD's toggle is the one way the bomb is armed, so the panel shows it too.
        const bool armed = gm->_currBooster == eBooster::Bomb;
        GameUI* ui = UIManager::Inst ? UIManager::Inst->GetGameUI() : nullptr;
        if (ui && ui->endless)
            ui->endless->SetBombToggleValue(!armed);
        else
            gm->_currBooster = armed ? eBooster::None : eBooster::Bomb;
    }
    if (Input::KeyDown(Key::F)) _assembly.Frames().SetVisible(!_assembly.Frames().Visible());
    RefreshLegend();
}
