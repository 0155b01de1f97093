// What the download tests share: a real HTTP server on 127.0.0.1 (a free port,
// stopped with the test), a main-thread queue that stands in for the game's
// dispatcher, and PNG files made in memory.
#pragma once
#include "platform/WebClient.hpp"

#include <fmt/format.h>
#include <httplib.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gt {
// Readable failures: errors print by name.
inline void PrintTo(WebError error, std::ostream* os) {
    *os << ToString(error);
}
} // namespace gt

namespace nettest {

using namespace std::chrono_literals;

// Handlers are registered on `server` before Start. Handlers that wait use Nap,
// which ends early when the server stops, so a test never waits on teardown.
class TestServer {
public:
    httplib::Server server;

    TestServer() = default;
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;
    ~TestServer() { Stop(); }

    void Start() {
        _port = server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { server.listen_after_bind(); });
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!server.is_running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
    }
    void Stop() {
        _stopping = true;
        server.stop();
        if (_thread.joinable()) _thread.join();
    }

    int Port() const { return _port; }
    std::string Url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", _port, path); }
    bool Stopping() const { return _stopping; }
    void Nap(std::chrono::milliseconds d) const {
        const auto until = std::chrono::steady_clock::now() + d;
        while (!_stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
    }

private:
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

// The game's main-thread queue in miniature: any thread posts, the test's thread runs.
class MainQueue {
public:
    gt::MainThreadDispatcher Dispatcher() {
        return [this](std::function<void()> action) {
            std::lock_guard lock(_mutex);
            _queue.push_back(std::move(action));
            _cv.notify_all();
        };
    }

    // Runs what was posted so far; returns how many actions ran.
    int Pump() {
        std::vector<std::function<void()>> now;
        {
            std::lock_guard lock(_mutex);
            now.swap(_queue);
        }
        for (auto& a : now)
            a();
        return static_cast<int>(now.size());
    }

    // Pumps (calling `frame` after each pump, if given) until `done` holds or the time is up.
    template <typename Done>
    bool RunUntil(Done done, std::chrono::milliseconds timeout, const std::function<void()>& frame = {}) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            Pump();
            if (frame) frame();
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::unique_lock lock(_mutex);
            _cv.wait_for(lock, 2ms, [this] { return !_queue.empty(); });
        }
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    std::vector<std::function<void()>> _queue;
};

// A PNG of `w` x `h`: a flat colour, or noise (which does not compress).
inline std::string MakePng(int w, int h, bool noise = false) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (noise) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            pixels[i] = static_cast<std::uint8_t>(x);
        } else {
            pixels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : 40 * (i % 4 + 1));
        }
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&img, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&img, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

} // namespace nettest
