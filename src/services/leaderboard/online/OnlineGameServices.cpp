// The worker that talks to the leaderboard server: one job at a time from a
// queue, plus the retries of unsent reports with a growing pause. Everything it
// owns (the client, the credentials and the report queue) is touched by the
// worker thread alone; the main thread hears of changes through the dispatcher.
#include "services/leaderboard/online/OnlineGameServices.hpp"

#include "online/Crypto.hpp"
#include "platform/Log.hpp"
#include "platform/Prefs.hpp"
#include "services/leaderboard/LeaderboardTypes.hpp"
#include "services/leaderboard/online/ReportQueue.hpp"

#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The game's board identifiers, as the server names the boards.
std::string ServerBoard(std::string_view boardId) {
    // An unknown identifier gives an empty name. Callers test for that before they build a request
    // from it.
    if (boardId == LeaderboardIds::leaderboard_blitz_mode) return "blitz";
    if (boardId == LeaderboardIds::leaderboard_endless_mode) return "endless";
    return {};
}

// Anything but a JSON integer counts as 0, and the rest is held within 0 to 2147483647: -5 becomes
// 0 and 3000000000 becomes 2147483647. Without the clamp, the cast could turn a large score
// negative.
std::int32_t To32(const nlohmann::json& v) {
    const auto n = v.is_number_integer() ? v.get<std::int64_t>() : 0;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, 2147483647));
}

} // namespace

struct OnlineGameServices::Worker {
    Worker(OnlineGameServices& owner_, const Settings& s, ServerAddress address)
        : owner(owner_), settings(s), server(s.address),
          credentialStore(s.dataFolder, kCredentialsFile, gt::FileAccess::OwnerOnly),
          queueStore(s.dataFolder, kQueueFile), queue(queueStore),
          client(std::move(address), s.timeouts, s.caFile), backoff(s.firstRetry) {
        // Credentials are kept per server address, so pointing the game at another
        // server never hands one server's secret to another.
        const auto player = credentialStore.GetString(server + " player");
        const auto secret = credentialStore.GetString(server + " secret");
        // Both values must have the exact form or neither is used. The credentials then stay
        // empty, and the next SignIn() asks the server for a new player.
        if (player && secret && gt::online::IsLowerHex(*player, 32) && gt::online::IsLowerHex(*secret, 64))
            credentials =
                PlayerCredentials{*player, *secret, credentialStore.GetString(server + " name").value_or("")};
    }

    // Kept apart from the constructor so that the owner can read the loaded credentials and the
    // queue before a second thread exists.
    void Start() {
        thread = std::thread([this] { Run(); });
    }

    void Stop() {
        {
            // The flag changes under the mutex, so the worker cannot test it, miss the change and
            // then sleep through the wake-up. The lock is released before the join, because Run()
            // needs it in order to leave.
            std::lock_guard lock(m);
            stopping = true;
        }
        client.Stop(); // a request in flight ends now
        wake.notify_all();
        // Run() returns at its next look at the flag, so jobs still in the deque are dropped
        // together with their callbacks.
        if (thread.joinable()) thread.join();
    }

    void Push(std::function<void()> job) {
        {
            std::lock_guard lock(m);
            jobs.push_back(std::move(job));
        }
        // One wake-up is enough, since the worker is the only thread that waits.
        wake.notify_one();
    }

