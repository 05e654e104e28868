#pragma once
// Test clips and what the audio output made of them. Each generated clip holds one constant
// sample value, so a clip can be recognised in the mixer's output by its value alone.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace zerbavo::test {

inline constexpr int SAMPLE_RATE = 44100;

// A 16-bit PCM WAV of `frames` frames, every sample `amplitude`; folders are created.
void write_wav(const std::filesystem::path& file, int frames, std::int16_t amplitude,
               int rate = SAMPLE_RATE, int channels = 1);
// Frames for a duration in milliseconds at SAMPLE_RATE.
constexpr int frames_for_ms(int ms) { return SAMPLE_RATE * ms / 1000; }

// One run of equal samples in the output: its value and where it lies, in frames.
struct Segment {
    std::int16_t value;
    long long start;
    long long frames;
};

// Reads the raw output of SDL's disk driver (signed 16-bit little endian, interleaved) and
// returns its runs of (nearly) equal values on the first channel, silence included.
std::vector<Segment> read_segments(const std::filesystem::path& raw, int channels = 2);
// The runs that are not silence.
std::vector<Segment> sounding(const std::vector<Segment>& segments);
// Number of frames in the raw output so far.
long long raw_frames(const std::filesystem::path& raw, int channels = 2);

// Reads the output while the mixer goes on writing it, until `done` accepts the runs that have
// sounded so far and whether the output has fallen silent after the last of them (also when
// nothing has sounded), or `limit` has passed first; returns the runs that had sounded. For
// waiting on what was heard instead of sleeping for as long as it should take.
std::vector<Segment> sounding_until(
    const std::filesystem::path& raw,
    const std::function<bool(const std::vector<Segment>& sounded, bool played_out)>& done,
    std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace zerbavo::test
