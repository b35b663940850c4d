// Sound files for tests and the demo data: PCM WAV files, tones, and MP3 streams of silent frames.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zq::testkit
{

/// A 16-bit PCM WAV file; samples interleaved by channel.
std::vector<std::uint8_t> wavFile(std::span<const std::int16_t> samples, int channels, int rate);

/// A mono 44100 Hz WAV of a sine tone with the given peak, its amplitude multiplied by (1 - t / seconds)^decay
/// (decay 0: a steady tone). A 441 Hz tone has 100 samples a period, so its peak sample is exactly `peak`.
std::vector<std::uint8_t> toneWav(double frequency, double seconds, std::int16_t peak, double decay = 0.0);

/// MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, mono, 1152 samples each) whose side information is all
/// zero, so that they decode to silence: a valid MP3 stream without an encoder.
std::vector<std::uint8_t> silentMp3(int frames);

} // namespace zq::testkit
