// Opens addresses with SDL_OpenURL (the desktop's browser, or the store app on a phone).
#pragma once
#include "platform/UrlOpener.hpp"

namespace gt {

class SdlUrlOpener final : public IUrlOpener {
public:
    bool Open(const std::string& url) override;
};

} // namespace gt
