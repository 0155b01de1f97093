// The interface's part of a recorded game (replay/Interface.hpp): a control's
// answer and an asynchronous result are recorded with their steps and come back
// in exactly those steps when the game is replayed, while the live calls of the
// replayed game are ignored.
#include "replay/Interface.hpp"
#include "app/HeadlessGame.hpp"
#include "board/GameManager.hpp"
#include "platform/Behaviour.hpp"
#include "replay/Playback.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using Moment = std::pair<std::uint64_t, int>; // step, value

// A stand-in for the popups and the reward flow: what it does, and when, is
// fixed by its step count; what it receives is written down. It runs on the
// interface clock, as popups do.
class Control : public gt::Behaviour {
public:
    Control() : gt::Behaviour(gt::TimeDomain::Interface) {}
    void Update() override {
        // The player answers at step 100 (a replay ignores that and answers by itself).
        const std::optional<int> live = step == 100 ? std::optional<int>(7) : std::nullopt;
        if (auto a = replay::Answer("test-answer", live)) answers.emplace_back(step, *a);
        if (step == 150) replay::Await("reward", [this](int v) { rewards.emplace_back(step, v); });
        if (step == 400) replay::Arrive("reward", 3, [this](int v) { rewards.emplace_back(step, v); });
        ++step;
    }
    std::uint64_t step = 0;
    std::vector<Moment> answers, rewards;
};

struct Played {
    std::vector<Moment> answers, rewards;
    replay::Playback::Outcome outcome;
};

Played Play(HeadlessGame::Settings s, std::uint64_t steps) {
    HeadlessGame game(std::move(s));
    EXPECT_TRUE(game.Ok());
    std::unique_ptr<Control> control;
    {
        gt::WorldScope scope(game.World());
        control = std::make_unique<Control>();
    }
    for (std::uint64_t i = 0; i < steps && !(game.Playback() && game.Playback()->Done()); ++i)
        game.Step();
    Played r{control->answers, control->rewards, {}};
    if (game.Playback()) r.outcome = game.Playback()->Result();
    gt::WorldScope scope(game.World());
    control.reset();
    return r;
}

TEST(ReplayInterface, AnswersAndResultsComeBackInTheirSteps) {
    std::vector<replay::Replay> recorded;
    HeadlessGame::Settings live;
    live.seed = 3;
    live.recorded = [&recorded](const replay::Replay& r) { recorded.push_back(r); };
    const Played first = Play(live, 100 * 60);
    ASSERT_EQ(recorded.size(), 1u);
    const replay::Replay& r = recorded.front();
    ASSERT_EQ(r.Ending()->kind, replay::Event::Kind::End);

    // As recorded: the answer and the result in their steps.
    EXPECT_EQ(first.answers, (std::vector<Moment>{{100, 7}}));
    EXPECT_EQ(first.rewards, (std::vector<Moment>{{400, 3}}));
    const auto count = [&r](replay::Event::Kind k) {
        return std::count_if(r.events.begin(), r.events.end(),
                             [k](const replay::Event& e) { return e.kind == k; });
    };
    EXPECT_EQ(count(replay::Event::Kind::Answer), 1);
    EXPECT_EQ(count(replay::Event::Kind::Arrive), 1);

    HeadlessGame::Settings back;
    back.playback = r;
    const Played second = Play(back, r.Ending()->step + 2);
    EXPECT_EQ(second.outcome.kind, replay::Playback::Outcome::Kind::Ended) << second.outcome.detail;
    EXPECT_EQ(second.outcome.score, r.Ending()->value);
    EXPECT_EQ(second.answers, first.answers);
    EXPECT_EQ(second.rewards, first.rewards);
}

TEST(ReplayInterface, AnAnswerNoControlTakesStopsTheReplay) {
    std::vector<replay::Replay> recorded;
    HeadlessGame::Settings live;
    live.seed = 3;
    live.recorded = [&recorded](const replay::Replay& r) { recorded.push_back(r); };
    {
        HeadlessGame game(std::move(live));
        for (int i = 0; i < 100 * 60 && recorded.empty(); ++i)
            game.Step();
    }
    ASSERT_EQ(recorded.size(), 1u);
    replay::Replay r = recorded.front();
    // An answer the recording holds in step 500, for a control the replayed game does not have.
    replay::Event a;
    a.step = 500;
    a.kind = replay::Event::Kind::Answer;
    a.name = *r.NameIndex("result");
    a.value = 1;
    auto at =
        std::find_if(r.events.begin(), r.events.end(), [](const replay::Event& e) { return e.step > 500; });
    r.events.insert(at, a);

    HeadlessGame::Settings back;
    back.playback = r;
    HeadlessGame game(std::move(back));
    for (std::uint64_t i = 0; i < r.Ending()->step + 2 && !game.Playback()->Done(); ++i)
        game.Step();
    const auto& o = game.Playback()->Result();
    EXPECT_EQ(o.kind, replay::Playback::Outcome::Kind::Mismatch);
    EXPECT_NE(o.detail.find("at step 500 no control took the recorded answer 'result'"), std::string::npos)
        << o.detail;
}

} // namespace
