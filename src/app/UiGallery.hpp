// The interface gallery: demo screens built from every kind of widget in the
// game's art, palette and type scale (a lobby, a popup over a game, the
// announcements, and a sheet of all interface art), for looking at the art
// headless and trying the controls in a window: `gemtide --ui-gallery PAGE`.
// It shows how screens are put together; the game's own screens live elsewhere.
#pragma once
#include "app/Options.hpp"
#include "platform/ui/Root.hpp"
#include "platform/ui/Toggle.hpp"

#include <memory>
#include <string>
#include <string_view>

class UiGallery {
public:
    enum class Page { Lobby, Popup, Announce, Art };
    static bool PageFromName(std::string_view name, Page* page);

    // Builds the page under `canvas`, which must outlive the gallery.
    UiGallery(gt::Node* canvas, Page page);

    gt::ui::Root& Root() const { return *_root; }

private:
    void BuildLobby();
    void BuildPopupOverGame();
    void BuildAnnouncements();
    void BuildArtSheet();
    void Backdrop(std::string_view background);

    std::unique_ptr<gt::ui::Root> _root;
    gt::ui::ToggleGroup _tabs;
};

// Runs the gallery page named by `options.gallery` (the pages above, or one of
// the game's own popups over a game: shop, purchase, settings, moregames): headless it steps
// `options.frames` (default 30) frames and writes `options.screenshot`; in a
// window it runs until closed.
int RunGallery(const Options& options);
