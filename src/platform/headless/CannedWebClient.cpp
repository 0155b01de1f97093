// Canned answers and file reads under the same rules as the real downloads.
#include "platform/headless/CannedWebClient.hpp"

#include "platform/Log.hpp"
#include "platform/net/WebShared.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

namespace gt {

// Works out each answer during the call, from a table keyed by the exact address or else from a
// file, and posts it through the dispatcher. Both getters go through Get, which records the
// address, has Resolve build the result and hands it to Deliver. Because the table is read at the
// time of the request, an answer must be registered before it is asked for.
CannedWebClient::CannedWebClient(WebLimits limits, MainThreadDispatcher dispatch)
    : _limits(std::move(limits)), _dispatch(std::move(dispatch)) {
    if (!_dispatch) {
        Log("Web client without a main-thread dispatcher: its answers are dropped");
        // Calling an empty std::function throws, so a dispatcher that does nothing takes its
        // place.
        _dispatch = [](std::function<void()>) {};
    }
}

void CannedWebClient::Serve(std::string url, std::string body, long status) {
    _answers[std::move(url)] = Answer{WebError::None, status, std::move(body)};
}

void CannedWebClient::Fail(std::string url, WebError error, std::string detail) {
    // For a failure the body field carries the detail text, and Resolve reads it back as such.
    _answers[std::move(url)] = Answer{error, 0, std::move(detail)};
}

WebRequest CannedWebClient::GetText(std::string url, WebCallback done) {
    return Get(std::move(url), std::move(done), Kind::Text);
}

WebRequest CannedWebClient::GetImage(std::string url, WebCallback done) {
    return Get(std::move(url), std::move(done), Kind::Icon);
}

WebRequest CannedWebClient::Get(std::string url, WebCallback done, Kind kind) {
    _asked.push_back(url);
    auto state = std::make_shared<detail::WebRequestState>();
    state->callback = std::move(done);
    WebResult result = Resolve(url, kind);
    // The state is shared, not moved, here: cancelling the returned handle must clear the same
    // callback the posted action tests.
    detail::Deliver(_dispatch, state, std::move(url), std::move(result));
    return WebRequest(std::move(state));
}

WebResult CannedWebClient::Resolve(const std::string& url, Kind kind) const {
    WebResult r;
    net::AddressCheck check = net::CheckAddress(url, _limits);
    if (!check.address) {
        r.error = check.error;
        r.detail = std::move(check.detail);
        return r;
    }
    std::string body;
    // A canned answer takes precedence over a file, but only after the address check, so a refused
    // address fails even if it was served.
    if (const auto it = _answers.find(url); it != _answers.end()) {
        if (it->second.error != WebError::None) {
            r.error = it->second.error;
            r.detail = it->second.body;
            return r;
        }
        r.status = it->second.status;
        if (r.status < 200 || r.status > 299) {
            r.error = WebError::HttpStatus;
            r.detail = fmt::format("the server answered {}", r.status);
            return r;
        }
        body = it->second.body;
    } else if (check.address->scheme == net::Scheme::File) {
        std::ifstream in(check.address->filePath, std::ios::binary);
        if (!in) {
            r.error = WebError::Unreachable;
            r.detail = "no such file";
            return r;
        }
        body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        r.error = WebError::HttpStatus;
        r.status = 404;
        r.detail = "no canned answer";
        return r;
    }

    const std::size_t cap = kind == Kind::Text ? _limits.maxDocumentBytes : _limits.maxIconBytes;
    // A body of exactly the cap passes; one byte more fails.
    if (body.size() > cap) {
        r.error = WebError::TooLarge;
        r.detail = fmt::format("the body is over {} bytes", cap);
        return r;
    }
    if (kind == Kind::Icon) {
        WebResult icon = net::IconResult(body, _limits);
        // IconResult starts a fresh result with status 0, so the status is copied over: 200 by
        // default for a canned icon, 0 for a file.
        icon.status = r.status;
        return icon;
    }
    r.body = std::move(body);
    return r;
}

} // namespace gt
