// Log sink: stderr by default, replaceable for tests. Safe to call from any
// thread: lines are written one at a time, whole, under one lock.
#include "platform/Log.hpp"

#include <cstdio>
#include <mutex>

namespace gt {
namespace {
struct SinkSlot {
    std::mutex lock;
    LogSink sink;
};
SinkSlot& Slot() {
    static SinkSlot slot;
    return slot;
}
} // namespace

void LogWrite(LogKind kind, std::string_view text) {
    SinkSlot& slot = Slot();
    std::lock_guard<std::mutex> hold(slot.lock);
    if (slot.sink) {
        slot.sink(kind, text);
        return;
    }
    std::fprintf(stderr, "%s%.*s\n", kind == LogKind::Warning ? "warning: " : "",
                 static_cast<int>(text.size()), text.data());
}

LogSink SetLogSink(LogSink sink) {
    SinkSlot& slot = Slot();
    std::lock_guard<std::mutex> hold(slot.lock);
    LogSink old = std::move(slot.sink);
    slot.sink = std::move(sink);
    return old;
}

} // namespace gt
