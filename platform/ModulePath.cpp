// Own path from /proc/self/exe and the path splitting helpers.
#include "platform/ModulePath.hpp"

#include <unistd.h>

#include <string>
#include <vector>

namespace zq
{

namespace platform
{

std::optional<std::filesystem::path> readLinkWhole(const std::filesystem::path& link)
{
    std::vector<char> buffer(260);
    while (true)
    {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length <= 0)
        {
            return std::nullopt;
        }
        // readlink cuts silently: a result that fills the buffer may have been cut, so try again bigger.
        if (static_cast<std::size_t>(length) < buffer.size())
        {
            return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform

std::filesystem::path modulePath()
{
    static const std::filesystem::path path =
        platform::readLinkWhole("/proc/self/exe").value_or(std::filesystem::path());
    return path;
}

std::filesystem::path launcherPath()
{
    return modulePath();
}

namespace
{

// Length of the root part: every leading '/'.
std::size_t rootLength(const std::string& text)
{
    std::size_t root = 0;
    while (root < text.size() && text[root] == '/')
    {
        ++root;
    }
    return root;
}

} // namespace

std::filesystem::path parentFolder(const std::filesystem::path& path)
{
    const std::string& text = path.native();
    const std::size_t root = rootLength(text);
    const std::size_t slash = text.find_last_of('/');
    if (slash == std::string::npos || slash < root)
    {
        return text.substr(0, root);
    }
    std::size_t end = slash;
    while (end > root && text[end - 1] == '/')
    {
        --end;
    }
    return text.substr(0, end);
}

std::filesystem::path fileName(const std::filesystem::path& path)
{
    const std::string& text = path.native();
    const std::size_t slash = text.find_last_of('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

} // namespace zq
