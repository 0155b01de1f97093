// The queue as one JSON array under one key of its store, rewritten whole (and
// atomically, by the store) on every change.
#include "services/leaderboard/online/ReportQueue.hpp"

#include "online/Crypto.hpp"
#include "platform/Log.hpp"
#include "platform/Prefs.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {
constexpr std::string_view kKey = "reports";
}

ReportQueue::ReportQueue(gt::IPrefs& store, std::size_t capacity) : _store(store), _capacity(capacity) {
    const auto text = _store.GetString(kKey);
    if (!text) return;
    // With exceptions off, malformed text gives a discarded value, which is no array, so it takes
    // the same path as valid JSON of another shape.
    const auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_array()) {
        gt::Log("GameServices: the queue of unsent scores cannot be read; it starts empty");
        // The next Save overwrites the value under kKey, so the raw text is handed over before
        // that.
        _store.KeepAside("unreadable-report-queue", *text);
        return;
    }
    std::size_t dropped = 0;
    for (const auto& e : doc) {
        // Each contains() must come before its lookup: operator[] on a const object is undefined
        // for a missing key.
        const bool ok = e.is_object() && e.contains("id") && e["id"].is_string() && e.contains("board") &&
                        e["board"].is_string() && e.contains("score") && e["score"].is_number_integer() &&
                        e.contains("replay") && e["replay"].is_string();
        // An entry whose id is not its replay's hash would be refused by the server anyway.
        if (!ok || e["id"].get<std::string>() != gt::online::Sha256Hex(e["replay"].get<std::string>())) {
            // Dropped entries stay in the store until the next Save rewrites the array.
            ++dropped;
            continue;
        }
        _reports.push_back({e["id"], e["board"], e["score"].get<std::int64_t>(), e["replay"]});
    }
    if (dropped) gt::Log("GameServices: {} unreadable unsent score(s) dropped from the queue", dropped);
}

bool ReportQueue::Save() {
    nlohmann::json doc = nlohmann::json::array();
    for (const auto& r : _reports)
        doc.push_back({{"id", r.id}, {"board", r.board}, {"score", r.score}, {"replay", r.replay}});
    if (_store.SetString(kKey, doc.dump())) return true;
    gt::Log("GameServices: the queue of unsent scores could not be saved; it holds for this session");
    return false;
}

bool ReportQueue::Add(QueuedReport report) {
    // Checked before making room, so a repeated id never pushes out the oldest report.
    if (std::any_of(_reports.begin(), _reports.end(), [&](const auto& r) { return r.id == report.id; }))
        return true;
    // With capacity 50 and 50 queued, the front goes and the new one makes 50 again. The empty
    // test keeps front() valid at capacity 0, where the queue still holds the newest report.
    if (_reports.size() >= _capacity && !_reports.empty()) {
        gt::Log("GameServices: {} scores wait to be sent; the oldest ({} on {}) makes room", _reports.size(),
                _reports.front().score, _reports.front().board);
        _reports.erase(_reports.begin());
    }
    _reports.push_back(std::move(report));
    return Save();
}

bool ReportQueue::Remove(const std::string& id) {
    const auto it = std::find_if(_reports.begin(), _reports.end(), [&](const auto& r) { return r.id == id; });
    if (it == _reports.end()) return true;
    // If the Save after this fails, the report is gone from memory but still stored, so a restart
    // can bring it back.
    _reports.erase(it);
    return Save();
}
