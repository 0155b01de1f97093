// The two offers of a life: from the lobby's add-life button, and for a retry
// without a life left. A life costs LifePrice coins or one rewarded advertisement;
// too few coins open the shop over the offer, which stays.
#include "popups/PopupContainer.hpp"

#include "board/GameManager.hpp"
#include "platform/Log.hpp"
#include "platform/World.hpp"
#include "player/Config.hpp"
#include "player/Data.hpp"
#include "popups/UIManager.hpp"
#include "services/ads/AdsManager.hpp"

void PopupContainer::ClickAddLifeBtn() {
    if (!_services.data || _services.data->LifeCnt() >= GameData::MaxLife) return;
    OfferLife(LifeOffer::Lobby);
}

void PopupContainer::ClickResultPopupRetryBtn() {
    if (!_services.data || _services.data->LifeCnt() > 0) {
        StartRetry(false);
        return;
    }
    OfferLife(LifeOffer::Retry);
}

void PopupContainer::StartRetry(bool isRetryAD) {
    // The finished board goes once this frame is over, and the new game (which
    // spends the life) starts right after it.
    gt::World::Current().Defer([] {
        if (GameManager::Inst) GameManager::Inst->GameExit();
    });
    if (UIManager::Inst) UIManager::Inst->GameStart(isRetryAD);
}

void PopupContainer::OfferLife(LifeOffer offer) {
    _lifeOffer = offer;
    _lifeGranting = false;
    _rewardPopup->Enter(eRewardType::Life, 1,
                        [this](bool isSuccess, bool isShowAD) { OnLifeOffer(isSuccess, isShowAD); });
}

void PopupContainer::OnLifeOffer(bool isSuccess, bool isShowAD) {
    if (_lifeOffer == LifeOffer::None || _lifeGranting) return;
    if (isShowAD) {
        // Not loaded yet: nothing shows and the offer stays open to try again.
        if (_services.ads)
            _services.ads->ShowRewardedAD(eRewardedAdType::LobbyAds, [this] { OnLifeAdRewarded(); });
        return;
    }
    if (isSuccess) {
        PayLifeWithCoins();
        return;
    }
    // Declined (the popup has closed itself): a retry's game is left for the lobby.
    const LifeOffer declined = _lifeOffer;
    _lifeOffer = LifeOffer::None;
    if (declined == LifeOffer::Retry && UIManager::Inst) UIManager::Inst->GameExit();
}

void PopupContainer::PayLifeWithCoins() {
    Data& data = *_services.data;
    const LifeOffer offer = _lifeOffer;
    // The life clock runs under the open offer: a life that came meanwhile is not
    // sold again (a full count would swallow the bought one, and a retry needs only one).
    const bool needed = offer == LifeOffer::Lobby ? data.LifeCnt() < GameData::MaxLife : data.LifeCnt() <= 0;
    if (!needed) {
        _lifeOffer = LifeOffer::None;
        _rewardPopup->Exit();
        if (offer == LifeOffer::Retry) StartRetry(false);
        return;
    }
    if (data.CoinCnt() < ConstantData::LifePrice) {
        // The shop opens over the offer, which stays for when the coins are there.
        if (UIManager::Inst) UIManager::Inst->OpenShop();
        return;
    }
    data.SetCoinCnt(data.CoinCnt() - ConstantData::LifePrice);
    _lifeOffer = LifeOffer::None;
    if (offer == LifeOffer::Lobby) {
        // The life flies from the offer's own icon (the granted-reward popup is not open).
        if (UIManager::Inst) UIManager::Inst->MoveGetRewardItem(*_rewardPopup->_rewardImg);
        data.SetLifeCnt(data.LifeCnt() + 1);
        _rewardPopup->Exit();
        return;
    }
    data.SetLifeCnt(data.LifeCnt() + 1);
    _rewardPopup->Exit();
    StartRetry(false);
}

void PopupContainer::OnLifeAdRewarded() {
    // The reward may be reported from another thread: the popups, the lives and
    // the game change on the main one.
    _services.Post([this, alive = _life.Watcher()] {
        if (!alive) return;
        if (_lifeOffer == LifeOffer::None || _lifeGranting) {
            gt::Log("PopupContainer : a life earned with no life offer open");
            return;
        }
        _lifeGranting = true;
        if (_lifeOffer == LifeOffer::Lobby) {
            // The offer stays beneath the announcement until the life is handed over.
            _getRewardPopup->Enter(eRewardType::Life, 1, [this] {
                if (_lifeOffer != LifeOffer::Lobby || !_lifeGranting) return;
                _lifeOffer = LifeOffer::None;
                _lifeGranting = false;
                if (UIManager::Inst) UIManager::Inst->MoveGetRewardItem(_getRewardPopup->RewardImgTr());
                if (_services.data) _services.data->SetLifeCnt(_services.data->LifeCnt() + 1);
                _rewardPopup->Exit();
            });
            return;
        }
        _rewardPopup->Exit();
        _getRewardPopup->Enter(eRewardType::Life, 1, [this] {
            if (_lifeOffer != LifeOffer::Retry || !_lifeGranting) return;
            _lifeOffer = LifeOffer::None;
            _lifeGranting = false;
            if (_services.data) _services.data->SetLifeCnt(_services.data->LifeCnt() + 1);
            StartRetry(true);
        });
    });
}
