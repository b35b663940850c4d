// The scrambling side of the data formats: what the game's tools would do to produce the stored bytes.
#include "tools/testkit/DataScrambler.hpp"

#include <stdexcept>

namespace zq::testkit
{

std::vector<std::uint8_t> scrambleRunning(std::span<const std::uint8_t> plain)
{
    // stored = (plain + running) ^ table; the next running byte comes from the stored byte plus the step.
    std::vector<std::uint8_t> stored(plain.size());
    std::uint8_t running = constants::kRunningStart;
    for (std::size_t i = 0; i < plain.size(); ++i)
    {
        stored[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(plain[i] + running) ^
                                              constants::kRunningTable[i % constants::kRunningTable.size()]);
        running = static_cast<std::uint8_t>(stored[i] + constants::kRunningAdd);
    }
    return stored;
}

void scrambleXor3(std::span<std::uint8_t> bytes)
{
    std::size_t k = 0;
    for (auto& b : bytes)
    {
        b ^= constants::kXor3Table[k];
        k = k == 2 ? 0 : k + 1;
    }
}

std::uint32_t checksum(std::span<const std::uint8_t> stored, const constants::ChecksumValues& values)
{
    std::uint32_t v = values.seed;
    const std::size_t words = stored.size() / 4;
    for (std::size_t k = 0; k < words; ++k)
    {
        const std::uint8_t* p = stored.data() + k * 4;
        const std::uint32_t w = p[0] + (p[1] << 8u) + (p[2] << 16u) + (static_cast<std::uint32_t>(p[3]) << 24u);
        // Mode false adds the even words and XORs the odd ones; mode true the other way round.
        const bool add = (k % 2 == 1) == values.mode;
        v = add ? v + w : v ^ w;
        if (k % 4 == 0)
        {
            const std::uint32_t mixed = v + values.key;
            v ^= mixed >> (k % 8 + 1);
        }
    }
    return v;
}

std::vector<std::uint8_t> fixedRecordFile(const std::vector<std::vector<std::uint8_t>>& records, std::size_t recordSize,
                                          const constants::ChecksumValues* check)
{
    std::vector<std::uint8_t> file;
    file.reserve(records.size() * recordSize + 4);
    for (const auto& record : records)
    {
        if (record.size() != recordSize)
        {
            throw std::invalid_argument("fixed record of the wrong size");
        }
        const std::size_t start = file.size();
        file.insert(file.end(), record.begin(), record.end());
        scrambleXor3(std::span(file).subspan(start, recordSize));
    }
    if (check)
    {
        const std::uint32_t sum = checksum(file, *check);
        for (int shift = 0; shift < 32; shift += 8)
        {
            file.push_back(static_cast<std::uint8_t>(sum >> shift));
        }
    }
    return file;
}

} // namespace zq::testkit
