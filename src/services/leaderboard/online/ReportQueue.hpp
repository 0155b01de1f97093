// Score reports that have not reached the leaderboard server yet, kept in a file
// of the per-user data folder so they survive a restart. A report leaves the
// queue only when the server has taken it (or refused it for good); since the
// server stores a report once by its id, sending one twice is harmless, and
// losing one is not.
//
// Lifetime: one thread at a time; the store must outlive the queue.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gt {
class IPrefs;
}

struct QueuedReport {
    std::string id;    // the replay's hash, as the server knows the report
    std::string board; // "blitz" or "endless"
    std::int64_t score = 0;
    std::string replay;

    bool operator==(const QueuedReport&) const = default;
};

class ReportQueue {
public:
    // Reads the queue `store` holds; entries that cannot be read are dropped with one log line.
    explicit ReportQueue(gt::IPrefs& store, std::size_t capacity = 50);

    // Adds a report (once per id). When full, the oldest report makes room, with
    // one log line. False when the file could not be written (the report is then
    // still queued for this run).
    bool Add(QueuedReport report);
    bool Remove(const std::string& id);

    const std::vector<QueuedReport>& Reports() const { return _reports; }
    bool Empty() const { return _reports.empty(); }

private:
    bool Save();

    gt::IPrefs& _store;
    std::size_t _capacity;
    std::vector<QueuedReport> _reports; // oldest first
};