    void Run() {
        // cpp-httplib (and OpenSSL under it) write to sockets without MSG_NOSIGNAL, so
        // a write to a connection the server has dropped could raise SIGPIPE, whose
        // default ends the game. Blocked on this thread only, such a write fails with
        // EPIPE and the report waits in the queue; the rest of the game is untouched.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m);
                // Wakes for a stop, a new job or a retry that is due. With retryAt at its maximum
                // no retry is planned, and the thread sleeps until it is notified. A waiting job
                // goes before a due retry, which then follows as soon as the deque is empty.
                wake.wait_until(lock, retryAt,
                                [&] { return stopping || !jobs.empty() || Clock::now() >= retryAt; });
                if (stopping) return;
                if (!jobs.empty()) {
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
            }
            // Runs with the mutex released, so Push() on the main thread does not wait for a
            // network request.
            if (job)
                job();
            else
                FlushQueue(); // the retry pause is over
        }
    }

    // ---- on the worker thread only ----

    // Tells the main thread who is signed in and how many reports wait.
    void Publish() {
        // The values are copied here because the action runs later on the main thread, when the
        // worker may already have changed its own.
        const bool in = signedIn;
        const PlayerCredentials who = credentials.value_or(PlayerCredentials{});
        const std::size_t unsent = queue.Reports().size();
        owner.PostBack([in, who, unsent](OnlineGameServices& self) {
            self._signedIn = in;
            self._player = who.player;
            self._name = who.name;
            self._unsent = unsent;
        });
    }

    // Creates a player when there are no credentials and otherwise signs in with the stored ones.
    // After it returns true, credentials is set; Send() and the rename job rely on that.
    bool SignIn() {
        ServerReply r;
        if (!credentials) {
            r = client.SignInNew(settings.playerName);
            if (r.Ok()) {
                credentials = PlayerCredentials{r.body.value("player", ""), r.body.value("secret", ""),
                                                r.body.value("name", "")};
                if (!gt::online::IsLowerHex(credentials->player, 32) ||
                    !gt::online::IsLowerHex(credentials->secret, 64)) {
                    // Dropped so that a later attempt asks for a new player instead of signing
                    // with unusable values.
                    credentials.reset();
                    gt::Log("GameServices: the leaderboard server's sign-in answer is not usable");
                    return false;
                }
                if (!credentialStore.SetStrings({{server + " player", credentials->player},
                                                 {server + " secret", credentials->secret},
                                                 {server + " name", credentials->name}}))
                    gt::Log("GameServices: the online sign-in could not be saved; it holds for this session");
            }
        } else {
            r = client.SignInAgain(*credentials);
            // The server's name wins over the stored one, for example after a rename made
            // elsewhere.
            if (r.Ok() && r.body.value("name", "") != credentials->name) {
                credentials->name = r.body.value("name", "");
                credentialStore.SetString(server + " name", credentials->name);
            }
        }
        if (!r.Ok()) gt::Log("GameServices: online sign-in failed: {}", r.error);
        // A failed attempt also clears an earlier sign-in, so the next report signs in again
        // before it is sent.
        signedIn = r.Ok();
        Publish();
        return signedIn;
    }

    // Sends one queued report; it leaves the queue once the server has decided.
    ReportDelivery Send(const QueuedReport& report) {
        // Needs credentials, so callers make sure of signedIn first. An unreachable server leaves
        // the report queued, while a refusal removes it, because sending it again would not change
        // the answer.
        const ServerReply r = client.Report(*credentials, report.board, report.score, report.replay);
        if (r.kind == ServerReply::Kind::Unreachable) return ReportDelivery::Queued;
        queue.Remove(report.id);
        if (r.Ok()) return ReportDelivery::Stored;
        gt::Log("GameServices: the leaderboard server refused a score of {} on {}: {}", report.score,
                report.board, r.error);
        return ReportDelivery::Refused;
    }

    void FlushQueue() {
        // Cleared before anything else: a time already past would make the wait in Run() return at
        // once, over and over. RetryLater() sets a new time if this pass fails.
        retryAt = Clock::time_point::max();
        if (queue.Empty()) return;
        if (!signedIn && !SignIn()) return RetryLater();
        // A copy, because Send() removes reports from the queue while this loop is running.
        const std::vector<QueuedReport> waiting = queue.Reports();
        for (const auto& report : waiting)
            if (Send(report) == ReportDelivery::Queued) {
                // Reports sent earlier in this pass have already left the queue, so the count of
                // unsent ones may have changed even though the pass failed.
                Publish();
                return RetryLater();
            }
        // The pause goes back to its shortest only after a pass in which the server decided on
        // every waiting report.
        backoff = settings.firstRetry;
        Publish();
    }

    // Uses the current pause, then doubles it for the next time up to the longest. With a first
    // pause of 5 seconds and a longest of 60, the pauses are 5, 10, 20, 40, 60 and 60 again.
    void RetryLater() {
        retryAt = Clock::now() + backoff;
        backoff = std::min(backoff * 2, settings.longestRetry);
    }

    OnlineGameServices& owner;
    Settings settings;
    std::string server;
    gt::FilePrefs credentialStore;
    // Must stay declared before queue, which is constructed from it; members are built in the
    // order of their declaration.
    gt::FilePrefs queueStore;
    ReportQueue queue;
    LeaderboardClient client;
    std::optional<PlayerCredentials> credentials;
    bool signedIn = false;
    std::chrono::milliseconds backoff;
    Clock::time_point retryAt = Clock::time_point::max();

    std::thread thread;
    // Guards jobs and stopping, the two members that both threads use while the worker runs.
    std::mutex m;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
};

