// Gemtide sound synthesiser: the in-memory form of a sound recipe.
// A recipe file turns into one Song (or several, for a family declared with "each"); the
// renderer only ever sees these plain structures, never the text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace synth {

constexpr int kSampleRate = 44100;

struct RecipeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Wave { Sine, Triangle, Saw, Square, Noise, Pink, Brown, Fm, Pluck };
enum class FilterType { None, LowPass, HighPass, BandPass };

// One sound-producing strand of an instrument. Times are seconds, pitches semitones.
struct Layer {
    Wave wave = Wave::Sine;
    double duty = 0.5;       // pulse width of Square
    double mul = 1.0;        // frequency multiplier (partials of bells and marimbas)
    double semi = 0.0;       // transposition against the note (oct*12 + semi + cents/100)
    double freq = 0.0;       // fixed frequency; 0 follows the note
    double glide = 0.0;      // start this many semitones off and slide to the pitch...
    double glideTime = 0.05; // ...within this time
    bool glideLinear = false;
    double vib = 0.0, vibRate = 5.0, vibDelay = 0.0;
    // Envelope: linear attack, hold, exponential decay to sustain, exponential release.
    // d and r are times to fall by 60 dB, which is how one hears a decay.
    double a = 0.002, h = 0.0, d = 0.3, s = 1.0, r = 0.08;
    int bursts = 1; // retriggers of the envelope (hand claps)
    double burstGap = 0.01;
    FilterType filter = FilterType::None;
    double cutoff = 1000.0, q = 0.707;
    double fenv = 0.0; // octaves the cutoff starts above itself, decaying with fdec
    double fdec = 0.1;
    double ktrack = 0.0; // cutoff follows the note: 1 = fully
    double hp = 0.0;     // an extra fixed high-pass, 0 = off
    double drive = 0.0;
    double gain = 1.0;                                         // linear
    double at = 0.0;                                           // start offset within the note
    int voices = 1;                                            // unison voices...
    double spread = 0.0;                                       // ...spread over this many cents
    double ratio = 1.0, index = 0.0, index2 = 0.0, idec = 0.2; // FM modulator
    double bright = 0.5;                                       // Pluck: how much top the string keeps
    double maxLen = 30.0;                                      // hard stop for the layer
};

struct Instrument {
    std::string name;
    std::vector<Layer> layers;
};

struct NoteEvent {
    int inst = 0;
    double time = 0.0; // seconds from the clip start
    double dur = 0.1;  // until note-off
    double freq = 440.0;
    double vel = 1.0;
    int bus = 0;
};

struct FxSetup {
    std::string type;
    std::map<std::string, double> p;
    double Get(const std::string& key, double def) const {
        auto it = p.find(key);
        return it == p.end() ? def : it->second;
    }
};

struct Bus {
    std::string name;
    double gain = 1.0;
    std::vector<FxSetup> fx;
};

struct Song {
    std::string name;
    std::filesystem::path source;
    double tempo = 120.0;
    double length = 0.0; // 0 = as long as the notes ring
    bool loop = false;
    double normalize = -1.0; // peak in dBFS
    double loudness = 0.0;   // RMS target in dBFS (0 = off); peaks are then limited to `normalize`
    double fadeOut = 0.005;
    std::vector<Instrument> instruments;
    std::vector<NoteEvent> events;
    std::vector<Bus> buses; // buses[0] is "master", every other bus feeds it
};

// Reads one recipe file (resolving includes relative to `root`) into its songs.
std::vector<Song> LoadRecipe(const std::filesystem::path& file, const std::filesystem::path& root);

// Exposed for the self-check of the tool: evaluates an arithmetic expression.
double EvalExpr(const std::string& text, const std::map<std::string, double>& vars);

} // namespace synth
