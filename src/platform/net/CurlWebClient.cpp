// libcurl behind IWebClient: one download thread drives a multi handle, so a
// slow icon never holds up the others, and nothing here runs on the main thread
// except taking requests. Files of the shipped folder are read on that thread
// without curl, which is loaded with the first web address. Failures travel in
// the answer and are logged where it is delivered, on the main thread, next to
// the game's own lines.
#include "platform/net/CurlWebClient.hpp"

#include "platform/Log.hpp"
#include "platform/net/CurlLibrary.hpp"
#include "platform/net/WebShared.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace gt {
namespace {

enum class Kind { Text, Icon };

struct Job {
    std::shared_ptr<detail::WebRequestState> state;
    std::string url;
    Kind kind = Kind::Text;
};

struct Transfer {
    Job job;
    net::CheckedAddress address;
    CURL* easy = nullptr;
    std::string body;
    std::size_t cap = 0;
    bool overCap = false;
    char error[CURL_ERROR_SIZE] = {};
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Checked as it arrives: a body without a length (chunked, compressed) stops at the cap.
    if (bytes > t->cap - t->body.size()) {
        t->overCap = true;
        return 0;
    }
    t->body.append(data, bytes);
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* t = static_cast<const Transfer*>(user);
    return t->job.state->cancelled.load(std::memory_order_relaxed) ? 1 : 0;
}

bool IsTlsFailure(CURLcode code) {
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return false;
    }
}

// A file of the shipped folder, as curl's file transfer answers it: the whole body within
// `cap`, a file that cannot be opened unreachable.
WebResult ReadFile(const std::string& path, std::size_t cap) {
    WebResult r;
    // Only a regular file is read: opening a FIFO must not wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) close(fd);
        r.error = WebError::Unreachable;
        r.detail = fmt::format("Couldn't open file {}", path);
        return r;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > cap) {
        close(fd);
        r.error = WebError::TooLarge;
        r.detail = fmt::format("the body is over {} bytes", cap);
        return r;
    }
    // One byte more than the cap tells a file that grew meanwhile.
    std::string body(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    while (got < body.size()) {
        const ssize_t n = read(fd, body.data() + got, body.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            r.error = WebError::Failed;
            r.detail = fmt::format("could not read {}", path);
            return r;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got > cap) {
            close(fd);
            r.error = WebError::TooLarge;
            r.detail = fmt::format("the body is over {} bytes", cap);
            return r;
        }
    }
    close(fd);
    body.resize(got);
    r.body = std::move(body);
    return r;
}

} // namespace

struct CurlWebClient::Worker {
    WebLimits limits;
    MainThreadDispatcher dispatch;
    // Both set on the download thread with the first web transfer, curl first, multi under the
    // mutex: whoever sees multi under the mutex may use both.
    const net::CurlLibrary* curl = nullptr;
    CURLM* multi = nullptr;

    std::mutex mutex;             // guards incoming, stop and the setting of multi
    std::condition_variable wake; // the download thread before there is a multi handle to wake
    std::vector<Job> incoming;
    bool stop = false;

    std::vector<std::unique_ptr<Transfer>> active; // download thread only
    std::thread thread;

