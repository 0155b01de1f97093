// Log sink: stderr by default, replaceable for tests.
#include "platform/Log.hpp"

#include <cstdio>

namespace gt {
namespace {
LogSink& Sink() {
    static LogSink sink;
    return sink;
}
} // namespace

void LogWrite(LogKind kind, std::string_view text) {
    if (auto& s = Sink()) {
        s(kind, text);
        return;
    }
    std::fprintf(stderr, "%s%.*s\n", kind == LogKind::Warning ? "warning: " : "",
                 static_cast<int>(text.size()), text.data());
}

LogSink SetLogSink(LogSink sink) {
    LogSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

} // namespace gt
