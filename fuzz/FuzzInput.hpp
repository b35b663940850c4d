// What every fuzz target uses: the property check, and the input read a byte at a time for the targets that do not
// need FuzzedDataProvider's ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace zq::fuzzkit
{

/// Ends the run when a property does not hold; libFuzzer reports the input that broke it.
inline void check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

/// The fuzz input a byte at a time; past its end every byte reads 0.
class ByteInput
{
public:
    ByteInput(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}

    bool empty() const { return mPos >= mSize; }
    std::uint8_t byte() { return mPos < mSize ? mData[mPos++] : 0; }
    /// Two bytes, the low one first.
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
    /// A byte spread over -range up to just below range.
    float signedFloat(float range) { return (static_cast<float>(byte()) - 128.0f) * range / 128.0f; }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};

} // namespace zq::fuzzkit
