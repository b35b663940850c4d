// Helpers for tests that start the stand-in program (tests/platform/ProcessStub.cpp): copies of it and its report.
#pragma once

#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zq::test
{

/// What the stand-in program saw when it started.
struct StubReport
{
    std::filesystem::path workingFolder;
    std::vector<std::string> arguments;    ///< its own path first
    std::vector<int> inheritedDescriptors; ///< descriptors above 2 it found open
};

/// Copies the stand-in program to `target` (made executable).
inline void copyStub(const std::filesystem::path& target)
{
    std::filesystem::copy_file(ZQ_PROCESS_STUB, target, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms(0755));
}

/// The report the stub left in `folder`, if any.
inline std::optional<StubReport> readStubReport(const std::filesystem::path& folder)
{
    std::ifstream in(folder / "stub-report.txt", std::ios::binary);
    if (!in)
    {
        return std::nullopt;
    }
    StubReport report;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("cwd ", 0) == 0)
        {
            report.workingFolder = line.substr(4);
        }
        else if (line.rfind("arg ", 0) == 0)
        {
            report.arguments.push_back(line.substr(4));
        }
        else if (line.rfind("fd ", 0) == 0)
        {
            report.inheritedDescriptors.push_back(std::stoi(line.substr(3)));
        }
    }
    return report;
}

/// Waits for any child of this test process to end and gives its exit code (nothing for a signal or when
/// there is no child). The tests start one child at a time, so this waits for the one just started.
inline std::optional<int> waitForAnyChild()
{
    int status = 0;
    while (::waitpid(-1, &status, 0) < 0)
    {
        if (errno != EINTR)
        {
            return std::nullopt;
        }
    }
    return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
}

} // namespace zq::test