std::unique_ptr<OnlineGameServices>
OnlineGameServices::Create(Settings settings, MainThreadPost post,
                           std::function<std::optional<std::string>()> replayOfGame) {
    auto address = ServerAddress::Parse(settings.address);
    // An address that cannot be parsed ends in a log line and a null pointer, so the caller has to
    // check the result.
    if (!address) {
        gt::Log("GameServices: '{}' is not a leaderboard server address (http://host:port)",
                settings.address);
        return nullptr;
    }
    return std::unique_ptr<OnlineGameServices>(new OnlineGameServices(
        std::move(settings), std::move(*address), std::move(post), std::move(replayOfGame)));
}

OnlineGameServices::OnlineGameServices(Settings settings, ServerAddress address, MainThreadPost post,
                                       std::function<std::optional<std::string>()> replayOfGame)
    : _post(std::move(post)), _replayOfGame(std::move(replayOfGame)),
      _worker(std::make_unique<Worker>(*this, settings, std::move(address))) {
    // The worker's own state is read directly here, which is possible only because its thread
    // starts further down. After Start(), news of it arrives through Publish().
    if (_worker->credentials) {
        _player = _worker->credentials->player;
        _name = _worker->credentials->name;
    }
    _unsent = _worker->queue.Reports().size();
    _worker->Start();
    // Reports left from an earlier run go out as soon as the server answers.
    if (_unsent) OnWorker([](Worker& w) { w.FlushQueue(); });
}

OnlineGameServices::~OnlineGameServices() {
    // Joins the thread while the other members still exist, because jobs use this object and post
    // through it.
    _worker->Stop();
}

// The raw pointer stays valid because the job runs on that worker's own thread, which is joined
// before the Worker is destroyed.
void OnlineGameServices::OnWorker(std::function<void(Worker&)> job) {
    _worker->Push([w = _worker.get(), job = std::move(job)] { job(*w); });
}

// Hands an action to the main thread from either side. The watcher is tested when the action's
// turn comes, before the object is touched, so an action that outlives the object does nothing.
void OnlineGameServices::PostBack(std::function<void(OnlineGameServices&)> action) {
    _post([this, alive = _life.Watcher(), action = std::move(action)] {
        if (alive) action(*this);
    });
}

void OnlineGameServices::Authenticate(std::function<void(bool)> done) {
    OnWorker([this, done = std::move(done)](Worker& w) {
        const bool ok = w.SignIn(); // publishes who is signed in before `done` runs
        // Runs before `done` is posted, so the caller hears back only after the waiting reports
        // have been tried. Their outcome does not change `ok`.
        if (ok) w.FlushQueue();
        PostBack([ok, done](OnlineGameServices&) {
            if (done) done(ok);
        });
    });
}

void OnlineGameServices::ReportScore(std::int64_t score, std::string_view boardId,
                                     std::function<void(ReportResult)> done) {
    const std::string board = ServerBoard(boardId);
    // The replay is fetched during the call, on the calling thread, and not in the job, which may
    // run when another game is already under way. It is not asked for when the board is unknown.
    std::optional<std::string> replay =
        board.empty() ? std::nullopt : (_replayOfGame ? _replayOfGame() : std::nullopt);
    if (board.empty() || !replay || replay->empty()) {
        if (board.empty())
            gt::Log("GameServices: no online board is called '{}'; the score is not reported", boardId);
        else
            gt::Log("GameServices: this game has no replay to prove its score; it is not reported online");
        // The refusal also goes through the dispatcher, so `done` is not called from inside
        // ReportScore().
        PostBack([done = std::move(done)](OnlineGameServices&) {
            if (done) done(ReportDelivery::Refused);
        });
        return;
    }
    // A braced list is evaluated from left to right, so the hash is taken before the replay is
    // moved away. Changing this to a call with parentheses would lose that guarantee.
    QueuedReport report{gt::online::Sha256Hex(*replay), board, score, std::move(*replay)};
    OnWorker([this, report = std::move(report), done = std::move(done)](Worker& w) {
        // Into the file first: from here on, a crash or an outage cannot lose it.
        w.queue.Add(report);
        ReportDelivery delivery = ReportDelivery::Queued;
        // When the sign-in fails, the delivery stays Queued and the report waits for the retry
        // like any other unsent one.
        if (w.signedIn || w.SignIn()) delivery = w.Send(report);
        if (delivery == ReportDelivery::Queued)
            w.RetryLater();
        else
            w.FlushQueue(); // the server answers: send what waited before
        // FlushQueue() returns without publishing when the queue is empty, so the new count is
        // published here.
        w.Publish();
        PostBack([delivery, done](OnlineGameServices&) {
            if (done) done(delivery);
        });
    });
}

