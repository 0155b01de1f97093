// Developer keys and their legend.
#include "app/DevScene.hpp"

#include "app/Assembly.hpp"
#include "board/GameManager.hpp"
#include "flow/GameUI.hpp"
#include "platform/Input.hpp"
#include "popups/UIManager.hpp"
#include "presentation/ui/FrameChecker.hpp"

#include <fmt/format.h>

// Reads the developer keys and passes them on to the assembly, the board and the HUD, and keeps
// the optional legend in step with the board's state. BeforeFrame tests the keys first and then
// calls RefreshLegend, so a toggle shows in the same frame. With legend false no node is made,
// _legend stays null, and H and the refresh do nothing.
DevScene::DevScene(Assembly& assembly, gt::Node* canvasRoot, bool legend) : _assembly(assembly) {
    if (!legend) return;
    _legend = canvasRoot->CreateChild("DevLegend");
    _legend->SetActive(false); // shown only on request (H)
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
    // The value 1 stands for item making and 2 for an armed bomb, so both together give 3;
    // _legendState starts at -1, which makes the first call write the text.
    const int shown = (items ? 1 : 0) | (bomb ? 2 : 0);
    if (shown == _legendState) return; // formatted only on a change: steady frames allocate nothing
    _legendState = shown;
    const std::string text =
        fmt::format("1 Blitz   2 Endless   N new game   H hide\nI items {}   B bomb{}   F fps",
                    items ? "on" : "off", bomb ? " (armed)" : "");
    if (_legend->text->text != text) _legend->text->text = text;
}

void DevScene::BeforeFrame() {
    using gt::Input;
    using gt::Key;
    GameManager* gm = GameManager::Inst;
    if (Input::KeyDown(Key::N1)) _assembly.StartGame(eGameMode::Blitz);
    if (Input::KeyDown(Key::N2)) _assembly.StartGame(eGameMode::Endless);
    // Restarts in the assembly's current mode, read after the 1 and 2 keys have been handled.
    if (Input::KeyDown(Key::N)) _assembly.StartGame(_assembly.Mode());
    if (gm && Input::KeyDown(Key::I)) gm->_itemMake = !gm->_itemMake;
    if (gm && Input::KeyDown(Key::B) && gm->_mode == eGameMode::Endless && !gm->isGameEnd) {
        // The same tap as on the HUD's toggle, with all of its refusals.
        GameUI* ui = UIManager::Inst ? UIManager::Inst->GetGameUI() : nullptr;
        if (ui && ui->endless) ui->endless->TapBombToggle();
    }
    if (Input::KeyDown(Key::F)) _assembly.Frames().SetVisible(!_assembly.Frames().Visible());
    if (_legend && Input::KeyDown(Key::H)) _legend->SetActive(!_legend->ActiveSelf());
    RefreshLegend();
}
