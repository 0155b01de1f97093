// Starting and leaving a game from the user interface.
#include "player/UIManager.hpp"

#include "board/GameManager.hpp"
#include "flow/Bridges.hpp"
#include "flow/GameUI.hpp"

UIManager::UIManager(GameUI* gameUI) : _gameUI(gameUI) {
    if (!Inst) Inst = this;
    OpenPopupStk.reserve(8);
}

UIManager::~UIManager() {
    if (Inst == this) Inst = nullptr;
}

void UIManager::GameStart(bool isRetryAD) {
    (void)isRetryAD; // advertisements before a retry come with the ad service
    // A structural change: asked for from inside a step (a button, a sequence),
    // it waits for the step to end.
    gt::World::Current().Defer([this] {
        bridge::StopAllMusic();
        if (_gameUI) _gameUI->Enter(_mode);
        if (GameManager::Inst) GameManager::Inst->GameStart(_mode);
    });
}

void UIManager::GameExit() {
    gt::World::Current().Defer([this] {
        bridge::StopAllMusic();
        bridge::PlayMusic(bridge::Sound::Game_map_music, true);
        if (_gameUI) _gameUI->Exit();
        if (GameManager::Inst) GameManager::Inst->GameExit();
    });
}
