// Scratch folders per test and running a check where file permissions apply even when the tests run as root.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace zq::test
{

/// A fresh, empty folder under the test output folder, named after the running test; kept after the run.
inline std::filesystem::path scratchFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
    {
        if (c == '/')
        {
            c = '_';
        }
    }
    const std::filesystem::path dir = std::filesystem::path(ZQ_TEST_OUTPUT_DIR) / name;
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// Runs `check` where permission bits are enforced. A root process passes every permission check, so as root
/// the check runs in a child process that changed to the unprivileged user 65534; otherwise in place.
/// Nothing when the child could not drop its rights.
inline std::optional<bool> runUnprivileged(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
    {
        return check();
    }
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        {
            ::_exit(77);
        }
        ::_exit(check() ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 77)
    {
        return std::nullopt;
    }
    return WEXITSTATUS(status) == 1;
}

} // namespace zq::test
