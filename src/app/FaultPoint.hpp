// Test-only stops inside a purchase, so a check can kill the real program at
// the one moment that matters: the pack's coins and its id are saved, and the
// store has not yet been told the purchase is consumed.
#pragma once
#include <string_view>

class Assembly;

// "after-credit-saved": at that moment the program prints "fault point
// after-credit-saved" on its standard output and waits to be killed. An empty
// name installs nothing.
void InstallFaultPoint(Assembly& game, std::string_view name);
