// The leak check at exit, as a leak-checked build's programs meet it: a library unloaded before the end leaves the
// block it kept to an unnamed module, which no suppression matches; the build keeps every program's libraries
// loaded (cmake/KeepLibrariesLoaded.cpp), so such blocks are named after their library again, while a block our own
// code leaks still fails the program.
#include "tests/support/TestFolders.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

struct ProbeRun
{
    int status = -1; ///< exit code, -1 when the probe did not end by itself
    std::string errors;
};

// Runs a probe under the leak check with its own settings, the fixture library's leaks left out by its name.
ProbeRun runProbe(const char* probe, const std::vector<std::string>& arguments)
{
    const std::filesystem::path folder = zq::test::scratchFolder();
    const std::string suppressions = (folder / "lsan.supp").string();
    zq::test::writeText(suppressions, "leak:libzq_leak_fixture.so\n");
    const std::string errorsPath = (folder / "stderr.txt").string();
    std::vector<std::string> argv{probe, ZQ_LEAK_FIXTURE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (std::string& argument : argv)
    {
        args.push_back(argument.data());
    }
    args.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0)
    {
        const int errors = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errors < 0 || ::dup2(errors, STDERR_FILENO) < 0)
        {
            ::_exit(126);
        }
        ::setenv("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0", 1);
        ::setenv("LSAN_OPTIONS", ("suppressions=" + suppressions + ":print_suppressions=0").c_str(), 1);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ProbeRun run;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
    {
        run.status = WEXITSTATUS(status);
    }
    run.errors = zq::test::readText(errorsPath);
    return run;
}

TEST(LeakCheckTest, aLibraryUnloadedBeforeExitLeavesItsKeptBlockToAnUnnamedModule)
{
    // What the GL driver's block looked like on the processors where it keeps one: its library's suppression
    // cannot match.
    const ProbeRun run = runProbe(ZQ_LEAK_PROBE_UNLOADING, {"keep"});
    EXPECT_NE(run.status, 0) << run.errors;
    EXPECT_NE(run.errors.find("Direct leak of 128 byte(s)"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("(<unknown module>)"), std::string::npos) << run.errors;
}

TEST(LeakCheckTest, keptLibrariesHoldTheirBlocksAndNameTheirLeaksWhileOurOwnLeaksFail)
{
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        bool fails;
        const char* report; ///< in the report when it fails
    } cases[] = {
        {"a block the library keeps in its global", {"keep"}, false, ""},
        {"a block the library drops, left out by its name", {"drop"}, false, ""},
        {"a block our own code drops", {"keep", "ours"}, true, "Direct leak of 48 byte(s)"},
        {"a block our own code drops beside the library's", {"drop", "ours"}, true, "dropBlockOfOurOwn"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ProbeRun run = runProbe(ZQ_LEAK_PROBE, c.arguments);
        if (!c.fails)
        {
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.errors.find("LeakSanitizer"), std::string::npos) << run.errors;
            continue;
        }
        EXPECT_NE(run.status, 0) << run.errors;
        EXPECT_NE(run.errors.find(c.report), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("<unknown module>"), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("libzq_leak_fixture.so"), std::string::npos) << run.errors;
    }
}

} // namespace
