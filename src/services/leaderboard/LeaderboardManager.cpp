// Sign-in, score reports and board loads, step by step as the leaderboards work.
#include "services/leaderboard/LeaderboardManager.hpp"

#include "platform/Log.hpp"

#include <algorithm>
#include <limits>

namespace {

// Scores are 32-bit in the game; a service's wider value is held to that range
// rather than wrapped into a different number.
std::int32_t To32(std::int64_t value) {
    // Clamping happens in 64 bits, before the cast, so 3,000,000,000 becomes 2,147,483,647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// BoardName returns a reference, so its empty answer needs an object that outlives the call.
const std::string kNoName;

} // namespace

// The board names are copied here, so changing LeaderboardIds afterwards does not affect this
// manager. Login comes last, once the members it uses are ready.
LeaderboardManager::LeaderboardManager(IGameServices& services, std::function<std::int32_t()> currentScore,
                                       eBuildType buildType)
    : _services(services), _currentScore(std::move(currentScore)), _buildType(buildType) {
    if (!Inst) Inst = this;
    if (_buildType == eBuildType::Release) {
        _leaderBoardNames[eLeaderBoard::BlitzMode] = LeaderboardIds::leaderboard_blitz_mode;
        _leaderBoardNames[eLeaderBoard::EndlessMode] = LeaderboardIds::leaderboard_endless_mode;
    }
    Login();
}

LeaderboardManager::~LeaderboardManager() {
    // Destroying a later manager must leave the slot with the first one.
    if (Inst == this) Inst = nullptr;
}

const std::string& LeaderboardManager::BoardName(eLeaderBoard board) const {
    const auto it = _leaderBoardNames.find(board);
    return it == _leaderBoardNames.end() ? kNoName : it->second;
}

// A player who is already signed in only sets the flag, without calling onLoginChanged. Otherwise
// the answer arrives after this call returns, which gives the owner time to set onLoginChanged
// after construction.
void LeaderboardManager::Login() {
    if (_services.IsAuthenticated()) {
        LoginSuccess = true;
        return;
    }
    _services.Authenticate([this, alive = _life.Watcher()](bool success) {
        if (!alive) return;
        LoginSuccess = success;
        if (onLoginChanged) onLoginChanged(success);
    });
}

void LeaderboardManager::ReportScore(const std::string& leaderboardID, ReportEvent _event) {
    if (_buildType != eBuildType::Release) return;
    // The score is read now, not when the report completes, so a game started meanwhile cannot
    // change it. Without a reader, 0 is reported.
    const std::int64_t score = _currentScore ? _currentScore() : 0;
    _services.ReportScore(score, leaderboardID,
                          [alive = _life.Watcher(), _event = std::move(_event)](ReportResult result) {
                              if (alive && _event) _event(result);
                          });
}

// Loading takes two steps: LoadScores brings ranks and user ids, then LoadUsers brings the names
// to join to them. Each callback checks that the manager still exists.
void LeaderboardManager::LoadLeaderBoard(const std::string& leaderboardID, LoadEvent _event,
                                         std::function<void()> onFailed) {
    if (_buildType != eBuildType::Release) return;
    _services.LoadScores(leaderboardID, [this, alive = _life.Watcher(), _event = std::move(_event),
                                         onFailed = std::move(onFailed)](const ScoreQuery& query) mutable {
        if (!alive) return;
        if (!query.success) {
            if (onFailed) onFailed();
            return;
        }
        if (query.scores.empty()) {
            gt::Log("Load Failed");
            if (onFailed) onFailed();
            return;
        }
        // A player without an entry gets rank 0 and score 0, still under their own name.
        const GameScore own = query.localUser.value_or(GameScore{});
        UserRankInfo mine(_services.LocalUserName(), own.rank, To32(own.value));

        std::vector<std::string> ids;
        ids.reserve(query.scores.size());
        for (const GameScore& s : query.scores)
            ids.push_back(s.userId);
        gt::Log("Load Success");
        _services.LoadUsers(
            std::move(ids), [alive, scores = query.scores, mine = std::move(mine),
                             _event = std::move(_event)](const std::vector<UserProfile>& profiles) {
                if (!alive) return;
                std::vector<UserRankInfo> list;
                list.reserve(scores.size());
                for (const GameScore& s : scores) {
                    // A score whose user has no profile is left out.
                    const auto p = std::find_if(profiles.begin(), profiles.end(),
                                                [&](const UserProfile& u) { return u.id == s.userId; });
                    if (p != profiles.end()) list.emplace_back(p->userName, s.rank, To32(s.value));
                }
                // Ranks are not renumbered: if the user at rank 2 has no profile, the list shows 1
                // and 3. The stable sort keeps equal ranks in the order the service gave.
                std::stable_sort(list.begin(), list.end(), [](const UserRankInfo& a, const UserRankInfo& b) {
                    return a.rank < b.rank;
                });
                // When no profile matches, the list is empty but _event still runs; onFailed
                // covers only the first step.
                if (_event) _event(mine, std::move(list));
            });
    });
}

void LeaderboardManager::ShowLeaderBoard(const std::string& leaderboardID) {
    // The platform's screen is the general one; no board is passed to it.
    (void)leaderboardID;
    _services.ShowLeaderboardUI();
}
