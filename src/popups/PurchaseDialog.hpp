// The sandbox store's own question before a purchase, drawn by the game on the
// interface layer: a store sheet that rises from the bottom over everything
// else, naming the pack and its price, with BUY and CANCEL. The back key and
// closing the sheet by any other way cancel, so the store always hears an answer.
//
// Lifetime: lives in a layer of its own above the popups; the store must
// outlive the dialog (it unsets itself from the store when destroyed).
#pragma once
#include "popups/APopup.hpp"
#include "services/iap/SandboxStore.hpp"

namespace gt::ui {
class Button;
class Root;
class Text;
class Widget;
} // namespace gt::ui

class PurchaseDialog : public APopup, public IPurchaseDialogView {
public:
    // Above the popups, below the advertisement.
    static constexpr int LayerOrder = 150;

    PurchaseDialog(gt::ui::Root& ui, SandboxStore& store);
    ~PurchaseDialog() override;

    void ShowConfirmation(PurchaseConfirmation& confirmation) override;
    void HideConfirmation() override;

    // Closing the sheet without an answer cancels the purchase.
    void Exit() override;
    void OnBackKey() override { Exit(); }

    gt::ui::Text& ProductText() const { return *_productTxt; }
    gt::ui::Text& PriceText() const { return *_priceTxt; }
    gt::ui::Button& BuyButton() const { return *_buyBtn; }
    gt::ui::Button& CancelButton() const { return *_cancelBtn; }

private:
    void Answer(bool confirmed);

    SandboxStore& _store;
    PurchaseConfirmation* _confirmation = nullptr;
    gt::ui::Text* _productTxt = nullptr;
    gt::ui::Text* _priceTxt = nullptr;
    gt::ui::Button* _buyBtn = nullptr;
    gt::ui::Button* _cancelBtn = nullptr;
};
