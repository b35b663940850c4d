// Path safety and protection rules for update paths.
#include "launcher/updater/PathRules.hpp"

#include "platform/ProgramNames.hpp"
#include "platform/SystemIds.hpp"

#include <algorithm>
#include <array>

namespace zq
{
namespace
{

// Counts bytes of the whole path, not characters: 240 still passes, and a UTF-8 letter of two
// bytes counts twice.
constexpr std::size_t kMaxPathBytes = 240;

// Takes an unsigned char so that UTF-8 bytes from 0x80 up pass; as negative signed values they
// would fall below 0x20 and be refused as control characters.
bool isForbiddenByte(unsigned char c)
{
    switch (c)
    {
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return c < 0x20 || c == 0x7F;
    }
}

bool isSafeComponent(std::string_view component)
{
    if (component.empty() || component == "." || component == "..")
    {
        return false;
    }
    // Windows drops trailing dots and spaces from names, so "a.txt." would open "a.txt" and slip
    // past comparisons by name.
    if (component.back() == ' ' || component.back() == '.')
    {
        return false;
    }
    return !isDeviceName(component);
}

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

// Folds ASCII capitals only and leaves other bytes alone, so the result does not depend on the
// locale.
std::string pathKey(std::string_view path)
{
    std::string key(path);
    for (char& c : key)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

bool isDeviceName(std::string_view component)
{
    // Windows reserves device names whatever the extension, so only the part before the first dot
    // counts: "NUL.tar.gz" gives "nul". Without a dot the whole component is taken.
    const std::string stem = pathKey(component.substr(0, component.find('.')));
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul")
    {
        return true;
    }
    // The length test comes first and keeps stem[3] in range. "com1" to "com9" match; "com0" and
    // "com10" do not.
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9';
}

bool isSafePath(std::string_view path)
{
    if (path.empty() || path.size() > kMaxPathBytes)
    {
        return false;
    }
    for (const char c : path)
    {
        if (isForbiddenByte(static_cast<unsigned char>(c)))
        {
            return false;
        }
    }
    // Checks the pieces between slashes one by one. A leading, trailing or doubled slash yields an
    // empty piece, so "/a", "a/" and "a//b" are all refused.
    std::size_t start = 0;
    while (true)
    {
        const std::size_t slash = path.find('/', start);
        if (!isSafeComponent(path.substr(start, slash == std::string_view::npos ? slash : slash - start)))
        {
            return false;
        }
        if (slash == std::string_view::npos)
        {
            return true;
        }
        start = slash + 1;
    }
}

bool isProtectedPath(std::string_view path)
{
    return isProtectedPath(path, std::string_view());
}

bool isProtectedPath(std::string_view path, std::string_view platformId)
{
    static constexpr std::array<std::string_view, 10> kNames = {
        "config.ini",   "macro.txt",    "launcher-state.json", "launcher-manifest.json", "launcher-manifest.sig",
        "launcher.exe", "launcher.new", "launcher.old",        "launcher-release.txt",   "launch-ticket",
    };
    // The key is compared whole, so "Config.INI" is protected but "data/config.ini" is not. The
    // names in the table must stay lower case to match.
    const std::string key = pathKey(path);
    if (std::find(kNames.begin(), kNames.end(), key) != kNames.end())
    {
        return true;
    }
    // This build's executable name and its siblings, where a file of that name would replace our launcher.
    const std::string ownSystem = std::string(platform::kLauncherSystem) + "-";
    if (platformId.empty() || platformId.starts_with(ownSystem))
    {
        const std::string launcher = pathKey(platform::kLauncherExecutable);
        for (const std::string_view suffix : {"", ".new", ".old", ".probe", ".unpacked"})
        {
            if (key == launcher + std::string(suffix))
            {
                return true;
            }
        }
    }
    // Protects what lies in folders whose name begins with "screen", such as "Screenshots/a.png";
    // a file "screen.dat" directly in the game folder is not covered.
    if (key.find('/') != std::string::npos && key.starts_with("screen"))
    {
        return true;
    }
    return endsWith(key, ".part");
}

} // namespace zq
