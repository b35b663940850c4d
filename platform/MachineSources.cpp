// Machine-identifier sources: root file system id, first network card address, processor family and model.
#include "platform/MachineSources.hpp"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace zq::platform
{

namespace
{

std::string readFirstLine(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// "aa:bb:cc:dd:ee:ff" into six bytes; false for anything else.
bool parseMac(const std::string& text, std::array<std::uint8_t, 6>& out)
{
    unsigned values[6] = {};
    char tail = 0;
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &values[0], &values[1], &values[2], &values[3],
                    &values[4], &values[5], &tail) != 6)
    {
        return false;
    }
    for (std::size_t i = 0; i < 6; ++i)
    {
        out[i] = static_cast<std::uint8_t>(values[i]);
    }
    return true;
}

// The first interface, by sorted name, with a non-zero hardware address; loopback is skipped.
bool firstMac(const std::filesystem::path& folder, std::array<std::uint8_t, 6>& out)
{
    std::error_code error;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        if (name == "lo")
        {
            continue;
        }
        std::array<std::uint8_t, 6> mac{};
        if (parseMac(readFirstLine(folder / name / "address"), mac) &&
            std::any_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b != 0; }))
        {
            out = mac;
            return true;
        }
    }
    return false;
}

// FNV-1a over the machine id's text; its first six bytes stand in for a network node.
std::array<std::uint8_t, 6> nodeFromMachineId(const std::filesystem::path& file)
{
    std::array<std::uint8_t, 6> node{};
    const std::string id = readFirstLine(file);
    if (id.empty())
    {
        return node;
    }
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : id)
    {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001B3ull;
    }
    for (std::size_t i = 0; i < node.size(); ++i)
    {
        node[i] = static_cast<std::uint8_t>(hash >> (8 * i));
    }
    return node;
}

// The value after the colon of the first "key : value" line whose key is `key`, as a number; 0 when absent.
std::uint32_t cpuField(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
        {
            continue;
        }
        std::string name = line.substr(0, colon);
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name == key)
        {
            return static_cast<std::uint32_t>(std::strtoul(line.c_str() + colon + 1, nullptr, 0));
        }
    }
    return 0;
}

} // namespace

MachineSources readMachineSources(const std::filesystem::path& netFolder, const std::filesystem::path& machineIdFile,
                                  const std::filesystem::path& cpuInfoFile)
{
    MachineSources sources;
    struct statvfs root
    {
    };
    if (::statvfs("/", &root) == 0)
    {
        sources.volumeSerial = static_cast<std::uint32_t>(root.f_fsid);
    }
    if (!firstMac(netFolder, sources.node))
    {
        sources.node = nodeFromMachineId(machineIdFile);
    }
    std::ifstream in(cpuInfoFile);
    std::stringstream text;
    text << in.rdbuf();
    const std::string cpu = text.str();
    if (cpu.find("cpu family") != std::string::npos)
    {
        sources.processorLevel = static_cast<std::uint16_t>(cpuField(cpu, "cpu family"));
        sources.processorRevision =
            static_cast<std::uint16_t>((cpuField(cpu, "model") & 0xFF) << 8 | (cpuField(cpu, "stepping") & 0xFF));
    }
    else
    {
        // ARM kernels describe the core differently: architecture as the level, variant and revision.
        sources.processorLevel = static_cast<std::uint16_t>(cpuField(cpu, "CPU architecture"));
        sources.processorRevision = static_cast<std::uint16_t>((cpuField(cpu, "CPU variant") & 0xFF) << 8 |
                                                               (cpuField(cpu, "CPU revision") & 0xFF));
    }
    return sources;
}

MachineSources readMachineSources()
{
    return readMachineSources("/sys/class/net", "/etc/machine-id", "/proc/cpuinfo");
}

} // namespace zq::platform
