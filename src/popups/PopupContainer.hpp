// The main scene's popups, made once under one parent and all closed, and the
// flows that spend advertisements and lives from the result popup and the game:
// retrying a game, and getting a bomb booster for an Endless game.
// Reached as UIManager::Inst->Popup(); the UI manager calls Init once.
//
// Lifetime: builds its widgets in a layer of the interface (which owns them) and
// owns the popup components; the interface and the services must outlive it.
#pragma once
#include "popups/AskUseBoosterPopup.hpp"
#include "popups/CheckPopup.hpp"
#include "popups/GetRewardPopup.hpp"
#include "popups/MoreGamePopup.hpp"
#include "popups/PausePopup.hpp"
#include "popups/PopupServices.hpp"
#include "popups/RankHistory.hpp"
#include "popups/RankingPopup.hpp"
#include "popups/ResultPopup.hpp"
#include "popups/RewardPopup.hpp"
#include "popups/SettingPopup.hpp"
#include "popups/ShopPopup.hpp"
#include "services/MainThread.hpp"

#include <functional>
#include <memory>

namespace gt::ui {
class Root;
class Widget;
} // namespace gt::ui

class PopupContainer {
public:
    // Tells the caller whether the booster was granted.
    using BoosterEvent = std::function<void(bool isGet)>;

    // The popups' layer, above the HUD's and below the advertisement's.
    static constexpr int LayerOrder = 100;

    PopupContainer(gt::ui::Root& ui, PopupServices services);
    ~PopupContainer();
    PopupContainer(const PopupContainer&) = delete;
    PopupContainer& operator=(const PopupContainer&) = delete;

    // Wires every popup's buttons (once, when the scene starts).
    void Init();

    ::ResultPopup& ResultPopup() const { return *_resultPopup; }
    ::RewardPopup& RewardPopup() const { return *_rewardPopup; }
    ::GetRewardPopup& GetRewardPopup() const { return *_getRewardPopup; }
    ::RankingPopup& RankingPopup() const { return *_rankingPopup; }
    ::CheckPopup& CheckPopup() const { return *_checkPopup; }
    ::AskUseBoosterPopup& AskUseBoosterPopup() const { return *_askUseBoosterPopup; }
    ::PausePopup& PausePopup() const { return *_pausePopup; }
    ::ShopPopup& ShopPopup() const { return *_shopPopup; }
    ::SettingPopup& SettingPopup() const { return *_settingPopup; }
    // Filled by the more-games manager (PopupServices::moreGames) when its catalogue has loaded.
    ::MoreGamePopup& MoreGamePopup() const { return *_moreGamePopup; }

    // The Endless game's bomb offer, when the player agreed to use a bomb but has
    // none: a rewarded advertisement grants one. `_event` hears once whether it was
    // granted (declining the offer, by button or back key, answers false).
    void ClickAddBoosterBtn(BoosterEvent _event);
    // The lobby's add-life button, and a mode button with no life left: a life
    // for coins or for a rewarded advertisement. Nothing opens with a full count.
    void ClickAddLifeBtn();
    // The result popup's retry (it has closed itself): a new game of the same
    // mode, which spends a life; with none left, the offer of one first.
    void ClickResultPopupRetryBtn();

    // Closes every open popup, the latest first, without running any of their
    // callbacks (a game is starting or has been left: nothing of the old one may
    // stay open and keep the new board blocked). An offer in progress is dropped.
    void CloseAll();

    // The result popup's ranking button follows the player's sign-in.
    void SetActiveRankingBtn(bool isActive);

    gt::ui::Widget& Layer() const { return *_layer; }
    const PopupServices& Services() const { return _services; }

private:
    void OnBoosterOffer(bool isSuccess, bool isShowAD);
    void OnBoosterAdRewarded();
    // The ad's reward reached the main thread: the offer, if still open, hands the bomb over.
    void GrantBooster();
    void AnswerBooster(bool isGet);

    // The life offers (LifeOffers.cpp): from the lobby, or for a retry.
    enum class LifeOffer { None, Lobby, Retry };
    void OfferLife(LifeOffer offer);
    void OnLifeOffer(bool isSuccess, bool isShowAD);
    void OnLifeAdRewarded();
    void PayLifeWithCoins();
    void StartRetry(bool isRetryAD);

    PopupServices _services;
    gt::ui::Widget* _layer = nullptr;
    RankHistory _rankHistory;
    std::unique_ptr<::RankingPopup> _rankingPopup;
    std::unique_ptr<::ResultPopup> _resultPopup;
    std::unique_ptr<::RewardPopup> _rewardPopup;
    std::unique_ptr<::GetRewardPopup> _getRewardPopup;
    std::unique_ptr<::CheckPopup> _checkPopup;
    std::unique_ptr<::AskUseBoosterPopup> _askUseBoosterPopup;
    std::unique_ptr<::PausePopup> _pausePopup;
    std::unique_ptr<::ShopPopup> _shopPopup;
    std::unique_ptr<::SettingPopup> _settingPopup;
    std::unique_ptr<::MoreGamePopup> _moreGamePopup;

    // The bomb offer in progress: its caller, and whether the reward was earned.
    enum class BoosterOffer { None, Offered, Granting };
    BoosterOffer _boosterOffer = BoosterOffer::None;
    BoosterEvent _boosterEvent;
    LifeOffer _lifeOffer = LifeOffer::None;
    bool _lifeGranting = false; // the advertisement's life is announced, not yet handed over
    LifeToken _life;
};
