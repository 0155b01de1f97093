// The leaderboard file: schema, the cached statements, reports, board queries,
// profiles, and what happens to a file that is locked, read-only or damaged.
#include "services/leaderboard/SqliteLeaderboards.hpp"

#include "platform/Log.hpp"
#include "platform/Prefs.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace {

// One table of profiles, one of best scores. `seq` orders reports: a best score
// takes the next number when it is reached, so of two equal scores the one
// reached first has the lower number and ranks first.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS players(id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS scores(board TEXT NOT NULL, player TEXT NOT NULL, score INTEGER NOT NULL,"
    " seq INTEGER NOT NULL, PRIMARY KEY(board, player))",
    "CREATE INDEX IF NOT EXISTS scores_by_rank ON scores(board, score DESC, seq ASC)",
};

// Stmt in the header indexes this array: Open() prepares kStatements[i] into _stmts[i], so both
// lists must keep the same order. OwnScore counts the entries ahead of the player and adds one.
// With 500 (seq 3), 500 (seq 7) and 400 on a board, the second 500 has one entry ahead and ranks
// 2, and the 400 ranks 3. UpsertScore changes a row just for a higher score, so repeating a best
// score keeps its old seq and its place among equals.
constexpr const char* kStatements[] = {
    /* Begin */ "BEGIN",
    /* BeginWrite */ "BEGIN IMMEDIATE",
    /* Commit */ "COMMIT",
    /* Rollback */ "ROLLBACK",
    /* UpsertPlayer */
    "INSERT INTO players(id, name) VALUES(?1, ?2)"
    " ON CONFLICT(id) DO UPDATE SET name = excluded.name WHERE name <> excluded.name",
    /* UpsertScore */
    "INSERT INTO scores(board, player, score, seq)"
    " VALUES(?1, ?2, ?3, (SELECT COALESCE(MAX(seq), 0) + 1 FROM scores))"
    " ON CONFLICT(board, player) DO UPDATE SET score = excluded.score, seq = excluded.seq"
    " WHERE excluded.score > scores.score",
    /* TopScores */
    "SELECT player, score FROM scores WHERE board = ?1 ORDER BY score DESC, seq ASC LIMIT ?2",
    /* OwnScore */
    "SELECT s.score, 1 + (SELECT COUNT(*) FROM scores o WHERE o.board = s.board"
    " AND (o.score > s.score OR (o.score = s.score AND o.seq < s.seq)))"
    " FROM scores s WHERE s.board = ?1 AND s.player = ?2",
    /* FindPlayer */ "SELECT name FROM players WHERE id = ?1",
};
// Catches an entry added or dropped here, but two swapped entries still pass. The 9 must follow
// StmtCount when the enum changes.
static_assert(std::size(kStatements) == 9);

// Extended result codes carry detail above the low byte, so that byte is cut out before comparing.
// SQLITE_CORRUPT_INDEX, for example, is 779, and 779 & 0xff gives 11, which is SQLITE_CORRUPT.
bool IsDamaged(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Turns a result code into the reason for the log line. The low byte picks the case, while the
// default passes the full code on so that SQLite can describe it.
std::string Why(int rc) {
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "it is locked by another program";
    case SQLITE_READONLY:
        return "it is read-only";
    case SQLITE_CANTOPEN:
        return "it cannot be opened";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "it is damaged";
    case SQLITE_FULL:
        return "the disk is full";
    default:
        return sqlite3_errstr(rc);
    }
}

