// Local sign-in and the identity store, and the board calls answered from the
// SQLite file through the main-thread dispatcher.
#include "services/leaderboard/LocalGameServices.hpp"

#include "platform/Log.hpp"
#include "platform/Prefs.hpp"

#include <fmt/format.h>

#include <random>

namespace {

// Keeps one local player in the preference store under these keys and answers board calls from
// _boards. The constructor restores the identity, Authenticate fills in whatever is missing, and
// SaveIdentity writes back the id, name and signed-in flag together. Reports and loads do their
// work during the call itself, and only the answer goes through Post, which drops it once the
// object is gone. Names from storage or from the player pass through CleanName before they are
// used.
constexpr std::string_view kIdKey = "playerId";
constexpr std::string_view kNameKey = "playerName";
constexpr std::string_view kSignedInKey = "signedIn";

// Number of characters of valid UTF-8 text without control characters, or -1.
int CountPrintableUtf8(std::string_view text) {
    int count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t len = 0;
        char32_t cp = 0;
        // The lead byte gives the sequence length, and its remaining bits start the code point. A
        // stray continuation byte matches none of the patterns and is rejected.
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return -1;
        }
        // A sequence cut off by the end of the text is rejected before its missing bytes are read.
        if (i + len > text.size()) return -1;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return -1;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29
            // = 0xE9, "é".
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by length, this is the smallest code point that needs that many bytes. C0 AF
        // decodes to 0x2F, below the 0x80 minimum for two bytes, so it is refused.
        constexpr char32_t minOf[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minOf[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return -1; // overlong, surrogate
        // Refuses both control ranges, DEL, and the Unicode line and paragraph separators, so a
        // name stays on one line.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) return -1;
        ++count;
        i += len;
    }
    return count;
}

} // namespace

// Trims spaces only, so a leading tab makes the name invalid instead of being removed. The limit
// counts code points, not bytes: "é" is one. An empty result means the name was refused.
std::string LocalGameServices::CleanName(std::string_view name) {
    const auto first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    const int chars = CountPrintableUtf8(name);
    if (chars <= 0 || static_cast<std::size_t>(chars) > MaxNameLength) return {};
    return std::string(name);
}

LocalGameServices::LocalGameServices(Settings settings, gt::IPrefs& identity, MainThreadPost post,
                                     std::function<std::uint64_t()> entropy)
    : _settings(std::move(settings)), _identity(identity), _post(std::move(post)),
      _entropy(std::move(entropy)),
      _boards({_settings.databasePath, _settings.pageSize, _settings.busyTimeoutMs}) {
    if (!_entropy)
        _entropy = [] {
            std::random_device device;
            return (static_cast<std::uint64_t>(device()) << 32) ^ device();
        };
    _playerId = _identity.GetString(kIdKey).value_or("");
    _playerName = CleanName(_identity.GetString(kNameKey).value_or(""));
    _signedIn = _identity.GetString(kSignedInKey) == "true";
    // A signed-in flag without an id and a usable name is not honoured; the next Authenticate
    // supplies what is missing.
    if (_playerId.empty() || _playerName.empty()) _signedIn = false;
}

void LocalGameServices::Post(std::function<void()> action) {
    // Nothing queued may reach a destroyed layer.
    _post([alive = _life.Watcher(), action = std::move(action)] {
        if (alive) action();
    });
}

void LocalGameServices::SaveIdentity() {
    bool ok = _identity.SetString(kIdKey, _playerId);
    // Each write stands before "&& ok", so a failed one does not skip the writes after it.
    ok = _identity.SetString(kNameKey, _playerName) && ok;
    ok = _identity.SetString(kSignedInKey, _signedIn ? "true" : "false") && ok;
    if (!ok) gt::Log("GameServices: the sign-in could not be saved; it holds for this session");
}

bool LocalGameServices::IsAuthenticated() const {
    return _signedIn;
}

// An existing id and name are reused, so signing in again gives the same player. The answer is
// true even if saving fails, because the identity still holds in memory.
void LocalGameServices::Authenticate(std::function<void(bool)> done) {
    if (_playerId.empty()) {
        const std::uint64_t hi = _entropy(), lo = _entropy();
        _playerId = fmt::format("{:016x}{:016x}", hi, lo);
    }
    // The remainder is padded to four digits: 120042 gives "Player 0042".
    if (_playerName.empty()) _playerName = fmt::format("Player {:04}", _entropy() % 10000);
    _signedIn = true;
    SaveIdentity();
    // The boards learn the name with the player's first report; signing in
    // touches no board, so a damaged board file never blocks a sign-in.
    Post([done = std::move(done)] {
        if (done) done(true);
    });
}

std::string LocalGameServices::LocalUserName() const {
    return _signedIn ? _playerName : std::string();
}

std::string LocalGameServices::LocalUserId() const {
    return _signedIn ? _playerId : std::string();
}

void LocalGameServices::ReportScore(std::int64_t score, std::string_view boardId,
                                    std::function<void(ReportResult)> done) {
    bool ok = false;
    if (!_signedIn)
        gt::Log("GameServices: a score was reported while nobody is signed in; it was not saved");
    else
        ok = _boards.Report(boardId, _playerId, _playerName, score);
    // This layer answers only Stored or Refused; it never queues a score.
    Post([done = std::move(done), ok] {
        if (done) done(ok ? ReportDelivery::Stored : ReportDelivery::Refused);
    });
}

void LocalGameServices::LoadScores(std::string_view boardId, std::function<void(const ScoreQuery&)> done) {
    std::optional<ScoreQuery> query = _boards.Load(boardId, _signedIn ? _playerId : std::string_view());
    // A load without a result becomes a default ScoreQuery, whose success flag is false.
    Post([done = std::move(done), query = query.value_or(ScoreQuery{})] {
        if (done) done(query);
    });
}

void LocalGameServices::LoadUsers(std::vector<std::string> userIds,
                                  std::function<void(const std::vector<UserProfile>&)> done) {
    // A failed lookup gives an empty list, which the caller cannot tell from ids that have no
    // profiles.
    std::vector<UserProfile> profiles = _boards.Profiles(userIds).value_or(std::vector<UserProfile>{});
    Post([done = std::move(done), profiles = std::move(profiles)] {
        if (done) done(profiles);
    });
}

void LocalGameServices::ShowLeaderboardUI() {
    if (showScreen)
        showScreen();
    else
        gt::Log("GameServices: the local game services have no leaderboard screen of their own");
}

bool LocalGameServices::SetPlayerName(std::string_view name) {
    std::string clean = CleanName(name);
    if (clean.empty()) {
        gt::Log("GameServices: a player name must be 1 to {} printable characters; the name stays \"{}\"",
                MaxNameLength, _playerName);
        return false;
    }
    _playerName = std::move(clean);
    SaveIdentity();
    // The board's copy of the name is updated after the identity, and its result does not affect
    // the return value. Without an id there is no profile to update yet.
    if (!_playerId.empty()) _boards.SaveProfile(_playerId, _playerName);
    return true;
}

void LocalGameServices::RenamePlayer(std::string name, std::function<void(bool success)> done) {
    // The name has already changed when done is called; only the answer is posted.
    const bool ok = SetPlayerName(name);
    Post([ok, done = std::move(done)] {
        if (done) done(ok);
    });
}

void LocalGameServices::SignOut() {
    // The id and name are kept, so the next Authenticate brings back the same player and their
    // scores.
    _signedIn = false;
    SaveIdentity();
}
