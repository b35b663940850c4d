// Scratch folders per test and running a check where file permissions apply even when the tests run as root.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace zq::test
{

/// This process's own folder under the test output folder (ZQ_TEST_OUTPUT_DIR): <program>/<process id>, so that
/// test programs running side by side, two copies of one among them, never share a scratch file. The process holds
/// a lock on it until it ends; on first use the folders of the same program's ended processes (their locks free)
/// are removed, so that the last run's files stay for a look and no more pile up.
inline const std::filesystem::path& outputFolder()
{
    static const std::filesystem::path folder = []
    {
        namespace fs = std::filesystem;
        const fs::path program = fs::path(ZQ_TEST_OUTPUT_DIR) / ::program_invocation_short_name;
        fs::create_directories(program);
        const auto lockIfFree = [](const fs::path& file)
        {
            const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            {
                ::close(fd);
                return -1;
            }
            return fd;
        };
        // The program's processes make and clear their folders one at a time, so that none clears a folder
        // another has made and not locked yet.
        const int guard = ::open((program / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (guard >= 0)
        {
            ::flock(guard, LOCK_EX);
        }
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(program, ec))
        {
            if (!entry.is_directory(ec))
            {
                continue;
            }
            if (const int fd = lockIfFree(entry.path() / ".lock"); fd >= 0)
            {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
                fs::remove_all(entry.path(), ec);
                ::close(fd);
            }
        }
        const fs::path own = program / std::to_string(::getpid());
        fs::create_directories(own);
        // Kept open for the life of the process: the kernel lets the lock go when it ends, however it ends.
        if (lockIfFree(own / ".lock") < 0)
        {
            ADD_FAILURE() << "the test output folder " << own << " could not be locked";
        }
        if (guard >= 0)
        {
            ::close(guard);
        }
        return own;
    }();
    return folder;
}

/// A fresh, empty folder under this process's output folder, named after the running test; kept after the run.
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
    const std::filesystem::path dir = outputFolder() / name;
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
