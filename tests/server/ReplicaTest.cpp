// Two servers in front of a Redis primary and its replica: reports made through
// either show on both, and the boards stay readable while the primary restarts.
#include "Deployment.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace gt::servertest;
using namespace std::chrono_literals;

// One deployment goes through three phases: both servers write and read, then reads go on and
// writes fail while the primary is stopped, then writes resume. The phases build on each other,
// since the reads during the outage expect the two entries stored before it.
TEST(Replicas, ReadsKeepWorkingWhileThePrimaryRestarts) {
    Deployment d(Topology::Replicated, {"--unverified"}, {0, true});
    const TestClient first(d.Server(0).Port()), second(d.Server(1).Port());
    const auto ann = first.SignIn("Ann");
    const auto bob = second.SignIn("Bob");
    ASSERT_EQ(first.Report(ann, "blitz", 300, "ann's game").status, 200);
    ASSERT_EQ(second.Report(bob, "blitz", 200, "bob's game").status, 200);
    // Redis replicates asynchronously, so the replica may trail the primary after a write is
    // acknowledged. Both servers are compared only after this step.
    d.Settle();
    for (const TestClient* c : {&first, &second}) {
        const auto entries = c->Get("/v1/boards/blitz/top").body["entries"];
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0]["player"], ann.player);
        EXPECT_EQ(entries[1]["player"], bob.player);
    }

    d.Primary().Stop(); // a clean shutdown, as in a restart for an upgrade
    // Repeated rounds on both servers show that the reads hold up, not just that one got through.
    // Ranks start at 1, so bob's 200 behind ann's 300 is rank 2.
    for (int i = 0; i < 10; ++i)
        for (const TestClient* c : {&first, &second}) {
            const Reply top = c->Get("/v1/boards/blitz/top");
            ASSERT_EQ(top.status, 200) << "reads are served by the replica";
            EXPECT_EQ(top.body["entries"].size(), 2u);
            EXPECT_EQ(c->Get("/v1/boards/blitz/players/" + bob.player).body["rank"], 2);
            EXPECT_EQ(c->Get("/v1/profiles?ids=" + ann.player).body["profiles"].size(), 1u);
        }
    const Reply refused = second.Report(bob, "blitz", 900, "bob's best");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.Error(), "the leaderboard storage is unavailable; try again later");
    EXPECT_EQ(first.Get("/health").status, 503) << "health speaks for the primary, where writes go";

    d.Primary().Start();
    Reply stored;
    // The servers may not reach the primary again at once, so a refused report is repeated, up to
    // 50 times with 50 ms pauses. The score and replay are those refused above.
    for (int i = 0; i < 50 && stored.status != 200; ++i) {
        stored = second.Report(bob, "blitz", 900, "bob's best");
        if (stored.status != 200) std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(stored.status, 200) << stored.body;
    // 900 now beats ann's 300, which moves bob from rank 2 to rank 1.
    EXPECT_EQ(stored.body["rank"], 1);
    d.Settle();
    for (const TestClient* c : {&first, &second}) {
        const auto entries = c->Get("/v1/boards/blitz/top").body["entries"];
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0]["player"], bob.player) << "the write after the restart reached the replica";
        EXPECT_EQ(entries[0]["score"], 900);
    }
}

} // namespace
