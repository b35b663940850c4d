// An mt19937 whose next outputs are chosen by the test, so that rules that branch on single draws can be driven
// through each branch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <span>
#include <sstream>
#include <stdexcept>

namespace zq::test
{

/// The state word that the engine's tempering turns into `value`.
inline std::uint32_t untempered(std::uint32_t value)
{
    std::uint32_t y = value ^ (value >> 18);
    std::uint32_t x = y;
    for (int i = 0; i < 3; ++i)
        x = y ^ ((x << 15) & 0xefc60000U);
    y = x;
    for (int i = 0; i < 5; ++i)
        x = y ^ ((x << 7) & 0x9d2c5680U);
    y = x;
    for (int i = 0; i < 3; ++i)
        x = y ^ (x >> 11);
    return x;
}

/// At most 227 outputs. Built through the engine's textual state (the last 624 words): with the oldest words
/// zero, each new word is a plain copy of the word 397 places later, which holds the untempered output.
inline std::mt19937 scriptedEngine(std::span<const std::uint32_t> outputs)
{
    constexpr std::size_t kWords = 624;
    constexpr std::size_t kShift = 397;
    if (outputs.size() > kWords - kShift)
        throw std::length_error("scriptedEngine: too many outputs");
    std::array<std::uint32_t, kWords> words{};
    std::size_t i = kShift;
    for (const std::uint32_t value : outputs)
        words[i++] = untempered(value);
    std::stringstream text;
    for (const std::uint32_t word : words)
        text << word << ' ';
    text << kWords; // the library's next-word position, where it keeps one: all words used, twist first
    std::mt19937 engine;
    text >> engine;
    return engine;
}

inline std::mt19937 scriptedEngine(std::initializer_list<std::uint32_t> outputs)
{
    return scriptedEngine(std::span<const std::uint32_t>(outputs.begin(), outputs.size()));
}

/// An engine whose first 227 outputs all equal `value`: a rule sees that value in each of its draws, in
/// whatever order it makes them.
inline std::mt19937 repeatingEngine(std::uint32_t value)
{
    std::array<std::uint32_t, 227> outputs;
    outputs.fill(value);
    return scriptedEngine(outputs);
}

/// Whether `engine` has made exactly `count` draws since it was `start`.
inline bool drewExactly(std::mt19937 start, const std::mt19937& engine, unsigned long long count)
{
    start.discard(count);
    return start == engine;
}

} // namespace zq::test
