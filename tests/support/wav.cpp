/*
 * Writes constant-value clips and turns raw audio output back into runs of equal samples.
 * read_segments makes the runs, sounding drops the silent ones, and sounding_until repeats both on
 * a growing file until the caller's condition holds or time runs out. Positions and lengths are
 * counted in frames, one sample for each channel.
 */
#include "support/wav.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace zerbavo::test {
namespace fs = std::filesystem;

namespace {

// Writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void put16(std::ofstream& out, std::uint16_t value) {
    const char bytes[2] = {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
    out.write(bytes, 2);
}

void put32(std::ofstream& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xffff));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

// SDL's format conversion can leave the last samples of a clip a step off its value.
constexpr int TOLERANCE = 4;

}  // namespace

void write_wav(const fs::path& file, int frames, std::int16_t amplitude, int rate, int channels) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(frames * channels * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36.
    put32(out, 36 + data_bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, static_cast<std::uint16_t>(channels));
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate * channels * 2));
    put16(out, static_cast<std::uint16_t>(channels * 2));
    put16(out, 16);
    out.write("data", 4);
    put32(out, data_bytes);
    for (int i = 0; i < frames * channels; ++i) put16(out, static_cast<std::uint16_t>(amplitude));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<Segment> read_segments(const fs::path& raw, int channels) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<Segment> segments;
    std::vector<char> frame(static_cast<size_t>(channels) * 2);
    long long position = 0;
    // A frame that is only partly written ends the loop and is not counted, so a file still
    // growing can be read.
    while (in.read(frame.data(), static_cast<std::streamsize>(frame.size()))) {
        const auto value = static_cast<std::int16_t>(static_cast<std::uint8_t>(frame[0]) |
                                                     (static_cast<std::uint8_t>(frame[1]) << 8));
        // Compared with the first value of the run, not the previous sample, so small steps cannot
        // add up: after 1000, 1003 joins the run but 1005 starts a new one.
        if (!segments.empty() && std::abs(segments.back().value - value) <= TOLERANCE)
            ++segments.back().frames;
        else
            segments.push_back({value, position, 1});
        ++position;
    }
    return segments;
}

std::vector<Segment> sounding(const std::vector<Segment>& segments) {
    std::vector<Segment> result;
    for (const Segment& segment : segments)
        if (segment.value != 0) result.push_back(segment);
    return result;
}

long long raw_frames(const fs::path& raw, int channels) {
    std::error_code error;
    const auto size = fs::file_size(raw, error);
    // A file that does not exist yet counts as no frames.
    return error ? 0 : static_cast<long long>(size) / (channels * 2);
}

std::vector<Segment> sounding_until(
    const fs::path& raw,
    const std::function<bool(const std::vector<Segment>& sounded, bool played_out)>& done,
    std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::vector<Segment> segments = read_segments(raw);
        std::vector<Segment> sounded = sounding(segments);
        // The empty check comes first and also covers an output without any frames, where back()
        // would not be allowed.
        const bool played_out = sounded.empty() || segments.back().value == 0;
        // The condition is tried at least once, even with a limit of zero. Running out of time
        // returns normally, so the caller has to check the runs it gets.
        if (done(sounded, played_out) || std::chrono::steady_clock::now() >= until) return sounded;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace zerbavo::test
