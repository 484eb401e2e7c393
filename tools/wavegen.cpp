// SPDX-License-Identifier: MIT
// Build-time generator of the game's two sound effects, pop.wav and
// bounce.wav: 16-bit PCM mono at 48 kHz, written into the folder named on
// the command line.
//
// Both rise from silence over a few milliseconds and fade to exactly zero,
// so neither clicks where it starts or where a restart cuts in. The pop is
// low, soft and dull: a single sine falling in pitch. The bounce is high and
// bright: a higher tone with two harmonics and a quicker decay.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "tools/riff_writer.h"

namespace {

constexpr int kRate = 48000;

struct Effect {
    double seconds;
    double peak;      // amplitude of the envelope's top, of full scale
    double attack;    // seconds from silence to the top
    double decay;     // time constant of the fall after the top, seconds
    double fadeOut;   // the last seconds, eased to zero
    double startHz;   // the pitch falls from startHz towards endHz
    double endHz;
    double glide;     // time constant of that fall, seconds
    std::vector<double> harmonics;  // amplitude of each multiple of the pitch
};

// Raised cosine from 0 at x = 0 to 1 at x = 1: no corner at either end.
double Ease(double x) { return 0.5 - 0.5 * std::cos(std::numbers::pi * x); }

std::vector<std::int16_t> Synthesise(const Effect& effect) {
    const int count = static_cast<int>(effect.seconds * kRate);
    double harmonicSum = 0.0;
    for (double h : effect.harmonics) harmonicSum += h;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double left = static_cast<double>(count - 1 - i) / kRate;
        double envelope = t < effect.attack ? Ease(t / effect.attack) : std::exp(-(t - effect.attack) / effect.decay);
        if (left < effect.fadeOut) envelope *= Ease(left / effect.fadeOut);
        double tone = 0.0;
        for (std::size_t h = 0; h < effect.harmonics.size(); ++h) {
            tone += effect.harmonics[h] * std::sin(static_cast<double>(h + 1) * phase);
        }
        const double value = effect.peak * envelope * tone / harmonicSum;
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(value * 32767.0));
        // The phase is accumulated so the gliding pitch stays continuous.
        const double hz = effect.endHz + (effect.startHz - effect.endHz) * std::exp(-t / effect.glide);
        phase = std::fmod(phase + 2.0 * std::numbers::pi * hz / kRate, 2.0 * std::numbers::pi);
    }
    return samples;
}

bool WriteWave(const std::string& path, const std::vector<std::int16_t>& samples) {
    kvelt::riff::Bytes data;
    for (std::int16_t sample : samples) {
        kvelt::riff::Put(data, static_cast<std::uint16_t>(sample), 2);
    }
    const kvelt::riff::Bytes file = kvelt::riff::Wave({.code = 1, .channels = 1, .rate = kRate, .bits = 16}, data);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: wavegen OUTPUT-FOLDER NAME.wav...\n";
        return 2;
    }
    const std::string folder = argv[1];
    // The recipes, by the file name the game plays: the build asks for
    // every name on the effects' list, and a name without a recipe is an
    // error rather than a silent effect.
    const std::pair<std::string_view, Effect> recipes[] = {
        {"pop.wav", {0.100, 0.45, 0.004, 0.030, 0.020, 320.0, 190.0, 0.025, {1.0}}},
        {"bounce.wav", {0.070, 0.55, 0.002, 0.016, 0.012, 1100.0, 1050.0, 0.030, {1.0, 0.45, 0.2}}},
    };
    for (int i = 2; i < argc; ++i) {
        const std::string_view name = argv[i];
        const auto* recipe = std::find_if(std::begin(recipes), std::end(recipes),
                                          [name](const auto& entry) { return entry.first == name; });
        if (recipe == std::end(recipes)) {
            std::cerr << "wavegen: no recipe for " << name << "\n";
            return 1;
        }
        const std::string path = folder + "/" + std::string(name);
        if (!WriteWave(path, Synthesise(recipe->second))) {
            std::cerr << "wavegen: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
