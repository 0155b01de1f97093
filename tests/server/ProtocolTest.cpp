// The protocol pieces the game and the server share, and the server's command
// line: digests and signatures against published test vectors, what a signature
// covers, name cleaning, and the option forms scripts rely on.
#include "online/Crypto.hpp"
#include "online/PlayerName.hpp"
#include "online/Signing.hpp"
#include "server/ServerOptions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace gt;

// Each test calls the shared code directly inside the test process, with no server or Redis, and
// compares the results with fixed expectations. The signing test also rebuilds a signature from
// CanonicalRequest and HmacSha256Hex, which ties SignRequest to those two functions. The name and
// option tests mostly run tables of inputs through one function. The tests share no state, so each
// can run alone or in any order.
TEST(Crypto, DigestsMatchPublishedVectors) {
    EXPECT_EQ(online::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // RFC 4231, test case 2.
    EXPECT_EQ(online::HmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // The argument counts bytes, not digits: 16 bytes give 32 hex digits. Two equal draws of 128
    // random bits are practically impossible, so equality here means a broken generator.
    const std::string a = online::RandomHex(16), b = online::RandomHex(16);
    EXPECT_TRUE(online::IsLowerHex(a, 32));
    EXPECT_NE(a, b);
    EXPECT_TRUE(online::TimingSafeEqual("abc", "abc"));
    EXPECT_FALSE(online::TimingSafeEqual("abc", "abd"));
    // A plain prefix must not pass: "abc" agrees with the first three characters of "abcd" and
    // still has to compare unequal.
    EXPECT_FALSE(online::TimingSafeEqual("abc", "abcd"));
}

TEST(Signing, TheSignatureCoversEveryPartOfTheRequest) {
    const std::string secret = "s3cret", player(32, 'a');
    const auto base =
        online::SignRequest(secret, player, "POST", "/v1/boards/blitz/scores", "{\"score\":5}", 1000);
    EXPECT_TRUE(online::IsValidNonce(base.nonce));
    const auto again =
        online::SignRequest(secret, player, "POST", "/v1/boards/blitz/scores", "{\"score\":5}", 1000);
    EXPECT_NE(base.nonce, again.nonce) << "every request gets a fresh nonce";

    // Signs with the nonce of `base`, not a fresh one. A new nonce would change every signature,
    // and the inequalities below would then hold whatever the other parts did.
    const auto sign = [&](std::string_view key, std::string_view method, std::string_view target,
                          std::string_view who, std::string_view time, std::string_view body) {
        return online::HmacSha256Hex(key,
                                     online::CanonicalRequest(method, target, who, time, base.nonce, body));
    };
    // This must hold before the changed requests mean anything. If the rebuilt signature did not
    // equal the real one, every entry below would differ for that reason alone, so the test stops
    // here.
    ASSERT_EQ(sign(secret, "POST", "/v1/boards/blitz/scores", player, "1000", "{\"score\":5}"),
              base.signature);
    const std::string other(32, 'b');
    // Each entry changes exactly one input of the matching call above: key, method, target,
    // player, time, body, in that order. A part left out of the canonical text would produce the
    // signature of `base` again and fail the loop.
    const std::vector<std::string> changed = {
        sign("s3creT", "POST", "/v1/boards/blitz/scores", player, "1000", "{\"score\":5}"),
        sign(secret, "GET", "/v1/boards/blitz/scores", player, "1000", "{\"score\":5}"),
        sign(secret, "POST", "/v1/boards/endless/scores", player, "1000", "{\"score\":5}"),
        sign(secret, "POST", "/v1/boards/blitz/scores", other, "1000", "{\"score\":5}"),
        sign(secret, "POST", "/v1/boards/blitz/scores", player, "1001", "{\"score\":5}"),
        sign(secret, "POST", "/v1/boards/blitz/scores", player, "1000", "{\"score\":6}"),
    };
    for (const auto& s : changed)
        EXPECT_NE(s, base.signature);
}

// Lengths 16 and 64 are accepted, 5 and 65 refused. The last two inputs have 17 and 16 characters,
// so it is the newline and the colon that rule them out, not the length.
TEST(Signing, NonceFormat) {
    EXPECT_TRUE(online::IsValidNonce("0123456789abcdef"));
    EXPECT_TRUE(online::IsValidNonce(std::string(64, 'Z')));
    EXPECT_FALSE(online::IsValidNonce("short"));
    EXPECT_FALSE(online::IsValidNonce(std::string(65, 'a')));
    EXPECT_FALSE(online::IsValidNonce("0123456789abcdef\n"));
    EXPECT_FALSE(online::IsValidNonce("0123456789abcde:"));
}

TEST(PlayerName, KeepsWhatPrintsAndDropsTheRest) {
    using namespace std::string_literals;
    // The s suffix keeps the zero byte; a plain literal would end at "Ann". Literals are split
    // before "B" and "evil" because a hex escape swallows every hex digit that follows it. A tab
    // is dropped like other control characters, not turned into a space. In the case of 19 letters
    // plus " bc", the first 20 characters end in a space, which must go too.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Ann", "Ann"},
        {"  Ann   Bob  ", "Ann Bob"},
        {"Ann\x07\nBob\r", "AnnBob"},
        {"Ann\0Bob"s, "AnnBob"},
        {"Ann\tBob", "AnnBob"},
        {"A\xC2\x85"
         "B",
         "AB"}, // C1 control (next line)
        {"\xE2\x80\xAE"
         "evil\xE2\x81\xA6",
         "evil"}, // right-to-left override, isolate
        {"zero\xE2\x80\x8Bwidth", "zerowidth"},
        {"Zo\xC3\xAB", "Zo\xC3\xAB"}, // letters beyond ASCII stay
        {"A\xFF\xC0\x80"
         "B",
         "AB"},               // a stray byte and an overlong NUL
        {"Ab\xE2\x82", "Ab"}, // cut in the middle of a character
        {"\xED\xA0\x80", ""}, // a UTF-16 surrogate is not a character
        {"\x01\x02\x7F", ""},
        {"", ""},
        {std::string(30, 'x'), std::string(20, 'x')},
        {std::string(19, 'a') + " bc", std::string(19, 'a')}, // no trailing space after the cut
        {"\xC2\xA0\xC2\xA0Lee\xE3\x80\x80Kim", "Lee Kim"},    // other spaces count as spaces
    };
    for (const auto& [raw, clean] : cases)
        EXPECT_EQ(online::CleanPlayerName(raw), clean) << "raw: " << raw;

    // 25 characters of 4 bytes each make 100 bytes. Keeping 20 characters leaves 80 bytes, while a
    // limit in bytes would leave only 20.
    std::string emoji;
    for (int i = 0; i < 25; ++i)
        emoji += "\xF0\x9F\x98\x80";
    EXPECT_EQ(online::CleanPlayerName(emoji).size(), 20u * 4) << "the limit counts characters, not bytes";
}

TEST(ServerOptions, TheFixedFormAndItsExtras) {
    using server::ParseServerOptions;
    // A refusal comes back as text in `error`, not as an exception; an empty text means the
    // options can be used.
    const auto r =
        ParseServerOptions({"--listen", "0.0.0.0:8080", "--redis", "127.0.0.1:6379", "--content", "c"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.options.listen.host, "0.0.0.0");
    EXPECT_EQ(r.options.listen.port, 8080);
    EXPECT_EQ(r.options.redis.port, 6379);
    EXPECT_EQ(r.options.contentDir, "c");
    EXPECT_FALSE(r.options.unverified);

    // Port 0 is fine for listening, although the refusals below include it for Redis. The brackets
    // around an IPv6 host are stripped on parsing and put back by ToString.
    const auto x = ParseServerOptions({"--listen", "[::1]:0", "--redis", "db:7000", "--redis-read", "r1:7001",
                                       "--redis-read", "[fd00::2]:7002", "--max-steps", "endless=99",
                                       "--trusted-proxy", "10.0.0.0/8", "--unverified", "--workers", "4"});
    ASSERT_TRUE(x.error.empty()) << x.error;
    EXPECT_EQ(x.options.listen.host, "::1");
    EXPECT_EQ(x.options.listen.ToString(), "[::1]:0");
    ASSERT_EQ(x.options.redisReads.size(), 2u);
    EXPECT_EQ(x.options.redisReads[1].host, "fd00::2");
    // The step limits are held per board: "endless" sits at index 1, and setting it leaves index 0
    // at its default of 20000.
    EXPECT_EQ(x.options.maxSteps[1], 99u);
    EXPECT_EQ(x.options.maxSteps[0], 20'000u);
    EXPECT_TRUE(x.options.unverified);
}

TEST(ServerOptions, RefusesWhatItCannotUse) {
    // Beyond the missing required options, the rows cover a missing port, port 0 for Redis, a port
    // above 65535, an IPv6 host without brackets, trailing characters after a number, an unknown
    // board, a certificate without its key, two options that contradict each other, and an option
    // at the end with no value.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--listen", "127.0.0.1:8080"},
        {"--redis", "127.0.0.1:6379"},
        {"--listen", "127.0.0.1", "--redis", "127.0.0.1:6379"},
        {"--listen", "127.0.0.1:8080", "--redis", "127.0.0.1:0"},
        {"--listen", "127.0.0.1:70000", "--redis", "127.0.0.1:6379"},
        {"--listen", "::1:80", "--redis", "127.0.0.1:6379"},
        {"--listen", "127.0.0.1:80x", "--redis", "127.0.0.1:6379"},
        {"--listen", "127.0.0.1:8080", "--redis", "127.0.0.1:6379", "--workers", "0"},
        {"--listen", "127.0.0.1:8080", "--redis", "127.0.0.1:6379", "--max-steps", "arcade=5"},
        {"--listen", "127.0.0.1:8080", "--redis", "127.0.0.1:6379", "--tls-cert", "c.pem"},
        {"--listen", "127.0.0.1:8080", "--redis", "127.0.0.1:6379", "--verifier", "v", "--unverified"},
        {"--listen", "127.0.0.1:8080", "--redis", "127.0.0.1:6379", "--verify-timeout", "soon"},
        {"--listen", "127.0.0.1:8080", "--redis", "127.0.0.1:6379", "--frobnicate"},
        {"--listen", "127.0.0.1:8080", "--redis", "127.0.0.1:6379", "--content"},
    };
    for (const auto& args : bad) {
        // The arguments are joined only for the failure message, so that a row that was wrongly
        // accepted can be recognised.
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        EXPECT_FALSE(server::ParseServerOptions(args).error.empty()) << line;
    }
}

} // namespace
