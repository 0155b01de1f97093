// Opening the message popup.
#include "popups/CheckPopup.hpp"

// Text and callbacks are set before APopup::Enter shows the popup.
void CheckPopup::Enter(std::string_view title, std::string_view info, OkEvent _ok, CancelEvent _cancel) {
    Fill(title, info, std::move(_ok), std::move(_cancel));
    APopup::Enter();
}
