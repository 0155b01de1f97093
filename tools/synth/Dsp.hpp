// Gemtide sound synthesiser: the small signal-processing blocks the renderer is built from.
// Everything is double precision and deterministic (own random generator, no library
// distributions), so a build on any machine writes the same clips.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

constexpr double kPi = 3.14159265358979323846;

struct Random {
    uint64_t s;
    explicit Random(uint64_t seed) : s(seed) {}
    uint64_t Next() {
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return (Next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double Signed() { return Unit() * 2.0 - 1.0; }                        // [-1, 1)
};

// Band-limited step correction: keeps saws and squares from folding back into harsh aliases.
inline double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Topology-preserving state-variable filter; stays stable while the cutoff moves every sample.
class Svf {
public:
    void Set(double cutoff, double q, double sr) {
        cutoff = std::clamp(cutoff, 10.0, sr * 0.45);
        _g = std::tan(kPi * cutoff / sr);
        _k = 1.0 / std::max(0.05, q);
        _a1 = 1.0 / (1.0 + _g * (_g + _k));
        _a2 = _g * _a1;
        _a3 = _g * _a2;
    }
    // Returns low, band and high outputs of one sample.
    void Tick(double x, double& lp, double& bp, double& hp) {
        double v3 = x - _ic2;
        double v1 = _a1 * _ic1 + _a2 * v3;
        double v2 = _ic2 + _a2 * _ic1 + _a3 * v3;
        _ic1 = 2 * v1 - _ic1;
        _ic2 = 2 * v2 - _ic2;
        lp = v2;
        bp = v1;
        hp = x - _k * v1 - v2;
    }

private:
    double _g = 0, _k = 1, _a1 = 0, _a2 = 0, _a3 = 0, _ic1 = 0, _ic2 = 0;
};

// Mono version of the classic eight-comb, four-allpass room.
class Reverb {
public:
    Reverb(double room, double damp, double sr) {
        static const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        static const int allpasses[4] = {556, 441, 341, 225};
        double scale = sr / 44100.0;
        for (int i = 0; i < 8; ++i)
            _comb[i].buf.assign(static_cast<size_t>(combs[i] * scale), 0.0);
        for (int i = 0; i < 4; ++i)
            _ap[i].buf.assign(static_cast<size_t>(allpasses[i] * scale), 0.0);
        _feedback = 0.7 + 0.28 * std::clamp(room, 0.0, 1.0);
        _damp = 0.4 * std::clamp(damp, 0.0, 1.0);
    }
    double Tick(double x) {
        double in = x * 0.015;
        double out = 0;
        for (auto& c : _comb) {
            double y = c.buf[c.i];
            c.store = y * (1 - _damp) + c.store * _damp;
            c.buf[c.i] = in + c.store * _feedback;
            if (++c.i >= c.buf.size()) c.i = 0;
            out += y;
        }
        for (auto& a : _ap) {
            double b = a.buf[a.i];
            a.buf[a.i] = out + b * 0.5;
            if (++a.i >= a.buf.size()) a.i = 0;
            out = b - out;
        }
        return out;
    }

private:
    struct Comb {
        std::vector<double> buf;
        size_t i = 0;
        double store = 0;
    };
    struct Allpass {
        std::vector<double> buf;
        size_t i = 0;
    };
    std::array<Comb, 8> _comb;
    std::array<Allpass, 4> _ap;
    double _feedback, _damp;
};

// Peak-following compressor with a soft knee; used to glue the music mix together.
class Compressor {
public:
    Compressor(double threshDb, double ratio, double attack, double release, double sr)
        : _thresh(threshDb), _ratio(std::max(1.0, ratio)),
          _att(std::exp(-1.0 / (std::max(1e-4, attack) * sr))),
          _rel(std::exp(-1.0 / (std::max(1e-3, release) * sr))) {}
    double Tick(double x) {
        double level = std::fabs(x);
        double c = level > _env ? _att : _rel;
        _env = c * _env + (1 - c) * level;
        double db = 20 * std::log10(std::max(_env, 1e-9));
        double over = db - _thresh;
        double knee = 6.0, reduce = 0;
        if (over > knee / 2)
            reduce = over * (1 - 1 / _ratio);
        else if (over > -knee / 2)
            reduce = (1 - 1 / _ratio) * (over + knee / 2) * (over + knee / 2) / (2 * knee);
        return x * std::pow(10.0, -reduce / 20.0);
    }

private:
    double _thresh, _ratio, _att, _rel, _env = 0;
};

} // namespace synth
