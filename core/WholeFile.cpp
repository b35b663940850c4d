// Reading a whole file into memory.
#include "core/WholeFile.hpp"

#include <fstream>

namespace zq
{

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return std::nullopt;
    }
    // Read to the end rather than trusting the size: a file that changes meanwhile still reads whole.
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    if (in.bad())
    {
        return std::nullopt;
    }
    return bytes;
}

} // namespace zq
