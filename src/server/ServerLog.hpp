// The server's log: one timestamped line per event on standard error, safe from
// any thread. Callers never pass secrets, signatures or request bodies to it.
#pragma once
#include <fmt/format.h>

#include <string_view>

namespace gt::server {

void ServerLogWrite(std::string_view level, std::string_view text);

template <typename... Args> void LogInfo(fmt::format_string<Args...> f, Args&&... args) {
    ServerLogWrite("info", fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args> void LogWarn(fmt::format_string<Args...> f, Args&&... args) {
    ServerLogWrite("warning", fmt::format(f, std::forward<Args>(args)...));
}

} // namespace gt::server
