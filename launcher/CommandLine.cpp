// Command-line flags.
#include "launcher/CommandLine.hpp"

#include <string_view>

namespace zq
{

namespace
{

CommandLineFlags gFlags;

} // namespace

void parseCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        if (argv[i] == nullptr)
        {
            continue;
        }
        const std::string_view argument(argv[i]);
        if (argument == "--self-updated")
        {
            gFlags.selfUpdated = true;
        }
        else if (argument == "--play")
        {
            gFlags.play = true;
        }
    }
}

const CommandLineFlags& commandLineFlags()
{
    return gFlags;
}

} // namespace zq
