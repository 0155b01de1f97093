// The server's input guards that need no Redis: whose address a request is
// counted under (forwarded addresses believed only from trusted proxies), which
// paths of the content folder can be read, and how the read limit refills.
#include "Processes.hpp"
#include "server/ClientAddress.hpp"
#include "server/ContentFolder.hpp"
#include "server/RateLimits.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace gt::server;

TEST(ClientAddress, ForwardedAddressesCountOnlyFromTrustedProxies) {
    std::string error;
    const auto proxies = TrustedProxies::Parse({"10.0.0.5", "192.168.0.0/16", "fd00::/8"}, error);
    ASSERT_TRUE(proxies) << error;
    struct Case {
        const char* peer;
        const char* forwarded;
        const char* client;
    };
    const Case cases[] = {
        {"203.0.113.7", "", "203.0.113.7"},
        {"203.0.113.7", "1.2.3.4", "203.0.113.7"},    // not a proxy of ours: the header is ignored
        {"10.0.0.5", "198.51.100.9", "198.51.100.9"}, // our proxy says who it served
        {"10.0.0.5", "6.6.6.6, 198.51.100.9",
         "198.51.100.9"}, // the client's own claim (left) is not believed
        {"10.0.0.5", "6.6.6.6, 198.51.100.9, 192.168.4.4", "198.51.100.9"}, // two proxies of ours in a row
        {"10.0.0.5", "192.168.1.1,192.168.1.2", "192.168.1.1"},             // only proxies: the farthest one
        {"10.0.0.5", "not-an-address", "10.0.0.5"}, // garbage from a proxy: counted under the proxy
        {"10.0.0.6", "198.51.100.9", "10.0.0.6"},   // an exact address, not a prefix
        {"fd12::1", "2001:db8::7", "2001:db8::7"},
        {"::ffff:10.0.0.5", "198.51.100.9", "198.51.100.9"}, // IPv4 seen through an IPv6 socket
        {"192.168.255.255", "198.51.100.9", "198.51.100.9"},
        {"192.169.0.1", "198.51.100.9", "192.169.0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proxies->ClientAddress(c.peer, c.forwarded), c.client) << c.peer << " / " << c.forwarded;

    for (const char* bad : {"10.0.0.0/33", "fd00::/129", "10.0.0/8", "proxy.example", "10.0.0.0/", "/8"})
        EXPECT_FALSE(TrustedProxies::Parse({bad}, error)) << bad;
}

TEST(ContentFolder, ServesFilesInsideAndNothingElse) {
    gt::servertest::TempDir dir;
    namespace fs = std::filesystem;
    const fs::path root = fs::path(dir.Path()) / "content";
    fs::create_directories(root / "MoreGame" / "Datas");
    fs::create_directories(root / "MoreGame" / "Images");
    std::ofstream(root / "MoreGame" / "Datas" / "AppConfig.csv") << "category,name,icon,packagename\n";
    std::ofstream(root / "MoreGame" / "Images" / "gem.png") << "png";
    std::ofstream(root / "MoreGame" / ".hidden.csv") << "x";
    std::ofstream(root / "MoreGame" / "notes.sh") << "x";
    std::ofstream(fs::path(dir.Path()) / "secret.txt") << "outside";
    fs::create_symlink(fs::path(dir.Path()) / "secret.txt", root / "MoreGame" / "link.txt");
    fs::create_directory(root / "MoreGame" / "folder.csv");

    const ContentFolder folder(root.string());
    const auto csv = folder.Resolve("MoreGame/Datas/AppConfig.csv");
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->contentType, "text/csv; charset=utf-8");
    EXPECT_TRUE(folder.Resolve("MoreGame/Images/gem.png"));

    for (const char* bad :
         {"../secret.txt", "MoreGame/../../secret.txt", "MoreGame/./Datas/AppConfig.csv", "/etc/passwd",
          "MoreGame//Datas/AppConfig.csv", "MoreGame/.hidden.csv", "MoreGame/notes.sh", "MoreGame/link.txt",
          "MoreGame/folder.csv", "MoreGame/missing.csv", "MoreGame\\Datas\\AppConfig.csv",
          "MoreGame/Datas/AppConfig.csv\n", ""})
        EXPECT_FALSE(folder.Resolve(bad)) << bad;

    EXPECT_THROW(ContentFolder((root / "nothing").string()), std::runtime_error);
}

TEST(RateLimits, ReadsRefillPerSecondPerAddress) {
    // Reads never reach Redis, so no store is needed for them.
    gt::server::RedisNodes nodes({"127.0.0.1", 1}, {});
    LeaderboardStore store(nodes);
    RateLimits limits(store, {0, 0, 0, 10});
    const auto t0 = std::chrono::steady_clock::now();
    int allowed = 0;
    for (int i = 0; i < 25; ++i)
        allowed += limits.AllowRead("198.51.100.1", t0);
    EXPECT_EQ(allowed, 10) << "a burst of one second's worth";
    EXPECT_TRUE(limits.AllowRead("198.51.100.2", t0)) << "another address has its own bucket";
    EXPECT_FALSE(limits.AllowRead("198.51.100.1", t0 + std::chrono::milliseconds(50)));
    EXPECT_TRUE(limits.AllowRead("198.51.100.1", t0 + std::chrono::milliseconds(150)));
}

} // namespace
