// The two start-up flags: exact matches after the program name only.
#include "launcher/CommandLine.hpp"

#include "launcher/StartUp.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Checks how the launcher reads its start-up flags, both as a plain result and as state kept by
// the process. The table cases go through read into zq::readCommandLine, which hands back its
// answer. The second test calls zq::parseCommandLine, whose outcome is seen only through
// playRequested, startedSelfUpdated and relaunchArguments, so its checks depend on the order of
// the calls.
struct FlagCase
{
    std::vector<const char*> arguments; // the program name first
    bool selfUpdated;
    bool play;
};

zq::CommandLineFlags read(const std::vector<const char*>& arguments)
{
    std::vector<std::string> storage;
    for (const char* argument : arguments)
    {
        // A null argument gets an empty placeholder, so that index i means the same argument in
        // both vectors.
        storage.emplace_back(argument != nullptr ? argument : "");
    }
    std::vector<char*> argv;
    // The pointers are taken only once storage is complete: growing it could move the strings and
    // leave argv dangling.
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        argv.push_back(arguments[i] != nullptr ? storage[i].data() : nullptr);
    }
    return zq::readCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLineTest, onlyExactFlagsAfterTheProgramNameCount)
{
    const FlagCase cases[] = {
        {{"launcher"}, false, false},
        {{"launcher", "--play"}, false, true},
        {{"launcher", "--self-updated"}, true, false},
        {{"launcher", "x", "--play", "y", "--self-updated"}, true, true},
        {{"--play"}, false, false}, // the program name is never a flag
        {{"--self-updated", "--play"}, false, true},
        {{"launcher", "--PLAY", "--Play", "-play", "--play ", "--play=1", "--playx", " --play"}, false, false},
        {{"launcher", "--self-updated=1", "--selfupdated", "--SELF-UPDATED"}, false, false},
        {{"launcher", "--launch-ticket=0123"}, false, false},
        {{"launcher", nullptr, "--play"}, false, true},
        {{}, false, false},
    };
    for (const FlagCase& c : cases)
    {
        std::string shown;
        for (const char* argument : c.arguments)
        {
            shown += std::string(argument != nullptr ? argument : "(null)") + " ";
        }
        SCOPED_TRACE(shown);
        const zq::CommandLineFlags flags = read(c.arguments);
        EXPECT_EQ(flags.selfUpdated, c.selfUpdated);
        EXPECT_EQ(flags.play, c.play);
    }
}

TEST(CommandLineTest, processFlagsOnceSetStaySetAndFeedTheRelaunchArguments)
{
    std::string name = "launcher";
    std::string play = "--play";
    std::string self = "--self-updated";
    char* withPlay[] = {name.data(), play.data()};
    zq::parseCommandLine(2, withPlay);
    EXPECT_TRUE(zq::playRequested());
    // The flags come back in a fixed order, with --self-updated first when asked for.
    EXPECT_EQ(zq::relaunchArguments(true), (std::vector<std::string>{"--self-updated", "--play"}));
    EXPECT_EQ(zq::relaunchArguments(false), (std::vector<std::string>{"--play"}));

    char* withSelfUpdated[] = {name.data(), self.data()};
    zq::parseCommandLine(2, withSelfUpdated);
    EXPECT_TRUE(zq::startedSelfUpdated());
    // The second command line has no --play, yet the request from the first one stands.
    EXPECT_TRUE(zq::playRequested());
}

} // namespace
