// WAV files from their RIFF layout; MP3 frames from the MPEG audio frame header.
#include "tools/testkit/SoundWriters.hpp"

#include "tools/testkit/ByteWriter.hpp"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace zq::testkit
{

// Builds sound files in memory: WAV files from 16-bit samples, which toneWav computes from a sine,
// and MP3 streams from one silent frame repeated. The WAV sizes are worked out before the first
// sample is written, so no field is patched later; the RIFF size is the data plus the 36 header
// bytes that follow that field.
std::vector<std::uint8_t> wavFile(std::span<const std::int16_t> samples, int channels, int rate)
{
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const auto blockAlign = static_cast<std::uint16_t>(channels * 2);
    ByteWriter out;
    out.text("RIFF", 4).u32(36 + dataBytes).text("WAVE", 4);
    out.text("fmt ", 4).u32(16).u16(1).u16(static_cast<std::uint16_t>(channels)).u32(static_cast<std::uint32_t>(rate));
    out.u32(static_cast<std::uint32_t>(rate) * blockAlign).u16(blockAlign).u16(16);
    out.text("data", 4).u32(dataBytes);
    for (const std::int16_t sample : samples)
    {
        out.u16(static_cast<std::uint16_t>(sample));
    }
    return out.take();
}

std::vector<std::uint8_t> toneWav(double frequency, double seconds, std::int16_t peak, double decay)
{
    constexpr int kRate = 44100;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        // The time stays below the length, so the base of the power stays above zero. With decay 2
        // the envelope is 1 at the start and 0.25 half-way.
        const double envelope = decay > 0.0 ? std::pow(1.0 - t / seconds, decay) : 1.0;
        samples[i] =
            static_cast<std::int16_t>(std::lround(peak * envelope * std::sin(2.0 * std::numbers::pi * frequency * t)));
    }
    return wavFile(samples, 1, kRate);
}

std::vector<std::uint8_t> silentMp3(int frames)
{
    // Sync, MPEG-1, layer III, no CRC; 128 kbit/s, 44.1 kHz, no padding; mono. 144 x 128000 / 44100 bytes.
    constexpr std::size_t kFrameBytes = 417;
    ByteWriter out;
    for (int f = 0; f < frames; ++f)
    {
        // The division gives 417.96 and an unpadded frame drops the fraction; the header's 4 bytes
        // are part of the 417.
        out.u8(0xFF).u8(0xFB).u8(0x90).u8(0xC0).zeros(kFrameBytes - 4);
    }
    return out.take();
}

} // namespace zq::testkit
