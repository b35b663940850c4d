// Random text through the NPC-name tokenizer: no crash, no read outside the text, no endless loop.
#include "data/DataTables.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto names = zq::parseNpcNames(text);
    if (names.size() > size / 3 + 1)
    {
        __builtin_trap();
    }
    return 0;
}
