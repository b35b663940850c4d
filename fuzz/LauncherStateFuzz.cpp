// Random texts into the state parser; whatever it accepts must format and read back unchanged.
#include "launcher/updater/LauncherState.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto state = zq::parseLauncherState(std::string_view(reinterpret_cast<const char*>(data), size));
    if (state)
    {
        const auto again = zq::parseLauncherState(zq::formatLauncherState(*state));
        if (!again || *again != *state)
        {
            __builtin_trap();
        }
    }
    return 0;
}
