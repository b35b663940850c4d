// A stand-in program for process tests: reports how it was started, then exits or waits to be ended.
//
// It writes "stub-report.txt" into its working folder (under a temporary name first, so a reader never sees
// half of it): "cwd <folder>", one "fd <n>" line per inherited descriptor above 2, and one "arg <text>" line per
// argument including its own path. "--exit=<n>" makes it exit with n; "--hold" keeps it running until a
// signal ends it (at most two minutes, so that a failed test never leaves it behind).
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    std::string report;
    // Looked at before this program opens anything itself.
    for (int fd = 3; fd < 1024; ++fd)
    {
        if (fcntl(fd, F_GETFD) != -1)
        {
            report += "fd " + std::to_string(fd) + "\n";
        }
    }
    char folder[4096] = {};
    if (getcwd(folder, sizeof folder) == nullptr)
    {
        return 90;
    }
    report = "cwd " + std::string(folder) + "\n" + report;
    int exitCode = 0;
    bool hold = false;
    for (int i = 0; i < argc; ++i)
    {
        const std::string argument = argv[i];
        report += "arg " + argument + "\n";
        if (argument.rfind("--exit=", 0) == 0)
        {
            exitCode = std::atoi(argument.c_str() + 7);
        }
        hold = hold || argument == "--hold";
    }
    std::FILE* file = std::fopen("stub-report.txt.tmp", "wb");
    if (file == nullptr)
    {
        return 91;
    }
    const bool written = std::fwrite(report.data(), 1, report.size(), file) == report.size();
    if (std::fclose(file) != 0 || !written || std::rename("stub-report.txt.tmp", "stub-report.txt") != 0)
    {
        return 92;
    }
    if (hold)
    {
        alarm(120);
        while (true)
        {
            pause();
        }
    }
    return exitCode;
}
