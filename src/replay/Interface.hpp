// What the interface tells a recorded game, and what a replay tells the
// interface back: the one small API the reward flows use so that their part of
// a game is recorded and replayed.
//
// The game's input (pointer, keys, the window losing focus) is recorded by
// itself, and what it does is replayed with it: the pause, asked for by the P
// or back key, the HUD's button or a focus loss and ended on the pause popup's
// buttons, and every popup answered by a press or a key (the bomb question, the
// offer, the result) need no call here. These calls are for answers a control
// takes other than through that input, and for results that arrive from outside
// the game. Each works on the current world, and does the plain thing when the
// world's game is neither recorded nor replayed.
//
//  - A control that takes its answer other than through the input (none of the
//    game's popups does today; the replay tests use it) reads it through Answer,
//    at the place where it would read its button, once per step while it waits:
//        if (auto a = replay::Answer("bomb-offer", pressedYes ? 1 : pressedNo ? 0 : std::optional<int>{}))
//            Close(*a);
//    Recording, the live answer is logged with its step and returned. Replaying,
//    the live answer is ignored (a replayed control takes no pointer) and the
//    recorded one is returned in the step it was given, so the control acts at
//    exactly the same point of the same step. An answer the replay holds for a
//    step in which no control asks for it is a divergence: the replay stops there.
//  - An asynchronous result (an ad's reward) is reported with Arrive when it
//    reaches the main thread, and the game acts on it in `then`. A flow that
//    starts waiting for one calls Await first: in a replay, where no ad plays,
//    the recorded result runs `then` in the step it arrived in.
//
// Names are 1 to 32 of a-z, 0-9 and '-' ("pause", "result", "bomb-offer",
// "ad-reward"); values are 32-bit integers. Everything runs on the world's thread.
#pragma once
#include <functional>
#include <optional>
#include <string_view>

namespace replay {

std::optional<int> Answer(std::string_view what, std::optional<int> live);

using Then = std::function<void(int value)>;
void Await(std::string_view what, Then then);
void Arrive(std::string_view what, int value, const Then& then);

// True while the current world's game is being replayed (a control may hide
// the pointer's hover look, a flow skip showing an ad).
bool Replaying();

} // namespace replay
