// The world's maps from the game's Data folder.
#include "tools/testserver/WorldMaps.hpp"

#include "core/DataScrambling.hpp"
#include "tools/demodata/DemoData.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace zq::testserver
{

namespace
{
// One byte per cell of a 256 by 256 map, so a whole attribute file is 4 + 65536 = 65540 bytes.
constexpr std::size_t kCells = 256 * 256;
constexpr std::size_t kHeader = 4;
} // namespace

// Gives the cells without their header, or nothing when the size or the header is wrong; the
// caller decides whether that is fatal.
std::optional<std::vector<std::uint8_t>> readAttributeFile(std::span<const std::uint8_t> file)
{
    if (file.size() != kHeader + kCells)
    {
        return std::nullopt;
    }
    std::vector<std::uint8_t> plain = descrambleRunning(file);
    // The header is scrambled too, so it can be checked only after both passes, the running one
    // first.
    descrambleXor3(plain);
    // Byte 1 of the header may hold anything.
    if (plain[0] != 0 || plain[2] != 0xFF || plain[3] != 0xFF)
    {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(plain.begin() + kHeader, plain.end());
}

// One map per entry of the name list, in its order; a single bad file throws and no maps are
// returned.
std::vector<WorldMap> loadWorldMaps(const std::filesystem::path& data)
{
    std::vector<WorldMap> maps;
    for (const rules::MapName& name : rules::mapNames())
    {
        WorldMap map;
        map.number = name.map;
        map.name = name.name;
        if (data.empty())
        {
            // Without a data folder only map 0 has a drawn terrain; the others get all-zero cells.
            map.cells = name.map == 0 ? demodata::demoMapAttributes() : std::vector<std::uint8_t>(kCells, 0);
        }
        else
        {
            // Folders and files count from 1: map 0 is World1/EncTerrain1.att.
            const std::string folder = "World" + std::to_string(name.map + 1);
            const std::filesystem::path path = data / folder / ("EncTerrain" + std::to_string(name.map + 1) + ".att");
            std::ifstream in(path, std::ios::binary);
            // A file that can't be opened reads as empty and so fails the size check below.
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            std::optional<std::vector<std::uint8_t>> cells = readAttributeFile(bytes);
            if (!cells)
            {
                throw std::runtime_error(path.string() + " is missing or damaged");
            }
            map.cells = std::move(*cells);
        }
        maps.push_back(std::move(map));
    }
    return maps;
}

} // namespace zq::testserver
