// The purchase fault point of the kill checks.
#include "app/FaultPoint.hpp"

#include "app/Assembly.hpp"
#include "services/iap/IAPManager.hpp"

#include <chrono>
#include <iostream>
#include <thread>

// Sets the purchase manager's hook for one exact name only; std::endl flushes the line before the
// endless sleep, so a waiting check sees it.
void InstallFaultPoint(Assembly& game, std::string_view name) {
    if (name != "after-credit-saved") return;
    game.Purchases().afterCreditSaved = [] {
        std::cout << "fault point after-credit-saved" << std::endl;
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    };
}
