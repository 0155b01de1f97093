// Engine log: plain lines and warnings, as the game's debug output.
// Tests can capture the lines to assert that bad input was reported.
#pragma once
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace gt {

enum class LogKind { Line, Warning };

void LogWrite(LogKind kind, std::string_view text);

// Replaces the sink (default: stderr). Returns the previous one. Pass nullptr to restore stderr.
// Lines may come from any thread; the sink is called under the log's lock, one
// line at a time, so it must not log itself.
using LogSink = std::function<void(LogKind, std::string_view)>;
LogSink SetLogSink(LogSink sink);

template <typename... Args> void Log(fmt::format_string<Args...> f, Args&&... args) {
    LogWrite(LogKind::Line, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args> void LogWarning(fmt::format_string<Args...> f, Args&&... args) {
    LogWrite(LogKind::Warning, fmt::format(f, std::forward<Args>(args)...));
}

} // namespace gt
