// Downloads of text documents and PNG icons, as the game's services need them.
// A client fetches off the main thread (no frame ever waits for the network)
// and hands every answer to the main thread through the dispatcher it was given.
//
// Lifetime: a request's callback runs at most once, on the main thread, and never
// after its WebRequest handle was cancelled or destroyed. Destroying a client
// abandons the requests it still runs (their callbacks never run). Handles may
// outlive their client.
#pragma once
#include "platform/Image.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace gt {

// Runs a posted action on the main thread in a coming frame. Must accept posts
// from any thread.
using MainThreadDispatcher = std::function<void(std::function<void()>)>;

// What a download may cost and where it may come from. Every figure is a setting
// so tests can shorten them.
struct WebLimits {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{30'000}; // the whole request, redirects included
    // A transfer slower than this many bytes per second for lowSpeedTime ends.
    std::int64_t lowSpeedBytesPerSecond = 1024;
    std::chrono::seconds lowSpeedTime{10};
    std::size_t maxDocumentBytes = 1024 * 1024;
    std::size_t maxIconBytes = 256 * 1024;
    int maxIconWidth = 512;
    int maxIconHeight = 512;
    int maxRedirects = 5; // each to the scheme the request started with
    // file:// addresses are read only below this folder (the shipped assets);
    // empty refuses every file:// address.
    std::string fileRoot;
    // Certificate authorities to trust instead of the system's (a test server's
    // own authority). Peers are always verified; this only says against what.
    std::string caFile;
};

enum class WebError {
    None,
    BadAddress,       // not an address at all
    SchemeRefused,    // not http, https or an allowed file://
    Unreachable,      // no such host, connection refused, no such file
    ConnectTimeout,   // no connection within connectTimeout
    Timeout,          // not finished within totalTimeout
    TooSlow,          // below the low-speed limit for too long
    TooLarge,         // the body is over its cap
    HttpStatus,       // the server answered, but not with 2xx
    RedirectRefused,  // a redirect to another scheme
    TooManyRedirects, // more than maxRedirects
    Tls,              // the peer's certificate or the secure channel failed
    NotAnImage,       // an icon body that is no readable PNG
    ImageTooLarge,    // an icon over maxIconWidth x maxIconHeight
    Failed,           // anything else the transfer reported
};

std::string_view ToString(WebError error);

// One answer. `body` holds a document's text; `image` a decoded icon.
struct WebResult {
    WebError error = WebError::None;
    long status = 0;    // the HTTP status when a server answered; 0 for file:// and transport failures
    std::string detail; // what went wrong, for the log
    std::string body;
    std::shared_ptr<const Image> image;

    bool Ok() const { return error == WebError::None; }
};

using WebCallback = std::function<void(WebResult)>;

namespace detail {
// Shared by a handle, the client's transfer and the posted answer. `cancelled`
// is read by the download thread; `callback` is only touched on the main thread.
struct WebRequestState {
    std::atomic<bool> cancelled{false};
    WebCallback callback;
};
// Posts `result` to the main thread, where it reaches the callback unless the
// request was cancelled by then. Logs one line there for a failure.
void Deliver(const MainThreadDispatcher& dispatch, std::shared_ptr<WebRequestState> state, std::string url,
             WebResult result);
} // namespace detail

// The caller's handle of one request. Move-only; destroying it cancels.
class [[nodiscard]] WebRequest {
public:
    WebRequest() = default;
    explicit WebRequest(std::shared_ptr<detail::WebRequestState> state) : _state(std::move(state)) {}
    WebRequest(WebRequest&&) noexcept = default;
    WebRequest& operator=(WebRequest&& other) noexcept {
        if (this != &other) {
            Cancel();
            _state = std::move(other._state);
        }
        return *this;
    }
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    ~WebRequest() { Cancel(); }

    // Main thread only. The callback will not run; a running transfer is abandoned.
    void Cancel() {
        if (!_state) return;
        _state->cancelled.store(true, std::memory_order_relaxed);
        _state->callback = nullptr;
        _state.reset();
    }
    // True while the callback is still to come.
    bool Pending() const { return _state && _state->callback; }

private:
    std::shared_ptr<detail::WebRequestState> _state;
};

class IWebClient {
public:
    virtual ~IWebClient() = default;

    // GET of a text document, at most maxDocumentBytes.
    virtual WebRequest GetText(std::string url, WebCallback done) = 0;
    // GET of a PNG icon, at most maxIconBytes and maxIconWidth x maxIconHeight,
    // decoded off the main thread; `image` is set on success.
    virtual WebRequest GetImage(std::string url, WebCallback done) = 0;
};

// "file://" followed by the absolute form of `path`, escaped where an address needs it.
std::string FileUrl(std::string_view path);

} // namespace gt
