// Shared by the service tests: a main-thread queue the test drains itself, a
// temporary folder per test, and a capture of the log lines.
#pragma once
#include "platform/Log.hpp"
#include "services/MainThread.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace svc_test {

// Stands in for the engine's main-thread queue: any thread posts, the test
// thread runs what was posted when it drains.
class MainQueue {
public:
    MainThreadPost Poster() {
        return [this](std::function<void()> action) {
            std::lock_guard lock(_mutex);
            _actions.push_back(std::move(action));
            _posted.notify_all();
        };
    }
    // Runs everything posted so far (and whatever that posts in turn); returns how many ran.
    int Drain() {
        int ran = 0;
        for (;;) {
            std::vector<std::function<void()>> batch;
            {
                std::lock_guard lock(_mutex);
                batch.swap(_actions);
            }
            if (batch.empty()) return ran;
            for (auto& a : batch) {
                a();
                ++ran;
            }
        }
    }
    // Drains until `done` holds or `timeout` passes; false on time-out.
    bool DrainUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            Drain();
            if (done()) return true;
            std::unique_lock lock(_mutex);
            if (!_posted.wait_until(lock, end, [this] { return !_actions.empty(); })) return done();
        }
    }
    std::size_t Pending() {
        std::lock_guard lock(_mutex);
        return _actions.size();
    }

private:
    std::mutex _mutex;
    std::condition_variable _posted;
    std::vector<std::function<void()>> _actions;
};

// A fresh folder under the system's temporary folder, removed afterwards.
struct TempFolder {
    gt::test::TempDir dir{"gemtide-svc"};
    std::filesystem::path path = dir.Path();
    std::string File(const std::string& name) const { return (path / name).string(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Collects the log lines written while it lives.
struct LogCapture {
    std::vector<std::string> lines;
    std::mutex mutex;
    LogCapture() {
        gt::SetLogSink([this](gt::LogKind, std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        });
    }
    ~LogCapture() { gt::SetLogSink(nullptr); }
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
};

} // namespace svc_test
