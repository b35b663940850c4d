// The child run under xvfb-run.
#include "tests/support/XvfbRun.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zq::test
{

// Runs the current test program again inside a virtual X server and turns the outcome into test
// failures. runUnderXvfb starts the same executable with a filter and with ZQ_UNDER_XVFB set,
// which is how underXvfb tells the child from the parent. Only the variable's presence counts, not
// its value.
bool underXvfb()
{
    return std::getenv("ZQ_UNDER_XVFB") != nullptr;
}

bool xvfbAvailable()
{
    return ::access("/usr/bin/xvfb-run", X_OK) == 0;
}

bool runUnderXvfb(const char* filter)
{
    char exe[4096] = {};
    // readlink adds no terminator; the zeroed buffer and the byte held back supply it.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
    {
        ADD_FAILURE() << "cannot find the test program";
        return false;
    }
    // -noreset: a window opened just after the last one closed would race the server's reset.
    std::vector<std::string> args{"/usr/bin/xvfb-run",
                                  "-a",
                                  "-s",
                                  "-screen 0 1024x768x24 -noreset",
                                  "/usr/bin/env",
                                  "ZQ_UNDER_XVFB=1",
                                  "SDL_VIDEODRIVER=x11",
                                  "LIBGL_ALWAYS_SOFTWARE=1",
                                  exe,
                                  std::string("--gtest_filter=") + filter};
    std::vector<char*> argv;
    for (auto& a : args)
    {
        // These pointers refer into `args`, which must stay unchanged until the spawn.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    {
        ADD_FAILURE() << "cannot start xvfb-run";
        return false;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    {
        ADD_FAILURE() << "the Xvfb run did not end normally";
        return false;
    }
    // A failing child is recorded here, yet the result is still true because the run itself took
    // place.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the test failed under Xvfb (its output is above)";
    return true;
}

} // namespace zq::test