// Resets a statement and clears its bindings when it goes out of scope.
struct StmtUse {
    sqlite3_stmt* s;
    ~StmtUse() {
        // A null statement is skipped. Resetting keeps the bound values, so clearing them is a
        // step of its own; without it, a later use that missed a parameter would run with the
        // previous value.
        if (s) {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    }
};

// SQLITE_TRANSIENT makes SQLite copy the text before the call returns, so the view may end right
// after it. The length is passed along, so no terminating zero is needed.
int BindText(sqlite3_stmt* s, int index, std::string_view text) {
    return sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The text is fetched before its byte count, because fetching may convert the column and change
// its length. A NULL column becomes an empty string.
std::string ColumnText(sqlite3_stmt* s, int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

// Runs a statement that returns no rows.
int StepDone(sqlite3_stmt* s) {
    // The result code is taken before the guard resets the statement, so the cached statement can
    // run again after success and failure alike. A returned row would count as an error, since
    // SQLITE_ROW is passed on unchanged.
    StmtUse use{s};
    const int rc = sqlite3_step(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

} // namespace

SqliteLeaderboards::SqliteLeaderboards(Settings settings) : _settings(std::move(settings)) {}

SqliteLeaderboards::~SqliteLeaderboards() {
    Close();
}

// Statements go first, because sqlite3_close refuses to close a connection that still has some.
// Finalizing null does nothing, so this also cleans up after an Open() that stopped halfway. The
// pointers are cleared so that a second call is harmless and the next Open() starts from nothing.
void SqliteLeaderboards::Close() {
    for (sqlite3_stmt*& s : _stmts) {
        sqlite3_finalize(s);
        s = nullptr;
    }
    if (_db) sqlite3_close(_db);
    _db = nullptr;
}

int SqliteLeaderboards::Open() {
    // A connection is kept only when every step below succeeded, so a set _db means that all the
    // statements are ready.
    if (_db) return SQLITE_OK;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(_settings.path.c_str(), &_db, flags, nullptr);
    if (rc == SQLITE_OK) {
        // From here on, result codes carry detail above the low byte, which is why IsDamaged() and
        // Why() mask them.
        sqlite3_extended_result_codes(_db, 1);
        sqlite3_busy_timeout(_db, _settings.busyTimeoutMs);
    }
    // The schema statements run once per connection and are not kept.
    for (const char* sql : kSchema) {
        // Carries a failed open, or the first failed schema statement, past the rest of the loop,
        // so rc keeps the first error.
        if (rc != SQLITE_OK) break;
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(_db, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(s);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
    }
    // A file whose header is fine can still have damaged pages: check it once.
    if (rc == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(_db, "PRAGMA quick_check", -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(s);
            // The check answers with a single row "ok", or with rows that describe problems, so
            // the first row decides. Anything else is turned into SQLITE_CORRUPT, which makes
            // Fail() move the file aside.
            if (rc == SQLITE_ROW) rc = ColumnText(s, 0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
        }
        sqlite3_finalize(s);
    }
    for (int i = 0; rc == SQLITE_OK && i < StmtCount; ++i)
        rc = sqlite3_prepare_v3(_db, kStatements[i], -1, SQLITE_PREPARE_PERSISTENT, &_stmts[i], nullptr);
    // Even a failed open can leave a handle behind, and Close() releases it. With _db null again,
    // the next operation tries the whole opening afresh.
    if (rc != SQLITE_OK) Close();
    return rc;
}

void SqliteLeaderboards::RollbackIfOpen() {
    // Autocommit is off only inside a transaction. SQLite ends the transaction itself on some
    // errors, and a ROLLBACK after that would fail in turn, so the state is asked for first.
    if (_db && !sqlite3_get_autocommit(_db)) StepDone(_stmts[Rollback]);
}

void SqliteLeaderboards::Fail(int rc, std::string_view outcome) {
    // Must come before Close(), which finalizes the cached ROLLBACK statement.
    RollbackIfOpen();
    if (!IsDamaged(rc)) {
        gt::Log("Leaderboards: {}: {} ({})", outcome, _settings.path, Why(rc));
        // A lock or a permission may be gone next time; open afresh then.
        Close();
        return;
    }
    // The connection has to be gone before the rename, or it would go on using the moved file, and
    // some systems refuse to rename an open one.
    Close();
    const std::string aside = _settings.path + ".damaged-" + gt::UtcStampForNames();
    std::error_code ec;
    std::filesystem::rename(_settings.path, aside, ec);
    if (ec) {
        gt::Log("Leaderboards: {}: {} is damaged and could not be moved aside ({})", outcome, _settings.path,
                ec.message());
        return;
    }
    // Set only after the rename succeeded, so SetAsidePath() names a file that was really moved.
    _setAsidePath = aside;
    // A journal left beside the damaged file belongs to it, not to the fresh one.
    std::filesystem::rename(_settings.path + "-journal", aside + "-journal", ec);
    gt::Log("Leaderboards: {}: {} is damaged; kept as {}, the next report starts a fresh file", outcome,
            _settings.path, aside);
}

bool SqliteLeaderboards::Report(std::string_view board, std::string_view playerId,
                                std::string_view playerName, std::int64_t score) {
    int rc = Open();
    // Null when Open() failed; the rc checks below then keep both pointers from being used.
    sqlite3_stmt* player = _stmts[UpsertPlayer];
    sqlite3_stmt* upsert = _stmts[UpsertScore];
    // BEGIN IMMEDIATE takes the write lock now, so the busy timeout is spent here and not between
    // the two writes. Name and score are then committed together or not at all.
    if (rc == SQLITE_OK) rc = StepDone(_stmts[BeginWrite]);
    if (rc == SQLITE_OK) {
        BindText(player, 1, playerId);
        BindText(player, 2, playerName);
        rc = StepDone(player);
    }
    if (rc == SQLITE_OK) {
        BindText(upsert, 1, board);
        BindText(upsert, 2, playerId);
        sqlite3_bind_int64(upsert, 3, score);
        // A score that does not beat the stored one changes no row but still ends in SQLITE_DONE.
        // Report() then returns true, and the name is saved all the same.
        rc = StepDone(upsert);
    }
    if (rc == SQLITE_OK) rc = StepDone(_stmts[Commit]);
    if (rc != SQLITE_OK) {
        Fail(rc, "the score was not saved");
        return false;
    }
    return true;
}

// A single statement is its own transaction in SQLite, so no BEGIN or COMMIT is needed here.
bool SqliteLeaderboards::SaveProfile(std::string_view playerId, std::string_view playerName) {
    int rc = Open();
    sqlite3_stmt* player = _stmts[UpsertPlayer];
    if (rc == SQLITE_OK) {
        BindText(player, 1, playerId);
        BindText(player, 2, playerName);
        rc = StepDone(player);
    }
    if (rc != SQLITE_OK) {
        Fail(rc, "the player name was not saved");
        return false;
    }
    return true;
}

std::optional<ScoreQuery> SqliteLeaderboards::Load(std::string_view board, std::string_view localPlayerId) {
    int rc = Open();
    sqlite3_stmt* top = _stmts[TopScores];
    sqlite3_stmt* own = _stmts[OwnScore];
    // Both queries read one snapshot, so the own rank matches the list.
    if (rc == SQLITE_OK) rc = StepDone(_stmts[Begin]);

    ScoreQuery query;
    if (rc == SQLITE_OK) {
        StmtUse use{top};
        BindText(top, 1, board);
        sqlite3_bind_int(top, 2, _settings.pageSize);
        while ((rc = sqlite3_step(top)) == SQLITE_ROW) {
            GameScore& s = query.scores.emplace_back();
            s.userId = ColumnText(top, 0);
            s.value = sqlite3_column_int64(top, 1);
            // The size already counts the new entry, so the ranks run 1, 2, 3 in row order.
            s.rank = static_cast<std::int32_t>(query.scores.size());
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK) {
        // The own entry is looked up apart from the list, so a player at rank 40 still gets one
        // when the page ends at 25. A player without a score on this board leaves localUser unset,
        // which is not a failure.
        StmtUse use{own};
        BindText(own, 1, board);
        BindText(own, 2, localPlayerId);
        rc = sqlite3_step(own);
        if (rc == SQLITE_ROW) {
            query.localUser =
                GameScore{std::string(localPlayerId), static_cast<std::int32_t>(sqlite3_column_int64(own, 1)),
                          sqlite3_column_int64(own, 0)};
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    if (rc == SQLITE_OK) rc = StepDone(_stmts[Commit]);
    if (rc != SQLITE_OK) {
        Fail(rc, "the board was not loaded");
        return std::nullopt;
    }
    query.success = true;
    return query;
}

// Looks the ids up one at a time. Unknown ids are skipped, so the result can be shorter than the
// list asked for, and a repeated id gives a repeated profile. One failed lookup discards the
// profiles already found.
std::optional<std::vector<UserProfile>> SqliteLeaderboards::Profiles(const std::vector<std::string>& ids) {
    int rc = Open();
    sqlite3_stmt* find = _stmts[FindPlayer];
    std::vector<UserProfile> profiles;
    for (std::size_t i = 0; rc == SQLITE_OK && i < ids.size(); ++i) {
        StmtUse use{find};
        BindText(find, 1, ids[i]);
        rc = sqlite3_step(find);
        if (rc == SQLITE_ROW) {
            profiles.push_back(UserProfile{ids[i], ColumnText(find, 0)});
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) {
        Fail(rc, "the player profiles were not loaded");
        return std::nullopt;
    }
    return profiles;
}
