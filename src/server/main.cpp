// gemtide-server: the online leaderboards in front of Redis. Parses the command
// line, serves HTTP (or HTTPS with a certificate) until SIGINT or SIGTERM, and
// prints the address it listens on as its first line, so scripts can wait for it.
#include "server/LeaderboardService.hpp"
#include "server/ServerLog.hpp"
#include "server/ServerOptions.hpp"

#include <httplib.h>

#include <signal.h>
#include <sys/socket.h>

#include <cstdio>
#include <memory>
#include <thread>

using namespace gt::server;

int main(int argc, char** argv) {
    const ServerOptionsResult parsed = ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::fputs(ServerUsage(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "gemtide-server: %s\n%s", parsed.error.c_str(), ServerUsage());
        return 2;
    }
    const ServerOptions& o = parsed.options;

    // Stop signals are taken by one thread with sigwait; every other thread (and
    // every verifier child, which resets its mask) starts with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<LeaderboardService> service;
    try {
        service = std::make_unique<LeaderboardService>(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gemtide-server: %s\n", e.what());
        return 2;
    }

    std::unique_ptr<httplib::Server> http;
    const bool tls = !o.tlsCert.empty();
    if (tls) {
        auto https = std::make_unique<httplib::SSLServer>(o.tlsCert.c_str(), o.tlsKey.c_str());
        if (!https->is_valid()) {
            std::fprintf(stderr, "gemtide-server: cannot use the certificate '%s' with the key '%s'\n",
                         o.tlsCert.c_str(), o.tlsKey.c_str());
            return 2;
        }
        http = std::move(https);
    } else {
        http = std::make_unique<httplib::Server>();
    }
    const auto workers = static_cast<std::size_t>(o.workers);
    http->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    http->set_payload_max_length(2u << 20);
    http->set_tcp_nodelay(true); // replies are small: never wait for a delayed ACK
    http->set_keep_alive_max_count(100000);
    http->set_read_timeout(10);
    http->set_write_timeout(10);
    if (o.accessLog)
        http->set_logger([](const httplib::Request& req, const httplib::Response& res) {
            LogInfo("{} {} {} {}", req.remote_addr, req.method, req.path, res.status);
        });
    service->Register(*http);

    // cpp-httplib listens with a backlog of 5, which drops the connections of a
    // burst of players; the listening socket is taken here and given a real one.
    int listener = -1;
    http->set_socket_options([&listener](int fd) {
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        listener = fd;
    });
    int port = o.listen.port;
    if (port == 0)
        port = http->bind_to_any_port(o.listen.host);
    else if (!http->bind_to_port(o.listen.host, port))
        port = -1;
    if (port > 0 && listener >= 0) ::listen(listener, SOMAXCONN);
    if (port <= 0) {
        std::fprintf(stderr, "gemtide-server: cannot listen on %s\n", o.listen.ToString().c_str());
        return 1;
    }
    Endpoint bound = o.listen;
    bound.port = port;
    std::printf("gemtide-server listening on %s://%s\n", tls ? "https" : "http", bound.ToString().c_str());
    std::fflush(stdout);
    if (o.verifier.empty())
        LogWarn("{}", o.unverified
                          ? "--unverified: scores are stored as reported, without checking their replay"
                          : "no --verifier: score reports are refused");

    std::thread stopper([&http, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        LogInfo("stopping on signal {}", sig);
        http->stop();
    });
    const bool ok = http->listen_after_bind();
    if (!ok && stopper.joinable()) {
        // listening failed on its own: wake the stopper so it can end
        pthread_kill(stopper.native_handle(), SIGTERM);
    }
    stopper.join();
    return ok ? 0 : 1;
}
