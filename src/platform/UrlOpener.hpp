// Opening an address outside the game: the device's browser or store app.
// The real backend asks the system; the headless one only records.
#pragma once
#include <string>

namespace gt {

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // False when the system could not open it.
    virtual bool Open(const std::string& url) = 0;
};

} // namespace gt
