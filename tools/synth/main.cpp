// Gemtide sound synthesiser: renders every recipe in a folder into 16-bit 44.1 kHz WAV clips.
// Usage: gemtide-synth <recipes dir> <output dir> [clip name ...]
// Run by the build; prints one line per clip (length, peak, loudness) so levels can be compared.
#include "Recipe.hpp"
#include "Render.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Recipes are loaded and checked for duplicate names on the main thread, then a pool of workers
// renders, writes and measures one clip at a time. Workers share an atomic index, a failure flag
// and a mutex for error lines, while each result goes into its own report slot. The table is
// printed after the join, and only if no clip failed. The byte writers here serve the WAV header
// and samples, which are little-endian whatever the host.
void Put16(std::ofstream& o, uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    o.write(b, 2);
}
void Put32(std::ofstream& o, uint32_t v) {
    // Low byte first: 44100 is 0xAC44 and goes out as 44 AC 00 00.
    for (int i = 0; i < 4; ++i)
        o.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Writes through a temporary name so an interrupted build never leaves half a clip behind.
void WriteWav(const fs::path& path, const std::vector<float>& samples, uint64_t seed) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary);
        if (!o) throw std::runtime_error("cannot write " + tmp.string());
        uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
        o.write("RIFF", 4);
        // The RIFF size leaves out its own 8-byte preamble: 4 for WAVE, 24 for the fmt chunk and 8
        // for the data header make 36.
        Put32(o, 36 + dataBytes);
        o.write("WAVEfmt ", 8);
        Put32(o, 16);
        Put16(o, 1); // PCM
        Put16(o, 1); // mono
        Put32(o, synth::kSampleRate);
        Put32(o, synth::kSampleRate * 2);
        Put16(o, 2);
        Put16(o, 16);
        o.write("data", 4);
        Put32(o, dataBytes);
        // triangular dither, seeded per clip, so quiet tails fade into noise instead of stepping
        uint64_t s = seed;
        // The top 53 bits divided by 2^53 give a value in [0, 1), so the difference of two draws
        // stays within one 16-bit step either way.
        auto unit = [&s]() {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<double>(s >> 11) / 9007199254740992.0;
        };
        for (float x : samples) {
            double v = x * 32767.0 + (unit() - unit());
            long q = std::lround(v);
            // Dither can push a full-scale sample past the range: 32767 + 0.9 rounds to 32768 and
            // is clamped to 32767 rather than wrapping to a negative value.
            Put16(o, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(q, -32768L, 32767L))));
        }
        if (!o) throw std::runtime_error("write failed: " + tmp.string());
    }
    // The inner scope has closed the stream by now, so the clip gets its final name only after
    // that.
    fs::rename(tmp, path);
}

struct Report {
    std::string name;
    double seconds = 0, peakDb = 0, rmsDb = 0, seam = 0;
    bool loop = false;
};

// Levels come from the float samples, before dither and rounding. The floors keep the logarithms
// finite, so a silent or empty clip reads -180 dB.
Report Measure(const synth::Song& song, const std::vector<float>& x) {
    Report r;
    r.name = song.name;
    r.loop = song.loop;
    r.seconds = static_cast<double>(x.size()) / synth::kSampleRate;
    double peak = 0, sum = 0, steps = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        peak = std::max(peak, static_cast<double>(std::fabs(x[i])));
        sum += static_cast<double>(x[i]) * x[i];
        if (i > 0) steps += std::fabs(x[i] - x[i - 1]);
    }
    r.peakDb = 20 * std::log10(std::max(peak, 1e-9));
    r.rmsDb = 10 * std::log10(std::max(sum / std::max<size_t>(1, x.size()), 1e-18));
    // the jump from the last sample back to the first, against the clip's typical step
    if (song.loop && x.size() > 1)
        r.seam = std::fabs(x.front() - x.back()) / std::max(1e-9, steps / (x.size() - 1));
    return r;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: gemtide-synth <recipes dir> <output dir> [clip ...]\n";
        return 2;
    }
    fs::path recipes = argv[1], outDir = argv[2];
    std::set<std::string> only(argv + 3, argv + argc);
    auto started = std::chrono::steady_clock::now();

    std::vector<synth::Song> songs;
    try {
        std::vector<fs::path> files;
        for (auto& entry : fs::directory_iterator(recipes))
            if (entry.is_regular_file() && entry.path().extension() == ".sfx") files.push_back(entry.path());
        // Directory order is unspecified; sorting keeps the report order repeatable.
        std::sort(files.begin(), files.end());
        std::set<std::string> names;
        for (auto& f : files)
            for (auto& s : synth::LoadRecipe(f, recipes)) {
                // Checked before the name filter, so a duplicate stops the run even when other
                // clips were asked for. Names become file names, and two workers must not write
                // the same one.
                if (!names.insert(s.name).second)
                    throw synth::RecipeError("clip " + s.name + " defined twice");
                if (only.empty() || only.count(s.name)) songs.push_back(std::move(s));
            }
    } catch (const std::exception& e) {
        std::cerr << "gemtide-synth: " << e.what() << "\n";
        return 1;
    }
    fs::create_directories(outDir);

    // Sized before the threads start, so slots never move and need no lock.
    std::vector<Report> reports(songs.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex errMutex;
    auto work = [&]() {
        for (size_t i; (i = next++) < songs.size();) {
            // An exception escaping a thread function would terminate the process; caught here, it
            // fails one clip and the worker goes on.
            try {
                std::vector<float> x = synth::RenderSong(songs[i]);
                // Depends on the name alone, so the dither is the same whichever thread takes the
                // clip.
                uint64_t seed = 0x5EED;
                for (unsigned char c : songs[i].name)
                    seed = seed * 131 + c;
                WriteWav(outDir / (songs[i].name + ".wav"), x, seed);
                reports[i] = Measure(songs[i], x);
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(errMutex);
                std::cerr << "gemtide-synth: " << songs[i].name << ": " << e.what() << "\n";
                failed = true;
            }
        }
    };
    // hardware_concurrency may return 0, which still gives one worker; 64 gives 16.
    unsigned n = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < n; ++t)
        pool.emplace_back(work);
    for (auto& t : pool)
        t.join();
    if (failed) return 1;

    double totalSecs = 0;
    for (const Report& r : reports) {
        totalSecs += r.seconds;
        std::printf("%-20s %6.2f s  peak %6.1f dBFS  rms %6.1f dBFS%s\n", r.name.c_str(), r.seconds, r.peakDb,
                    r.rmsDb, r.loop ? (r.seam < 4 ? "  loop ok" : "  LOOP SEAM") : "");
    }
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%zu clips, %.1f s of sound, rendered in %.2f s\n", reports.size(), totalSecs, took);
    return 0;
}