    Worker(WebLimits l, MainThreadDispatcher d) : limits(std::move(l)), dispatch(std::move(d)) {
        if (!dispatch) {
            Log("Web client without a main-thread dispatcher: its answers are dropped");
            dispatch = [](std::function<void()>) {};
        }
        thread = std::thread([this] { Run(); });
    }

    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stop = true;
            if (multi) curl->multi_wakeup(multi);
        }
        wake.notify_all();
        thread.join();
        if (!multi) return;
        for (auto& t : active) {
            curl->multi_remove_handle(multi, t->easy);
            curl->easy_cleanup(t->easy);
        }
        curl->multi_cleanup(multi);
    }

    WebRequest Submit(std::string url, WebCallback done, Kind kind) {
        auto state = std::make_shared<detail::WebRequestState>();
        state->callback = std::move(done);
        {
            std::lock_guard lock(mutex);
            incoming.push_back(Job{state, std::move(url), kind});
            if (multi) curl->multi_wakeup(multi);
        }
        wake.notify_one();
        return WebRequest(std::move(state));
    }

    void Run() {
        std::vector<Job> jobs;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                // Until the first web transfer there is no multi handle to wait on.
                if (!multi) wake.wait(lock, [this] { return stop || !incoming.empty(); });
                if (stop) return;
                jobs.swap(incoming);
            }
            for (Job& job : jobs)
                Start(std::move(job));
            jobs.clear();
            if (!multi) continue; // files only so far, all answered

            int running = 0;
            curl->multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* msg = curl->multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                CURL* easy = msg->easy_handle;
                const CURLcode code = msg->data.result;
                Finish(easy, code);
            }
            DropCancelled();
            // Woken at once by a new request or the destructor; the short wait while
            // transfers run bounds how long a cancelled one keeps its connection.
            curl->multi_poll(multi, nullptr, 0, active.empty() ? 60'000 : 100, nullptr);
        }
    }

    void Start(Job job) {
        if (job.state->cancelled.load(std::memory_order_relaxed)) return;
        net::AddressCheck check = net::CheckAddress(job.url, limits);
        if (!check.address) {
            WebResult r;
            r.error = check.error;
            r.detail = std::move(check.detail);
            detail::Deliver(dispatch, std::move(job.state), std::move(job.url), std::move(r));
            return;
        }
        const std::size_t cap = job.kind == Kind::Text ? limits.maxDocumentBytes : limits.maxIconBytes;
        if (check.address->scheme == net::Scheme::File) {
            WebResult r = ReadFile(check.address->filePath, cap);
            if (r.Ok() && job.kind == Kind::Icon) r = net::IconResult(r.body, limits);
            detail::Deliver(dispatch, std::move(job.state), std::move(job.url), std::move(r));
            return;
        }
        if (std::string why; !StartCurl(why)) {
            WebResult r;
            r.error = WebError::Failed;
            r.detail = std::move(why);
            detail::Deliver(dispatch, std::move(job.state), std::move(job.url), std::move(r));
            return;
        }
        auto t = std::make_unique<Transfer>();
        t->job = std::move(job);
        t->address = std::move(*check.address);
        t->cap = cap;
        t->easy = curl->easy_init();
        if (!t->easy) {
            WebResult r;
            r.error = WebError::Failed;
            r.detail = "no transfer handle";
            detail::Deliver(dispatch, std::move(t->job.state), std::move(t->job.url), std::move(r));
            return;
        }
        Configure(*t);
        curl->multi_add_handle(multi, t->easy);
        active.push_back(std::move(t));
    }

    // Loads curl and makes the multi handle, on the first web transfer.
    bool StartCurl(std::string& why) {
        if (multi) return true;
        if (!curl) curl = net::Curl(&why);
        if (!curl) return false;
        CURLM* m = curl->multi_init();
        if (!m) {
            why = "no transfer handle";
            return false;
        }
        std::lock_guard lock(mutex);
        multi = m;
        return true;
    }

    void Configure(Transfer& t) const {
        CURL* e = t.easy;
        const std::string scheme(net::SchemeName(t.address.scheme));
        curl->easy_setopt(e, CURLOPT_URL, t.address.url.c_str());
        curl->easy_setopt(e, CURLOPT_PRIVATE, &t);
        curl->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl->easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
        // Only the request's own scheme, for the request and for every redirect.
        curl->easy_setopt(e, CURLOPT_PROTOCOLS_STR, scheme.c_str());
        curl->easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, scheme.c_str());
        curl->easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl->easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
        curl->easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
        curl->easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeout.count()));
        curl->easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.lowSpeedBytesPerSecond));
        curl->easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedTime.count()));
        curl->easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.cap));
        curl->easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl->easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl->easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl->easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl->easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        // Peers are always verified, against the system's authorities or the configured ones.
        curl->easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl->easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!limits.caFile.empty()) curl->easy_setopt(e, CURLOPT_CAINFO, limits.caFile.c_str());
        curl->easy_setopt(e, CURLOPT_ACCEPT_ENCODING, ""); // the cap counts decoded bytes
        curl->easy_setopt(e, CURLOPT_USERAGENT, "Gemtide");
    }

    WebResult Outcome(Transfer& t, CURLcode code) const {
        long status = 0;
        curl->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        WebResult r;
        r.status = status;
        const std::string said = t.error[0] ? std::string(t.error) : std::string(curl->easy_strerror(code));
        if (code == CURLE_OK) {
            if (status < 200 || status > 299) {
                r.error = WebError::HttpStatus;
                r.detail = fmt::format("the server answered {}", status);
                return r;
            }
            if (t.job.kind == Kind::Icon) {
                WebResult icon = net::IconResult(t.body, limits);
                icon.status = status;
                return icon;
            }
            r.body = std::move(t.body);
            return r;
        }
        r.detail = said;
        if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
            r.error = WebError::TooLarge;
            r.detail = fmt::format("the body is over {} bytes", t.cap);
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            curl_off_t connected = 0;
            curl->easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connected);
            if (connected == 0)
                r.error = WebError::ConnectTimeout;
            else if (said.find("too slow") != std::string::npos)
                r.error = WebError::TooSlow;
            else
                r.error = WebError::Timeout;
        } else if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY ||
                   code == CURLE_COULDNT_CONNECT || code == CURLE_REMOTE_FILE_NOT_FOUND) {
            r.error = WebError::Unreachable;
        } else if (code == CURLE_TOO_MANY_REDIRECTS) {
            r.error = WebError::TooManyRedirects;
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
            // The request's own scheme is always enabled, so this is a redirect elsewhere.
            r.error = WebError::RedirectRefused;
        } else if (IsTlsFailure(code)) {
            r.error = WebError::Tls;
        } else {
            r.error = WebError::Failed;
        }
        return r;
    }

    void Finish(CURL* easy, CURLcode code) {
        for (std::size_t i = 0; i < active.size(); ++i) {
            if (active[i]->easy != easy) continue;
            std::unique_ptr<Transfer> t = std::move(active[i]);
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
            const bool cancelled = t->job.state->cancelled.load(std::memory_order_relaxed);
            WebResult r;
            if (!cancelled) r = Outcome(*t, code);
            curl->multi_remove_handle(multi, easy);
            curl->easy_cleanup(easy);
            if (!cancelled)
                detail::Deliver(dispatch, std::move(t->job.state), std::move(t->job.url), std::move(r));
            return;
        }
    }

    void DropCancelled() {
        for (std::size_t i = 0; i < active.size();) {
            if (!active[i]->job.state->cancelled.load(std::memory_order_relaxed)) {
                ++i;
                continue;
            }
            curl->multi_remove_handle(multi, active[i]->easy);
            curl->easy_cleanup(active[i]->easy);
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
};

CurlWebClient::CurlWebClient(WebLimits limits, MainThreadDispatcher dispatch)
    : _worker(std::make_unique<Worker>(std::move(limits), std::move(dispatch))) {}

CurlWebClient::~CurlWebClient() = default;

WebRequest CurlWebClient::GetText(std::string url, WebCallback done) {
    return _worker->Submit(std::move(url), std::move(done), Kind::Text);
}

WebRequest CurlWebClient::GetImage(std::string url, WebCallback done) {
    return _worker->Submit(std::move(url), std::move(done), Kind::Icon);
}

const WebLimits& CurlWebClient::Limits() const {
    return _worker->limits;
}

} // namespace gt
