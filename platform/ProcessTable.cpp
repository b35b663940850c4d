// Process scan through /proc/<pid>/exe.
#include "platform/ProcessTable.hpp"

#include <sys/stat.h>

#include <string>
#include <system_error>

namespace zq::platform
{
namespace
{

// Walks /proc once, takes the entries named entirely in digits as processes, and compares the file
// behind each one's exe link with the wanted file until one matches.
bool allDigits(const std::string& text)
{
    if (text.empty())
    {
        return false;
    }
    for (const char c : text)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
    }
    return true;
}

} // namespace

bool isExecutableRunning(const std::filesystem::path& executable)
{
    struct stat wanted
    {
    };
    // Stat follows links, so a link given as `executable` stands for its target.
    if (::stat(executable.c_str(), &wanted) != 0)
    {
        return false;
    }
    std::error_code error;
    std::filesystem::directory_iterator processes("/proc", error);
    // With `error` passed in, a failed open or advance ends the loop instead of throwing, and the
    // answer is then false.
    for (const std::filesystem::directory_iterator end; !error && processes != end; processes.increment(error))
    {
        const std::string pid = processes->path().filename().native();
        if (!allDigits(pid))
        {
            continue;
        }
        // stat follows the link to the image the process was started from, wherever it was named.
        struct stat image
        {
        };
        const std::string exe = "/proc/" + pid + "/exe";
        // Inode numbers are unique only within one file system, so the device must match too.
        if (::stat(exe.c_str(), &image) == 0 && image.st_dev == wanted.st_dev && image.st_ino == wanted.st_ino)
        {
            return true;
        }
    }
    return false;
}

} // namespace zq::platform
