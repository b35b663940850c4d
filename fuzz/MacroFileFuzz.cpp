// Random bytes as "Macro.txt": never more than ten macros of at most 255 bytes without line ends, and a file
// written from them reads back the same.
#include "scenes/world/MacroFile.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const zq::MacroTexts macros = zq::parseMacroFile(bytes);
    for (const std::string& macro : macros)
    {
        if (macro.size() > zq::kMacroBytes || macro.find('\n') != std::string::npos ||
            macro.find('\r') != std::string::npos)
        {
            std::abort();
        }
    }
    const std::string written = zq::serializeMacros(macros);
    if (zq::parseMacroFile(written) != macros || zq::serializeMacros(zq::parseMacroFile(written)) != written)
    {
        std::abort();
    }
    return 0;
}
