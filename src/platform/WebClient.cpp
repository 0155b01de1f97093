// What every web client shares: error names, the hand-over of answers to the
// main thread with their one log line, icon bodies turned into pictures, and
// file addresses for shipped folders.
#include "platform/WebClient.hpp"

#include "platform/Log.hpp"
#include "platform/net/WebShared.hpp"

#include <filesystem>

namespace gt {

// Carries a finished transfer to its caller: Deliver posts the result through the dispatcher, and
// the posted action logs a failure with ToString's wording and LoggableUrl's shortened address
// before it runs the callback. IconResult prepares the result of an icon body ahead of that
// hand-over. The callback held in the shared request state marks a request as still wanted, so
// Deliver tests it when the action runs, not when it is posted. FileUrl stands apart and only
// builds addresses.
std::string_view ToString(WebError error) {
    switch (error) {
    case WebError::None:
        return "ok";
    case WebError::BadAddress:
        return "bad address";
    case WebError::SchemeRefused:
        return "scheme refused";
    case WebError::Unreachable:
        return "unreachable";
    case WebError::ConnectTimeout:
        return "connect time-out";
    case WebError::Timeout:
        return "time-out";
    case WebError::TooSlow:
        return "too slow";
    case WebError::TooLarge:
        return "too large";
    case WebError::HttpStatus:
        return "HTTP status";
    case WebError::RedirectRefused:
        return "redirect refused";
    case WebError::TooManyRedirects:
        return "too many redirects";
    case WebError::Tls:
        return "secure channel failed";
    case WebError::NotAnImage:
        return "not an image";
    case WebError::ImageTooLarge:
        return "image too large";
    case WebError::Failed:
        return "failed";
    }
    return "failed";
}

namespace detail {
void Deliver(const MainThreadDispatcher& dispatch, std::shared_ptr<WebRequestState> state, std::string url,
             WebResult result) {
    // The action owns the state, address and result, so it stays valid after the client or the
    // handle is gone. It is mutable because the result is moved out of it.
    dispatch([state = std::move(state), url = std::move(url), result = std::move(result)]() mutable {
        if (!state->callback) return; // cancelled on the main thread meanwhile
        if (!result.Ok()) {
            if (result.status != 0)
                Log("Download failed: {}: {} {} ({})", net::LoggableUrl(url), ToString(result.error),
                    result.status, result.detail);
            else
                Log("Download failed: {}: {} ({})", net::LoggableUrl(url), ToString(result.error),
                    result.detail);
        }
        // The request is over: its handle reports not pending from here on.
        WebCallback callback = std::move(state->callback);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly to make
        // Pending false. Running the local copy lets the callback cancel or destroy its own handle
        // without destroying the function being executed.
        state->callback = nullptr;
        callback(std::move(result));
    });
}
} // namespace detail

std::string FileUrl(std::string_view path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(path), ec);
    // If the absolute form cannot be found, the path is used as given; generic_string supplies
    // forward slashes.
    const std::string text = (ec ? std::filesystem::path(path) : p).generic_string();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned bytes keep the shift below within 0 to 15: a space, 0x20, becomes %20, and byte
    // 0xC3 becomes %C3.
    for (const unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

namespace net {

std::string LoggableUrl(std::string_view url) {
    // Queries and credentials can carry tokens; the log keeps scheme, host and path.
    url = url.substr(0, url.find_first_of("?#"));
    std::string out(url);
    if (const auto scheme = out.find("://"); scheme != std::string::npos) {
        const auto hostStart = scheme + 3;
        const auto hostEnd = out.find('/', hostStart);
        // Searching backwards from the first slash after the host finds the last @ of the host
        // part, so user:pw@host/a@b is kept as host/a@b.
        const auto at = out.rfind('@', hostEnd == std::string::npos ? out.size() : hostEnd);
        if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
    }
    return out;
}

WebResult IconResult(std::string_view bytes, const WebLimits& limits) {
    WebResult result;
    DecodedImage decoded = DecodePng(bytes, limits.maxIconWidth, limits.maxIconHeight);
    switch (decoded.error) {
    case ImageDecodeError::None:
        result.image = std::move(decoded.image);
        break;
    case ImageDecodeError::TooLarge:
        result.error = WebError::ImageTooLarge;
        break;
    case ImageDecodeError::NotPng:
    case ImageDecodeError::Corrupt:
        result.error = WebError::NotAnImage;
        break;
    }
    // The decoder's detail is passed on in every case; after an error the image stays null.
    result.detail = std::move(decoded.detail);
    return result;
}

} // namespace net
} // namespace gt
