// The store sheet's layout and its two answers.
#include "popups/PurchaseDialog.hpp"

#include "platform/ui/Root.hpp"
#include "popups/PopupLook.hpp"

#include <utility>

using namespace gt::ui;
namespace pal = gt::ui::theme::palette;

// Builds the sheet once, closed and without a product; ShowConfirmation fills it for each
// purchase.
PurchaseDialog::PurchaseDialog(Root& ui, SandboxStore& store) : APopup(nullptr), _store(store) {
    Widget* layer = ui.AddLayer("Store", LayerOrder, Fit::SafeArea);
    auto* display = layer->Add<Widget>("PurchaseDialog");
    display->Stretch();
    display->modal = true;
    auto* dim = display->Add<Picture>("Dim", "popup_shade");
    // The layer keeps to the safe area, but the shade must also cover the margins outside it.
    dim->SetFit(Fit::Window);
    dim->Stretch();
    dim->raycastTarget = true;

    auto* sheet = display->Add<Picture>("Sheet", theme::art::PanelDark);
    sheet->Place(Align::Bottom, {688, 600}, {0, 16});
    sheet->raycastTarget = true;
    auto* header = popup::AddText(*sheet, "Store", theme::TextStyle::Caption, Align::Top, {600, 40}, {0, 30},
                                  "SANDBOX STORE");
    header->SetColor(pal::Lilac);
    auto* app = popup::AddIcon(*sheet, "App", Align::TopLeft, {132, 132}, {44, 96}, "app_icon");
    (void)app;
    auto* name = popup::AddText(*sheet, "Game", theme::TextStyle::Caption, Align::TopLeft, {420, 40},
                                {196, 104}, "Gemtide - in-app purchase");
    name->SetAlign(gt::TextAlign::Left);
    name->SetColor(pal::Lilac);
    _productTxt =
        popup::AddText(*sheet, "Product", theme::TextStyle::Heading, Align::TopLeft, {440, 64}, {196, 148});
    _productTxt->SetAlign(gt::TextAlign::Left);
    _priceTxt = popup::AddText(*sheet, "Price", theme::TextStyle::Title, Align::Top, {600, 80}, {0, 262});
    _priceTxt->SetColor(pal::Gold);
    auto* note = popup::AddText(*sheet, "Note", theme::TextStyle::Micro, Align::Top, {600, 30}, {0, 344},
                                "Test purchases on this device: no money is charged.");
    note->SetColor(pal::Steel);

    _buyBtn = popup::AddButton(*sheet, "Buy", ButtonStyle::Primary, "BUY", Align::BottomLeft,
                               {theme::size::ButtonWidth - 24, theme::size::ButtonHeight}, {36, 44});
    _cancelBtn = popup::AddButton(*sheet, "Cancel", ButtonStyle::Secondary, "CANCEL", Align::BottomRight,
                                  {theme::size::ButtonWidth - 24, theme::size::ButtonHeight}, {36, 44});
    _buyBtn->AddListener([this] { Answer(true); });
    _cancelBtn->AddListener([this] { Answer(false); });

    SetDisplay(display, sheet);
    // Registered last, when the texts and buttons that ShowConfirmation uses exist.
    _store.SetDialogView(this);
}

// The store outlives the dialog and would otherwise keep a pointer to a destroyed view.
PurchaseDialog::~PurchaseDialog() {
    _store.SetDialogView(nullptr);
}

void PurchaseDialog::ShowConfirmation(PurchaseConfirmation& confirmation) {
    // Kept as a pointer, not a copy: the confirmation must stay alive until it is answered or
    // HideConfirmation drops it.
    _confirmation = &confirmation;
    _productTxt->SetText(confirmation.Title());
    _priceTxt->SetText(confirmation.Price());
    APopup::Enter();
}

// The store's way to close the sheet. It calls the base Exit by name, because the override here
// would treat the closing as a cancel.
void PurchaseDialog::HideConfirmation() {
    _confirmation = nullptr;
    APopup::Exit();
}

// An open question is cancelled through Answer, which also closes the sheet; with nothing left to
// answer, the sheet just closes.
void PurchaseDialog::Exit() {
    if (_confirmation && _confirmation->IsOpen()) {
        Answer(false); // the store hides the sheet through HideConfirmation
        return;
    }
    APopup::Exit();
}

void PurchaseDialog::Answer(bool confirmed) {
    // Emptied before the store is told, since Confirm or Cancel leads back into HideConfirmation.
    // A second press then finds null and only closes the sheet, so one question never gets two
    // answers.
    PurchaseConfirmation* asked = std::exchange(_confirmation, nullptr);
    // The question can have been settled elsewhere while the sheet was up; then neither Confirm
    // nor Cancel is called.
    if (!asked || !asked->IsOpen()) {
        APopup::Exit();
        return;
    }
    if (confirmed)
        asked->Confirm();
    else
        asked->Cancel();
    APopup::Exit(); // the store has hidden it already; closing twice does nothing
}
