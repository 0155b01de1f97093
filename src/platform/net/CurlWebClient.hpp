// The real web client: libcurl on one download thread that runs every transfer
// side by side, with the limits of WebLimits, peers always verified, redirects
// only to the scheme a request started with, and answers posted to the main
// thread through the dispatcher.
//
// Lifetime: construct and destroy on the main thread. The destructor abandons
// running transfers (their callbacks never run) and joins the thread.
#pragma once
#include "platform/WebClient.hpp"

#include <memory>

namespace gt {

class CurlWebClient final : public IWebClient {
public:
    CurlWebClient(WebLimits limits, MainThreadDispatcher dispatch);
    ~CurlWebClient() override;
    CurlWebClient(const CurlWebClient&) = delete;
    CurlWebClient& operator=(const CurlWebClient&) = delete;

    WebRequest GetText(std::string url, WebCallback done) override;
    WebRequest GetImage(std::string url, WebCallback done) override;

    const WebLimits& Limits() const;

private:
    struct Worker;
    std::unique_ptr<Worker> _worker;
};

} // namespace gt
