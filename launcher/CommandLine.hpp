// The command-line flags the program reads at start.
#pragma once

namespace zq
{

/// Process-wide flags set by parseCommandLine.
struct CommandLineFlags
{
    bool selfUpdated = false; ///< "--self-updated": this launcher was just replaced by an update
    bool play = false;        ///< "--play"
};

/// Sets a flag for every argument after the program name that equals "--self-updated" or "--play" exactly;
/// everything else is ignored. Never fails. Flags once set stay set.
void parseCommandLine(int argc, char** argv);

/// The flags the arguments after the program name carry (the reading parseCommandLine does).
CommandLineFlags readCommandLine(int argc, char** argv);

/// The program was started with "--self-updated".
bool startedSelfUpdated();

/// The program was started with "--play".
bool playRequested();

} // namespace zq