void OnlineGameServices::LoadScores(std::string_view boardId, std::function<void(const ScoreQuery&)> done) {
    const std::string board = ServerBoard(boardId);
    OnWorker([this, board, done = std::move(done)](Worker& w) {
        ScoreQuery query;
        // For an unknown board no request is made; the default reply counts as unreachable, so
        // `done` receives a query whose success is false.
        const ServerReply top = board.empty() ? ServerReply{} : w.client.Top(board, w.settings.pageSize);
        // The key is tested before it is read, because operator[] on a constant JSON object must
        // not be used with a missing key.
        if (top.Ok() && top.body.contains("entries") && top.body["entries"].is_array()) {
            query.success = true;
            for (const auto& e : top.body["entries"])
                if (e.is_object())
                    query.scores.push_back({e.value("player", ""), To32(e.value("rank", nlohmann::json(0))),
                                            To32(e.value("score", nlohmann::json(0)))});
            // Needs only a stored player id, not a sign-in, because the rank request is unsigned.
            // If it fails, localUser stays unset and the board still counts as loaded.
            if (w.credentials) {
                const ServerReply own = w.client.Rank(board, w.credentials->player);
                if (own.Ok())
                    query.localUser =
                        GameScore{w.credentials->player, To32(own.body.value("rank", nlohmann::json(0))),
                                  To32(own.body.value("score", nlohmann::json(0)))};
            }
            if (!w.queue.Empty()) w.FlushQueue(); // the server answers again
        } else if (!board.empty()) {
            gt::Log("GameServices: the {} board could not be loaded: {}", board, top.error);
        }
        PostBack([query = std::move(query), done](OnlineGameServices&) {
            if (done) done(query);
        });
    });
}

void OnlineGameServices::LoadUsers(std::vector<std::string> userIds,
                                   std::function<void(const std::vector<UserProfile>&)> done) {
    OnWorker([this, ids = std::move(userIds), done = std::move(done)](Worker& w) {
        std::vector<UserProfile> profiles;
        // Asks for at most 100 ids per request: 250 ids go out as 0 to 99, 100 to 199 and 200 to
        // 249. An empty list makes no request, and `done` gets an empty result.
        for (std::size_t at = 0; at < ids.size(); at += 100) {
            const std::vector<std::string> part(
                ids.begin() + static_cast<std::ptrdiff_t>(at),
                ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), at + 100)));
            const ServerReply r = w.client.Profiles(part);
            if (!r.Ok() || !r.body.contains("profiles") || !r.body["profiles"].is_array()) {
                gt::Log("GameServices: player names could not be loaded: {}", r.error);
                // Profiles from earlier parts are kept, so `done` may receive only some of the
                // players asked for.
                break;
            }
            for (const auto& p : r.body["profiles"])
                if (p.is_object()) profiles.push_back({p.value("player", ""), p.value("name", "")});
        }
        PostBack([profiles = std::move(profiles), done](OnlineGameServices&) {
            if (done) done(profiles);
        });
    });
}

void OnlineGameServices::ShowLeaderboardUI() {
    if (showScreen)
        showScreen();
    else
        gt::Log("GameServices: the online leaderboards have no screen of their own");
}

void OnlineGameServices::SetPlayerName(std::string name, std::function<void(bool)> done) {
    OnWorker([this, name = std::move(name), done = std::move(done)](Worker& w) {
        bool ok = false;
        std::string stored;
        // Renaming needs a signed-in player. On a first run this creates one under the name from
        // the settings and then renames it.
        if (w.signedIn || w.SignIn()) {
            const ServerReply r = w.client.Rename(*w.credentials, name);
            ok = r.Ok();
            if (ok) {
                // The name in the server's answer is kept, not the one asked for, as the server
                // may have changed it.
                stored = r.body.value("name", "");
                w.credentials->name = stored;
                w.credentialStore.SetString(w.server + " name", stored);
            } else {
                gt::Log("GameServices: the name could not be changed: {}", r.error);
            }
        }
        PostBack([ok, stored, done](OnlineGameServices& self) {
            // Updated before `done` runs, so the callback already sees the new name.
            if (ok) self._name = stored;
            if (done) done(ok);
        });
    });
}
