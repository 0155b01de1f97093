// The interface's calls, routed to the current world's recorder or playback.
#include "replay/Interface.hpp"

#include "platform/World.hpp"
#include "replay/Playback.hpp"
#include "replay/Recorder.hpp"

namespace replay {

std::optional<int> Answer(std::string_view what, std::optional<int> live) {
    if (Playback* p = Playback::Inst) return p->TakeAnswer(what);
    if (live)
        if (Recorder* r = Recorder::Inst) r->LogAnswer(what, *live);
    return live;
}

void Await(std::string_view what, Then then) {
    if (Playback* p = Playback::Inst) p->Await(what, std::move(then));
}

void Arrive(std::string_view what, int value, const Then& then) {
    if (Playback::Inst) return; // a replay's results are the recorded ones
    if (Recorder* r = Recorder::Inst) r->LogArrive(what, value);
    if (then) then(value);
}

bool Replaying() {
    return Playback::Inst != nullptr;
}

} // namespace replay
