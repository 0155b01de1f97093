// The local leaderboard file: every player's best score on every board, ranks
// (equal scores: the earlier report ranks first), the top entries and player
// profiles, in one SQLite file. Every statement is prepared once and takes its
// values as bound parameters.
//
// Bad files: a file that is not a database or is damaged is renamed aside (kept
// for a person to look at, never overwritten) and the next operation starts a
// fresh file; a locked or read-only file fails the operation and is left alone.
// Each failed operation writes one log line.
//
// Lifetime: main thread only. The connection opens on first use and stays open
// until the object is destroyed or the file turns out to be bad.
#pragma once
#include "services/leaderboard/GameServices.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SqliteLeaderboards {
public:
    struct Settings {
        std::string path;        // the database file; its folder must exist
        int pageSize = 25;       // entries a board query returns
        int busyTimeoutMs = 250; // how long to wait for another program's lock
    };

    explicit SqliteLeaderboards(Settings settings);
    ~SqliteLeaderboards();
    SqliteLeaderboards(const SqliteLeaderboards&) = delete;
    SqliteLeaderboards& operator=(const SqliteLeaderboards&) = delete;

    // Keeps `score` as the player's entry on `board` when it beats the stored one,
    // and the player's name as their profile. False when nothing could be saved.
    bool Report(std::string_view board, std::string_view playerId, std::string_view playerName,
                std::int64_t score);
    bool SaveProfile(std::string_view playerId, std::string_view playerName);
    // The board's top entries, best first, and `localPlayerId`'s entry; nothing on failure.
    std::optional<ScoreQuery> Load(std::string_view board, std::string_view localPlayerId);
    // The profiles of those ids that have one, in the order asked; nothing on failure.
    std::optional<std::vector<UserProfile>> Profiles(const std::vector<std::string>& ids);

    const std::string& Path() const { return _settings.path; }
    // Where the last damaged file was moved; empty if none was.
    const std::string& SetAsidePath() const { return _setAsidePath; }

private:
    enum Stmt {
        Begin,
        BeginWrite,
        Commit,
        Rollback,
        UpsertPlayer,
        UpsertScore,
        TopScores,
        OwnScore,
        FindPlayer,
        StmtCount
    };

    // Opens the file, makes the tables, checks the pages and prepares every statement.
    int Open();
    void Close();
    // Logs the one line for a failed operation and sets a damaged file aside.
    void Fail(int rc, std::string_view outcome);
    void RollbackIfOpen();

    Settings _settings;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _stmts[StmtCount] = {};
    std::string _setAsidePath;
};
