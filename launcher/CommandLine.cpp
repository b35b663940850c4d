// Command-line flags.
#include "launcher/CommandLine.hpp"

#include <string_view>

namespace zq
{

namespace
{

// Matches the program arguments against two exact flags and merges the result into process-wide
// state that the two query functions read, so both answer false until parseCommandLine has run.
CommandLineFlags gFlags;

} // namespace

CommandLineFlags readCommandLine(int argc, char** argv)
{
    CommandLineFlags flags;
    for (int i = 1; i < argc; ++i)
    {
        // Building a string_view from a null pointer is undefined behaviour, so a null entry is
        // skipped first.
        if (argv[i] == nullptr)
        {
            continue;
        }
        const std::string_view argument(argv[i]);
        if (argument == "--self-updated")
        {
            flags.selfUpdated = true;
        }
        else if (argument == "--play")
        {
            flags.play = true;
        }
    }
    return flags;
}

void parseCommandLine(int argc, char** argv)
{
    const CommandLineFlags flags = readCommandLine(argc, argv);
    gFlags.selfUpdated = gFlags.selfUpdated || flags.selfUpdated;
    gFlags.play = gFlags.play || flags.play;
}

bool startedSelfUpdated()
{
    return gFlags.selfUpdated;
}

bool playRequested()
{
    return gFlags.play;
}

} // namespace zq
