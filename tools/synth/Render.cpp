// Gemtide sound synthesiser: voices, buses and the master chain.
// Each note of each instrument layer is rendered on its own into its bus; buses run their
// effects, feed the master, and the master is normalised to the recipe's peak.
#include "Render.hpp"

#include "Dsp.hpp"

#include <deque>
#include <memory>

namespace synth {
namespace {

constexpr double kSr = kSampleRate;
constexpr double kLn1000 = 6.907755278982137; // -60 dB in nepers: "d" and "r" are times to fall that far

// Folds the text into the salted start value one byte at a time, xor first and then multiply, with
// unsigned wrap-around. RenderSong salts the song name with event and layer numbers, so the same
// recipe draws the same noise on each render.
uint64_t Hash(const std::string& s, uint64_t salt) {
    uint64_t h = 1469598103934665603ull ^ salt;
    for (unsigned char c : s)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Gain of one envelope trigger, t seconds after it. With s = 0.5 and d = 0.3, the level 0.3 s into
// the decay is 0.5 + 0.5 * 0.001. An attack of 0 skips the ramp, so there is no division by zero
// there.
double EnvelopeAttackDecay(const Layer& L, double t) {
    if (t < 0) return 0;
    if (t < L.a) return t / L.a;
    t -= L.a;
    if (t < L.h) return 1;
    t -= L.h;
    return L.s + (1 - L.s) * std::exp(-kLn1000 * t / L.d);
}

// Bursts are combined by maximum, not by sum, so overlapping retriggers don't add up. The release
// starts from the level reached at `off`, which avoids a jump when a note ends during its attack
// or decay.
double Envelope(const Layer& L, double t, double off) {
    auto ad = [&](double x) {
        double v = 0;
        for (int k = 0; k < L.bursts; ++k)
            v = std::max(v, EnvelopeAttackDecay(L, x - k * L.burstGap));
        return v;
    };
    if (t < off) return ad(t);
    return ad(off) * std::exp(-kLn1000 * (t - off) / L.r);
}

// Length after which the layer is below -80 dB and can stop.
double LayerEnd(const Layer& L, double off) {
    // The release falls 60 dB in r seconds, so 80 dB takes 4/3 of that: r = 0.08 ends about 0.107
    // s after note-off.
    double release = off + L.r * 4.0 / 3.0;
    // Without a sustain level the layer dies by itself, so it may end before the release does. The
    // last burst starts (bursts - 1) * burstGap late and pushes that point back.
    double end =
        L.s <= 1e-4 ? std::min(L.a + L.h + L.d * 4.0 / 3.0 + (L.bursts - 1) * L.burstGap, release) : release;
    return std::min(end, L.maxLen);
}

// Running state of one unison voice. Phases are in cycles and kept within 0..1; the noise and
// string members matter just to the waves that use them.
struct Voice {
    double phase = 0, modPhase = 0;
    double detune = 1.0;
    double pink[7] = {0, 0, 0, 0, 0, 0, 0};
    double brown = 0;
    std::vector<double> string; // Karplus-Strong delay line
    size_t pos = 0;
    double last = 0;
};

// Adds one layer of one note into `out`, a bus buffer shared with other notes. The signal goes
// oscillators, drive, filter, extra high-pass, envelope. Random draws come from one sequence, so
// reordering them changes how existing recipes sound.
void RenderLayer(const Layer& L, const NoteEvent& e, uint64_t seed, std::vector<double>& out) {
    Random rng(seed);
    double base = (L.freq > 0 ? L.freq : e.freq) * L.mul * std::pow(2.0, L.semi / 12.0);
    // Note-off on the layer's own clock, which starts `at` seconds into the note: dur 0.1 and at
    // 0.03 give 0.07. Very short notes still finish attack and hold. RenderSong repeats this
    // expression to size its buffers, so change both together.
    double off = std::max(e.dur - L.at, L.a + L.h);
    double end = LayerEnd(L, off);
    size_t start = static_cast<size_t>(std::llround((e.time + L.at) * kSr));
    size_t count = static_cast<size_t>(end * kSr);
    // Cuts the layer at the end of the buffer, or drops it if it starts beyond; the unchecked
    // write at the bottom of the sample loop relies on this.
    if (start + count > out.size()) count = out.size() > start ? out.size() - start : 0;

    std::vector<Voice> voices(static_cast<size_t>(L.voices));
    for (size_t v = 0; v < voices.size(); ++v) {
        if (L.voices > 1) {
            // Spaces the voices evenly around the note: three voices over 20 cents sit at -10, 0
            // and +10. One voice would divide by zero, hence the check above.
            double spreadCents = L.spread * (static_cast<double>(v) / (L.voices - 1) - 0.5);
            voices[v].detune = std::pow(2.0, spreadCents / 1200.0);
            // Random start phases keep unison voices from lining up into one loud, hollow onset.
            voices[v].phase = rng.Unit();
        }
        if (L.wave == Wave::Pluck) {
            // the string is excited with a burst of noise, darker when "bright" is low
            double len = kSr / (base * voices[v].detune);
            // The two spare samples leave room for the fractional part of the period and for the
            // neighbour used in interpolation.
            voices[v].string.assign(static_cast<size_t>(len) + 2, 0.0);
            double lp = 0;
            for (auto& s : voices[v].string) {
                // One-pole low-pass over the noise: bright 0.5 gives a coefficient of 0.4, bright
                // 1 gives 0.75 and lets more top through.
                lp += (rng.Signed() - lp) * (0.05 + 0.7 * L.bright);
                s = lp;
            }
        }
    }
    // Voices with unrelated phases add in power, so dividing by the square root keeps the level
    // roughly steady: four voices are each halved.
    double gainAll = L.gain * e.vel / std::sqrt(static_cast<double>(L.voices));
    // With ktrack 1, a note at 523.26 Hz doubles the cutoff and one at 261.63 Hz leaves it alone.
    // It uses the unbent pitch, so glide and vibrato don't move the filter.
    double keyTrack = L.ktrack != 0 ? std::pow(base / 261.63, L.ktrack) : 1.0;
    bool movingCutoff = L.fenv != 0;
    Svf filter, extraHp;
    filter.Set(L.cutoff * keyTrack, L.q, kSr);
    extraHp.Set(std::max(L.hp, 10.0), 0.707, kSr);
    // Scales the tanh curve so that an input of 1 still comes out as 1 whatever the drive.
    double driveNorm = L.drive > 0 ? 1.0 / std::tanh(1.0 + L.drive) : 1.0;
    // the string loses this much per pass so it falls 60 dB in "d" seconds
    double stringLoss = std::pow(0.001, 1.0 / std::max(1e-3, L.d * base));

    for (size_t i = 0; i < count; ++i) {
        double t = i / kSr;
        double semis = 0;
        // The exponential slide has about 1% left at glideTime: a glide of -12 starts an octave
        // low and is then some 0.12 semitones off. The linear one arrives exactly.
        if (L.glide != 0) {
            double g = L.glideLinear ? std::max(0.0, 1.0 - t / std::max(1e-4, L.glideTime))
                                     : std::exp(-4.6 * t / std::max(1e-4, L.glideTime));
            semis += L.glide * g;
        }
        // vibDelay is a fade-in, not a wait: the depth grows from the start of the layer and is
        // full at vibDelay.
        if (L.vib != 0) {
            double ramp = L.vibDelay > 0 ? std::min(1.0, t / L.vibDelay) : 1.0;
            semis += L.vib * ramp * std::sin(2 * kPi * L.vibRate * t);
        }
        double f = base * (semis != 0 ? std::pow(2.0, semis / 12.0) : 1.0);
        double fmIndex = L.index2 + (L.index - L.index2) * std::exp(-kLn1000 * t / std::max(1e-4, L.idec));
        if (L.wave == Wave::Fm) {
            // keep the sidebands (about index + 1 of them) under Nyquist, or high bells alias
            double cap = (0.45 * kSr - f) / (f * L.ratio) - 1.0;
            // At f = 2000 and ratio 1 the cap is (19845 - 2000) / 2000 - 1, about 7.9. When the
            // carrier itself is near the limit the cap goes negative, and the index becomes 0, a
            // plain sine.
            fmIndex = std::min(fmIndex, std::max(0.0, cap));
        }

        double x = 0;
        for (Voice& v : voices) {
            // Cycles per sample, which is both the phase step and the width over which PolyBlep
            // rounds off a jump.
            double dt = f * v.detune / kSr;
            double y = 0;
            switch (L.wave) {
            case Wave::Sine:
                y = std::sin(2 * kPi * v.phase);
                break;
            // The quarter-cycle shift makes the wave start at zero and rise, like the sine: phase
            // 0 gives 0, phase 0.25 gives 1.
            case Wave::Triangle: {
                double q = v.phase + 0.25;
                q -= std::floor(q);
                y = 1.0 - 4.0 * std::fabs(q - 0.5);
                break;
            }
            case Wave::Saw:
                y = 2 * v.phase - 1 - PolyBlep(v.phase, dt);
                break;
            case Wave::Square: {
                y = v.phase < L.duty ? 1.0 : -1.0;
                y += PolyBlep(v.phase, dt);
                // Moves the falling edge to phase 0 so the same PolyBlep can smooth it: with duty
                // 0.25, phase 0.25 becomes 1.0 and wraps to 0. The rising edge is corrected with
                // the opposite sign.
                double p2 = v.phase + 1.0 - L.duty;
                p2 -= std::floor(p2);
                y -= PolyBlep(p2, dt);
                break;
            }
            case Wave::Noise:
                y = rng.Signed();
                break;
            // Sums leaky filters with different time constants to tilt white noise towards the
            // lows. b[6] is read before it is overwritten, so it adds the previous sample's noise.
            case Wave::Pink: {
                double w = rng.Signed();
                double* b = v.pink;
                b[0] = 0.99886 * b[0] + w * 0.0555179;
                b[1] = 0.99332 * b[1] + w * 0.0750759;
                b[2] = 0.96900 * b[2] + w * 0.1538520;
                b[3] = 0.86650 * b[3] + w * 0.3104856;
                b[4] = 0.55000 * b[4] + w * 0.5329522;
                b[5] = -0.7616 * b[5] - w * 0.0168980;
                y = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362) * 0.2;
                b[6] = w * 0.115926;
                break;
            }
            case Wave::Brown:
                // A random walk with a leak; the division pulls it back towards zero, so it can't
                // drift away.
                v.brown = (v.brown + 0.02 * rng.Signed()) / 1.02;
                y = v.brown * 3.5;
                break;
            case Wave::Fm:
                y = std::sin(2 * kPi * v.phase + fmIndex * std::sin(2 * kPi * v.modPhase));
                v.modPhase += dt * L.ratio;
                v.modPhase -= std::floor(v.modPhase);
                break;
            case Wave::Pluck: {
                // fractional read keeps high notes in tune
                double len = kSr / (f * v.detune);
                size_t n = v.string.size();
                // Looks back one period. With pos 5, len 100.25 and n 102, the position is -95.25,
                // wrapped to 6.75: a blend of slots 6 and 7, weighted 0.75 to the later one.
                double readPos = static_cast<double>(v.pos) - len;
                while (readPos < 0)
                    readPos += static_cast<double>(n);
                size_t i0 = static_cast<size_t>(readPos) % n, i1 = (i0 + 1) % n;
                double frac = readPos - std::floor(readPos);
                double delayed = v.string[i0] * (1 - frac) + v.string[i1] * frac;
                // Bright 1 returns the sample unchanged; lower values mix in a two-sample average,
                // which takes off some top on each pass, so the string gets duller as it rings.
                double smoothed = L.bright * delayed + (1 - L.bright) * 0.5 * (delayed + v.last);
                v.last = delayed;
                // With d = 0.3 at 100 Hz there are 30 passes in the decay time, so each keeps
                // about 0.794 of the level.
                y = smoothed * stringLoss;
                // Writing the output back is what closes the string's loop; it must follow the
                // read, as this slot still holds the oldest sample.
                v.string[v.pos] = y;
                v.pos = (v.pos + 1) % n;
                break;
            }
            }
            if (L.wave != Wave::Pluck) {
                v.phase += dt;
                v.phase -= std::floor(v.phase);
            }
            x += y;
        }
        // Drive acts on the sum of the voices and before the filter, so the filter can soften the
        // harmonics it adds. Zero bypasses it, since even plain tanh would bend the signal.
        if (L.drive > 0) x = std::tanh(x * (1 + L.drive)) * driveNorm;
        if (L.filter != FilterType::None) {
            // Recomputes the filter per sample just when its envelope moves it. A cutoff of 1000
            // with fenv 2 starts at 4000 Hz and is practically back at 1000 after fdec.
            if (movingCutoff)
                filter.Set(L.cutoff * keyTrack * std::pow(2.0, L.fenv * std::exp(-kLn1000 * t / L.fdec)), L.q,
                           kSr);
            double lp, bp, hp;
            filter.Tick(x, lp, bp, hp);
            x = L.filter == FilterType::LowPass ? lp : L.filter == FilterType::HighPass ? hp : bp;
        }
        if (L.hp > 0) {
            double lp, bp, hp;
            extraHp.Tick(x, lp, bp, hp);
            x = hp;
        }
        out[start + i] += gainAll * Envelope(L, t, off) * x;
    }
}

// ---------------------------------------------------------------- effects

class Effect {
public:
    virtual ~Effect() = default;
    // Processes one sample; t is seconds from the start of the buffer. Implementations carry state
    // between calls, so samples must arrive once each and in order.
    virtual double Tick(double x, double t) = 0;
};

// Adds a reverb to the untouched dry signal. Just the wet path is pre-delayed and band-limited,
// which keeps rumble and hiss out of the tail. The extra sample in the pre-delay keeps its buffer
// from being empty when predelay is 0.
class ReverbFx : public Effect {
public:
    ReverbFx(const FxSetup& s)
        : _rev(s.Get("room", 0.6), s.Get("damp", 0.5), kSr), _mix(s.Get("mix", 0.2)),
          _pre(static_cast<size_t>(s.Get("predelay", 0.01) * kSr) + 1, 0.0) {
        _lowCut.Set(s.Get("lowcut", 250), 0.707, kSr);
        _highCut.Set(s.Get("highcut", 7000), 0.707, kSr);
    }
    double Tick(double x, double) override {
        double delayed = _pre[_i];
        _pre[_i] = x;
        _i = (_i + 1) % _pre.size();
        double lp, bp, hp;
        _lowCut.Tick(delayed, lp, bp, hp);
        _highCut.Tick(hp, lp, bp, hp);
        return x + _mix * 3.0 * _rev.Tick(lp);
    }

private:
    Reverb _rev;
    double _mix;
    std::vector<double> _pre;
    size_t _i = 0;
    Svf _lowCut, _highCut;
};

class DelayFx : public Effect {
public:
    DelayFx(const FxSetup& s, double beat)
        : _buf(static_cast<size_t>(s.Get("time", beat * 0.75) * kSr), 0.0), _fb(s.Get("fb", 0.35)),
          _mix(s.Get("mix", 0.2)) {
        _tone.Set(s.Get("lp", 3500), 0.707, kSr);
        // A time shorter than one sample would leave nothing to index and a modulo by zero.
        if (_buf.empty()) _buf.assign(1, 0.0);
    }
    double Tick(double x, double) override {
        double d = _buf[_i];
        double lp, bp, hp;
        _tone.Tick(d, lp, bp, hp);
        _buf[_i] = x + lp * _fb;
        _i = (_i + 1) % _buf.size();
        return x + _mix * lp;
    }

private:
    std::vector<double> _buf;
    double _fb, _mix;
    size_t _i = 0;
    Svf _tone;
};

class CompFx : public Effect {
public:
    CompFx(const FxSetup& s)
        : _c(s.Get("thresh", -12), s.Get("ratio", 3), s.Get("attack", 0.005), s.Get("release", 0.12), kSr),
          _makeup(std::pow(10.0, s.Get("makeup", 0) / 20.0)) {}
    double Tick(double x, double) override { return _c.Tick(x) * _makeup; }

private:
    Compressor _c;
    double _makeup;
};

class FilterFx : public Effect {
public:
    FilterFx(const FxSetup& s, bool low) : _low(low) {
        _f.Set(s.Get("f", low ? 8000 : 80), s.Get("q", 0.707), kSr);
    }
    double Tick(double x, double) override {
        double lp, bp, hp;
        _f.Tick(x, lp, bp, hp);
        return _low ? lp : hp;
    }

private:
    bool _low;
    Svf _f;
};

// Beat-locked ducking, the "breathing" of dance pads; the short attack avoids a click on the downbeat.
class PumpFx : public Effect {
public:
    PumpFx(const FxSetup& s, double beat)
        : _period(s.Get("period", beat)), _depth(s.Get("depth", 0.35)),
          _release(s.Get("release", beat * 0.6)), _offset(s.Get("offset", 0)) {}
    double Tick(double x, double t) override {
        // Adding 1000 periods keeps the argument positive for offsets up to that size, because
        // fmod keeps the sign of its input.
        double tb = std::fmod(t - _offset + 1000 * _period, _period);
        const double att = 0.006;
        // The dip deepens over 6 ms, then recovers along a squared line. At depth 0.35 and release
        // 0.3, tb = 0.156 gives 0.5, squared 0.25, so the gain is 0.9125.
        double duck = tb < att ? tb / att : 1.0 - std::min(1.0, (tb - att) / _release);
        if (tb >= att) duck *= duck;
        return x * (1.0 - _depth * duck);
    }

private:
    double _period, _depth, _release, _offset;
};

class DriveFx : public Effect {
public:
    DriveFx(const FxSetup& s) : _amount(s.Get("amount", 1)), _norm(1.0 / std::tanh(1 + _amount)) {}
    double Tick(double x, double) override { return std::tanh(x * (1 + _amount)) * _norm; }

private:
    double _amount, _norm;
};

class GainFx : public Effect {
public:
    GainFx(const FxSetup& s) : _g(std::pow(10.0, s.Get("db", 0) / 20.0)) {}
    double Tick(double x, double) override { return x * _g; }

private:
    double _g;
};

// Builds the effects in recipe order, which is also signal order; a type that matches no branch
// adds nothing. A new effect with a ringing tail also has to be named in RenderSong's hasTailFx
// test.
std::vector<std::unique_ptr<Effect>> MakeChain(const std::vector<FxSetup>& setups, double beat) {
    std::vector<std::unique_ptr<Effect>> chain;
    for (const FxSetup& s : setups) {
        if (s.type == "reverb")
            chain.push_back(std::make_unique<ReverbFx>(s));
        else if (s.type == "delay")
            chain.push_back(std::make_unique<DelayFx>(s, beat));
        else if (s.type == "comp")
            chain.push_back(std::make_unique<CompFx>(s));
        else if (s.type == "lp")
            chain.push_back(std::make_unique<FilterFx>(s, true));
        else if (s.type == "hp")
            chain.push_back(std::make_unique<FilterFx>(s, false));
        else if (s.type == "pump")
            chain.push_back(std::make_unique<PumpFx>(s, beat));
        else if (s.type == "drive")
            chain.push_back(std::make_unique<DriveFx>(s));
        else if (s.type == "gain")
            chain.push_back(std::make_unique<GainFx>(s));
    }
    return chain;
}

// Runs a chain over a buffer. A loop goes round three times with the effect state carried
// over, and only the last round is kept: that round starts in exactly the state it ends in.
void ApplyChain(const std::vector<FxSetup>& setups, double beat, std::vector<double>& buf, bool loop) {
    if (setups.empty()) return;
    // Built once, outside the rounds, since the effects themselves hold the state that is carried
    // over.
    auto chain = MakeChain(setups, beat);
    int rounds = loop ? 3 : 1;
    for (int round = 0; round < rounds; ++round) {
        // Early rounds must leave the buffer alone, or the next round would process its own output
        // instead of the dry input.
        bool keep = round == rounds - 1;
        for (size_t i = 0; i < buf.size(); ++i) {
            double x = buf[i];
            for (auto& fx : chain)
                x = fx->Tick(x, i / kSr);
            if (keep) buf[i] = x;
        }
    }
}

// Brick-wall limiter with a short look-ahead. The gain reaches its floor exactly at each peak
// by averaging a look-ahead minimum, so it never steps; loops wrap round like the effects do.
void Limit(std::vector<double>& x, double ceiling, bool loop) {
    const size_t n = x.size(), look = static_cast<size_t>(0.003 * kSr);
    if (n == 0) return;
    // Gain that sample i needs to stay under the ceiling. A loop wraps to its start; a one-shot
    // needs no reduction past its end.
    auto at = [&](size_t i) -> double {
        if (i >= n && !loop) return 1.0;
        double v = std::fabs(x[i % n]);
        return v > ceiling ? ceiling / v : 1.0;
    };
    size_t span = loop ? 2 * n : n; // a loop is walked twice and the second walk is kept
    std::vector<double> minAhead(span), gain(span);
    std::deque<size_t> window; // indices of increasing need, for a running minimum
    size_t next = 0;
    for (size_t i = 0; i < span; ++i) {
        // Extends the window to i + look. Older entries needing no more reduction than the new one
        // are dropped, as it outlasts them, so the front holds the minimum. The newest index is at
        // least i, so the window can't run empty.
        while (next <= i + look && next < span + look) {
            double v = at(next);
            while (!window.empty() && at(window.back()) >= v)
                window.pop_back();
            window.push_back(next++);
        }
        while (window.front() < i)
            window.pop_front();
        minAhead[i] = at(window.front());
    }
    double sum = 0, smooth = 1.0;
    const double release = 1.0 - std::exp(-1.0 / (0.08 * kSr));
    for (size_t i = 0; i < span; ++i) {
        sum += minAhead[i];
        if (i >= look) sum -= minAhead[i - look];
        // Each of the `look` values averaged at a peak already includes that peak's need, so the
        // average is low enough there. Near the start it divides by the number of values seen so
        // far.
        double avg = sum / static_cast<double>(std::min(i + 1, look));
        // Falls at once with the average but recovers with an 80 ms time constant; the min keeps
        // the recovery from rising above what the peaks allow.
        smooth = std::min(avg, smooth + (1.0 - smooth) * release);
        gain[i] = smooth;
    }
    for (size_t i = 0; i < n; ++i)
        x[i] *= gain[loop ? i + n : i];
}

} // namespace

// Sizes the buffers, renders notes dry into their buses, folds loop tails, runs bus effects, then
// the master chain, levelling and trimming. Expects at least the master bus, a nonzero tempo, and
// events whose inst and bus are valid indices; it doesn't check them.
std::vector<float> RenderSong(const Song& song) {
    double beat = 60.0 / song.tempo;
    bool hasTailFx = false;
    for (const Bus& b : song.buses)
        for (const FxSetup& f : b.fx)
            hasTailFx |= f.type == "reverb" || f.type == "delay";

    double lastEnd = 0;
    for (const NoteEvent& e : song.events)
        for (const Layer& L : song.instruments[static_cast<size_t>(e.inst)].layers)
            lastEnd = std::max(lastEnd, e.time + L.at + LayerEnd(L, std::max(e.dur - L.at, L.a + L.h)));

    size_t loopLen = song.loop ? static_cast<size_t>(std::llround(song.length * kSr)) : 0;
    // Also catches a length that rounds to zero samples, which would break the modulo in the
    // folding step.
    if (song.loop && loopLen == 0) throw RecipeError(song.name + ": a loop needs a length");
    // Reverb and delay ring on after the last note, so one-shots get 3 s more: notes ending at 1.5
    // s render 4.51 s. Loops need none, as their effects wrap round.
    double renderSecs = lastEnd + (hasTailFx && !song.loop ? 3.0 : 0.0) + 0.01;
    if (!song.loop && song.length > 0) renderSecs = std::max(renderSecs, song.length);
    size_t total = static_cast<size_t>(renderSecs * kSr) + 1;
    if (song.loop) total = std::max(total, loopLen);

    std::vector<std::vector<double>> buses(song.buses.size(), std::vector<double>(total, 0.0));
    uint64_t eventIndex = 0;
    for (const NoteEvent& e : song.events) {
        const Instrument& inst = song.instruments[static_cast<size_t>(e.inst)];
        for (size_t l = 0; l < inst.layers.size(); ++l)
            RenderLayer(inst.layers[l], e, Hash(song.name, eventIndex * 131 + l),
                        buses[static_cast<size_t>(e.bus)]);
        ++eventIndex;
    }
    if (song.loop) {
        // whatever rings past the end of the loop sounds again at its start
        for (auto& b : buses) {
            // With a loop of 44100 samples, sample 50000 is added at 5900; tails longer than
            // several loops fold too. This must come before the effects, which take the buffer as
            // one full turn.
            for (size_t i = loopLen; i < b.size(); ++i)
                b[i % loopLen] += b[i];
            b.resize(loopLen);
        }
        total = loopLen;
    }
    std::vector<double> master(total, 0.0);
    for (size_t bi = 1; bi < buses.size(); ++bi) {
        ApplyChain(song.buses[bi].fx, beat, buses[bi], song.loop);
        for (size_t i = 0; i < total; ++i)
            master[i] += buses[bi][i] * song.buses[bi].gain;
    }
    // Notes played straight on the master bus join here, in time to pass through the master chain.
    for (size_t i = 0; i < total; ++i)
        master[i] += buses[0][i];
    // Pulse waves that are not square carry DC; it wastes headroom and thumps when a clip stops.
    std::vector<FxSetup> masterChain = song.buses[0].fx;
    masterChain.push_back(FxSetup{"hp", {{"f", 12.0}, {"q", 0.6}}});
    ApplyChain(masterChain, beat, master, song.loop);

    double ceiling = std::pow(10.0, song.normalize / 20.0);
    if (song.loudness < 0) {
        // music is matched by loudness rather than by peak, then held under the ceiling
        double sum = 0;
        for (double x : master)
            sum += x * x;
        double rms = std::sqrt(sum / std::max<size_t>(1, master.size()));
        double scale = std::pow(10.0, song.loudness / 20.0) / std::max(rms, 1e-12);
        for (double& x : master)
            x *= scale;
        // Comes after the scaling, since raising the RMS can push peaks over the ceiling. Taming
        // them may leave the final loudness a little under the target.
        Limit(master, ceiling, song.loop);
    } else {
        // The tiny floor keeps a silent clip from dividing by zero; it stays silent.
        double peak = 1e-12;
        for (double x : master)
            peak = std::max(peak, std::fabs(x));
        double scale = ceiling / peak;
        for (double& x : master)
            x *= scale;
    }

    // Loops skip trimming and fading: their length must stay exact, and a fade would be heard at
    // the seam.
    if (!song.loop) {
        size_t keep = master.size();
        if (song.length > 0) {
            keep = static_cast<size_t>(std::llround(song.length * kSr));
        } else {
            const double floor = std::pow(10.0, -60.0 / 20.0); // a tail below -60 dBFS is lost in any mix
            while (keep > 0 && std::fabs(master[keep - 1]) < floor)
                --keep;
            // Leaves 2 ms after the last audible sample, 88 samples at this rate.
            keep = std::min(master.size(), keep + static_cast<size_t>(0.002 * kSr));
        }
        // Cuts a clip to its set length or pads it with silence.
        master.resize(keep, 0.0);
        // The fade can't be longer than the clip. It runs back from the end, so the last sample is
        // multiplied by 0; a fade of 0 skips the loop and its division.
        size_t fade = std::min(master.size(), static_cast<size_t>(song.fadeOut * kSr));
        for (size_t i = 0; i < fade; ++i)
            master[master.size() - 1 - i] *= static_cast<double>(i) / fade;
    }
    return std::vector<float>(master.begin(), master.end());
}

} // namespace synth
