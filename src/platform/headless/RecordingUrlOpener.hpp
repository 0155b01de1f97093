// The headless backend's address opener: keeps every address it was asked to
// open, in order, and opens nothing.
#pragma once
#include "platform/UrlOpener.hpp"

#include <string>
#include <vector>

namespace gt {

class RecordingUrlOpener final : public IUrlOpener {
public:
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

} // namespace gt
