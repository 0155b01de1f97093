// The headless backend's web: answers from a table a test or the simulator
// fills in, plus real reads of allowed file:// addresses (the shipped
// defaults). Answers pass the same address rules, body caps and PNG checks as
// the real client and always arrive through the dispatcher, never inside the call.
//
// Lifetime: main thread only. Answers already posted still reach their
// callbacks after the client is gone, unless their handles were cancelled.
#pragma once
#include "platform/WebClient.hpp"

#include <map>
#include <string>
#include <vector>

namespace gt {

class CannedWebClient final : public IWebClient {
public:
    CannedWebClient(WebLimits limits, MainThreadDispatcher dispatch);

    // `url` answers with `body` and HTTP `status`.
    void Serve(std::string url, std::string body, long status = 200);
    // `url` fails as a transfer would, with `error`.
    void Fail(std::string url, WebError error, std::string detail = "canned failure");

    WebRequest GetText(std::string url, WebCallback done) override;
    WebRequest GetImage(std::string url, WebCallback done) override;

    // Every address asked for, in order.
    const std::vector<std::string>& Asked() const { return _asked; }

private:
    struct Answer {
        WebError error = WebError::None;
        long status = 200;
        std::string body;
    };
    enum class Kind { Text, Icon };
    WebRequest Get(std::string url, WebCallback done, Kind kind);
    WebResult Resolve(const std::string& url, Kind kind) const;

    WebLimits _limits;
    MainThreadDispatcher _dispatch;
    std::map<std::string, Answer, std::less<>> _answers;
    std::vector<std::string> _asked;
};

} // namespace gt
