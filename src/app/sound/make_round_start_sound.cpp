// Writes the round-start sound as a 16-bit mono WAV file: a bright three-note rise, a short
// pause, the same rise a fourth higher, then a held major chord that fades out, about nine
// seconds in all. Made here from sine partials so the program ships no third-party audio.
// Usage: make_round_start_sound <output.wav>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

constexpr int kSampleRate = 22050;
constexpr double kLengthSeconds = 9.0;

struct Note
{
    double startSeconds;
    double frequency;
    double lengthSeconds;
    double loudness;
};

// A bell-like tone: a few partials with an exponential decay and a soft attack.
double bell(double t, const Note& note)
{
    if (t < 0 || t > note.lengthSeconds)
        return 0.0;
    const double attack = std::min(1.0, t / 0.015);
    const double release = std::min(1.0, (note.lengthSeconds - t) / 0.25);
    const double decay = std::exp(-t * 2.2 / note.lengthSeconds * 2.0);
    const double phase = 2.0 * std::numbers::pi * note.frequency * t;
    const double tone = std::sin(phase) + 0.45 * std::sin(2.0 * phase)
                        + 0.18 * std::sin(3.0 * phase) + 0.08 * std::sin(4.2 * phase);
    return note.loudness * attack * release * decay * tone / 1.71;
}

void writeLittleEndian(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.wav>\n", argv[0]);
        return 2;
    }
    // C5 E5 G5, pause, F5 A5 C6, then a held C major chord.
    const std::vector<Note> notes = {
        {0.00, 523.25, 0.9, 0.55},
        {0.30, 659.25, 0.9, 0.55},
        {0.60, 783.99, 1.2, 0.60},
        {2.00, 698.46, 0.9, 0.55},
        {2.30, 880.00, 0.9, 0.55},
        {2.60, 1046.50, 1.2, 0.60},
        {4.00, 523.25, 4.9, 0.40},
        {4.05, 659.25, 4.85, 0.35},
        {4.10, 783.99, 4.8, 0.35},
        {4.15, 1046.50, 4.75, 0.25},
    };
    const auto sampleCount = static_cast<std::uint32_t>(kSampleRate * kLengthSeconds);
    std::vector<std::int16_t> samples(sampleCount);
    for (std::uint32_t i = 0; i < sampleCount; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double mix = 0.0;
        for (const auto& note : notes)
            mix += bell(t - note.startSeconds, note);
        mix = std::tanh(mix * 0.9); // gentle limiter: never clips
        samples[i] = static_cast<std::int16_t>(std::lround(mix * 30000.0));
    }

    std::ofstream out(argv[1], std::ios::binary);
    const std::uint32_t dataBytes = sampleCount * 2;
    out.write("RIFF", 4);
    writeLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    writeLittleEndian(out, 16, 4);
    writeLittleEndian(out, 1, 2); // PCM
    writeLittleEndian(out, 1, 2); // mono
    writeLittleEndian(out, kSampleRate, 4);
    writeLittleEndian(out, kSampleRate * 2, 4);
    writeLittleEndian(out, 2, 2);
    writeLittleEndian(out, 16, 2);
    out.write("data", 4);
    writeLittleEndian(out, dataBytes, 4);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(dataBytes));
    return out ? 0 : 1;
}
