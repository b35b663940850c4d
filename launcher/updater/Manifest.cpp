// Manifest parsing: every check in document order, stopping with the first message.
#include "launcher/updater/Manifest.hpp"

#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/JsonDocument.hpp"
#include "launcher/updater/PathRules.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace zq
{
namespace
{

using Json = nlohmann::json;

constexpr char kQuote = '"';

std::string quoted(std::string_view key)
{
    std::string text(1, kQuote);
    text.append(key);
    text.push_back(kQuote);
    return text;
}

// Reads members and records the first failure; every reader returns false once something failed.
class Reader
{
public:
    // Keeps the first message only; a later call changes nothing but still returns false. Callers
    // can therefore return its result directly, and the failure travels up to parseManifest
    // without being overwritten.
    bool fail(std::string message)
    {
        if (!mFailed)
        {
            mFailed = true;
            mMessage = std::move(message);
        }
        return false;
    }

    const std::string& message() const { return mMessage; }

    bool requiredString(const Json& object, std::string_view key, std::string& out)
    {
        const auto it = object.find(key);
        if (it == object.end())
        {
            return fail("missing " + quoted(key));
        }
        return stringValue(*it, key, out);
    }

    // An absent member succeeds and leaves out as the caller set it, so the default stands. A
    // member that is present must be a string; null fails just as a number does.
    bool optionalString(const Json& object, std::string_view key, std::string& out)
    {
        const auto it = object.find(key);
        return it == object.end() || stringValue(*it, key, out);
    }

    bool wholeNumber(const Json& object, std::string_view key, std::uint64_t& out)
    {
        const auto it = object.find(key);
        if (it == object.end())
        {
            return fail("missing " + quoted(key));
        }
        // The reader keeps non-negative integers as unsigned; negatives, fractions, exponents and values
        // past 64 bits arrive as other number kinds.
        if (!it->is_number_unsigned())
        {
            return fail(quoted(key) + " is not a whole number");
        }
        out = it->get<std::uint64_t>();
        return true;
    }

    // The name serves the message only and may be a phrase such as "a chunk of data/a.bin". The
    // text reaches out before its form is checked, so out counts only when the call returns true.
    bool hash(const Json& object, const std::string& name, std::string& out)
    {
        if (!requiredString(object, "sha256", out))
        {
            return false;
        }
        return isSha256Hex(out) || fail("bad sha256 of " + name);
    }

    // Appends the chunks in document order and requires their unpacked sizes to add up to size:
    // chunks of 8388608 and 2097152 bytes fit a file of 10485760 bytes and no other. An empty list
    // passes only for size 0. On failure out may already hold earlier chunks.
    bool chunkList(const Json& object, const std::string& name, std::uint64_t size, std::vector<ManifestChunk>& out)
    {
        const auto it = object.find("chunks");
        if (it == object.end() || !it->is_array())
        {
            return fail("no chunk list for " + name);
        }
        const std::string owner = "a chunk of " + name;
        std::uint64_t sum = 0;
        bool overflow = false;
        for (const Json& element : *it)
        {
            if (!element.is_object())
            {
                return fail(owner + " is not an object");
            }
            ManifestChunk chunk;
            if (!hash(element, owner, chunk.sha256) || !wholeNumber(element, "size", chunk.size) ||
                !wholeNumber(element, "packed", chunk.packed))
            {
                return false;
            }
            if (chunk.size < 1 || chunk.size > kMaxChunkSize || chunk.packed == 0)
            {
                return fail(owner + " has a bad size");
            }
            // Each size is at most 8 MiB, so the sum can only wrap with an absurd number of chunks;
            // a wrapped sum must not pass for the file's size.
            overflow = overflow || sum > UINT64_MAX - chunk.size;
            sum += chunk.size;
            out.push_back(std::move(chunk));
        }
        // The overflow flag stays set once a sum has wrapped, since later chunks could bring the
        // wrapped total back to exactly size.
        if (overflow || sum != size)
        {
            return fail("the chunks of " + name + " do not add up to its size");
        }
        return true;
    }

private:
    bool stringValue(const Json& value, std::string_view key, std::string& out)
    {
        if (!value.is_string())
        {
            return fail(quoted(key) + " is not a string");
        }
        out = value.get<std::string>();
        return true;
    }

    bool mFailed = false;
    std::string mMessage;
};

// Compares byte for byte, so "Windows-x64" is unknown although "windows-x64" is listed.
bool isKnown(std::string_view value, std::span<const std::string_view> table)
{
    return std::find(table.begin(), table.end(), value) != table.end();
}

// Expects a freshly constructed file: platform stays empty and executable stays false when the
// document leaves them out. The path is checked first because later messages name the file by it.
bool readFile(Reader& reader, const Json& element, ManifestFile& file)
{
    if (!element.is_object())
    {
        return reader.fail("a file is not an object");
    }
    if (!reader.requiredString(element, "path", file.path))
    {
        return false;
    }
    if (!isSafePath(file.path))
    {
        return reader.fail("unsafe path " + file.path);
    }
    // The platform is read first: which names are protected depends on where the file lands.
    if (!reader.optionalString(element, "platform", file.platform))
    {
        return false;
    }
    // An empty platform stands for every platform, so this build's launcher names are protected
    // for it too. An unknown platform id is refused only afterwards, so an entry that breaks both
    // rules reports the protected path.
    if (isProtectedPath(file.path, file.platform))
    {
        return reader.fail("protected path " + file.path);
    }
    if (!file.platform.empty() && !isKnown(file.platform, kPlatformIds))
    {
        return reader.fail("unknown platform " + file.platform);
    }
    if (const auto it = element.find("executable"); it != element.end())
    {
        if (!it->is_boolean())
        {
            return reader.fail(quoted("executable") + " of " + file.path + " is not true or false");
        }
        file.executable = it->get<bool>();
    }
    // The order matters: && runs left to right, so file.size is filled before chunkList receives
    // it by value as the total to match.
    return reader.wholeNumber(element, "size", file.size) && reader.hash(element, file.path, file.sha256) &&
           reader.chunkList(element, file.path, file.size, file.chunks);
}

// The system is the member's key inside the "launcher" object, not a field of the value. The
// build's version must be present but may be empty, unlike the manifest's own version.
bool readLauncher(Reader& reader, const std::string& system, const Json& value, LauncherRelease& launcher)
{
    if (!isKnown(system, kLauncherSystems))
    {
        return reader.fail("unknown launcher system " + system);
    }
    if (!value.is_object())
    {
        return reader.fail("the launcher for " + system + " is not an object");
    }
    if (!reader.requiredString(value, "version", launcher.version) ||
        !reader.requiredString(value, "file", launcher.file))
    {
        return false;
    }
    // isSafePath accepts folders, so "bin/launcher" is refused only by the separate slash test.
    // isProtectedPath is not asked here, as it would turn away the name launcher.exe.
    if (!isSafePath(launcher.file) || launcher.file.find('/') != std::string::npos)
    {
        return reader.fail("bad launcher file name " + launcher.file);
    }
    return reader.wholeNumber(value, "size", launcher.size) && reader.hash(value, launcher.file, launcher.sha256) &&
           reader.chunkList(value, launcher.file, launcher.size, launcher.chunks);
}

// Tells whether two files with the same path key could land on one platform. An empty platform
// meets every other: it clashes with "linux-x64", while "windows-x64" and "linux-x64" can share a
// path.
bool clashes(const ManifestFile& earlier, const ManifestFile& later)
{
    return earlier.platform.empty() || later.platform.empty() || earlier.platform == later.platform;
}

// Fills the manifest as it goes, so after a failure it is incomplete and must be dropped, as
// parseManifest does. Files come before removals because the removal check needs the path keys the
// file loop collects.
bool readDocument(Reader& reader, const Json& root, Manifest& manifest)
{
    if (!root.is_object())
    {
        return reader.fail("not JSON");
    }
    std::uint64_t format = 0;
    if (!reader.wholeNumber(root, "format", format))
    {
        return false;
    }
    if (format != 1)
    {
        return reader.fail("format " + std::to_string(format) + " is not known");
    }
    if (!reader.requiredString(root, "version", manifest.version))
    {
        return false;
    }
    if (manifest.version.empty())
    {
        return reader.fail("empty version");
    }
    // Without this member the sequence keeps its default of 0. When present it must be a whole
    // number, so null or a quoted "5" fails.
    if (root.contains("sequence") && !reader.wholeNumber(root, "sequence", manifest.sequence))
    {
        return false;
    }
    if (const auto it = root.find("launcher"); it != root.end())
    {
        if (!it->is_object())
        {
            return reader.fail(quoted("launcher") + " is not an object");
        }
        // The reader's objects iterate in ascending byte order of their keys.
        for (const auto& [system, value] : it->items())
        {
            LauncherRelease launcher;
            if (!readLauncher(reader, system, value, launcher))
            {
                return false;
            }
            manifest.launchers.emplace(system, std::move(launcher));
        }
    }
    const auto files = root.find("files");
    if (files == root.end() || !files->is_array())
    {
        return reader.fail("no file list");
    }
    // Path keys seen so far, each with the indices of the files that carry it.
    std::unordered_multimap<std::string, std::size_t> keys;
    for (const Json& element : *files)
    {
        ManifestFile file;
        if (!readFile(reader, element, file))
        {
            return false;
        }
        std::string key = pathKey(file.path);
        // One key can have several entries, as when a path is listed for windows-x64 and again for
        // linux-x64. Keys ignore ASCII case, so Data/A.bin and data/a.bin meet here.
        const auto [first, last] = keys.equal_range(key);
        for (auto it = first; it != last; ++it)
        {
            if (clashes(manifest.files[it->second], file))
            {
                return reader.fail("the path " + file.path + " is listed twice");
            }
        }
        // The index is taken before the push below, when size() is the position the file is about
        // to get, 0 for the first. With the two lines swapped it would be one too high and could
        // point past the end of files.
        keys.emplace(std::move(key), manifest.files.size());
        manifest.files.push_back(std::move(file));
    }
    if (const auto it = root.find("remove"); it != root.end())
    {
        if (!it->is_array())
        {
            return reader.fail(quoted("remove") + " is not a list");
        }
        for (const Json& element : *it)
        {
            if (!element.is_string())
            {
                return reader.fail("a removed path is not a string");
            }
            std::string path = element.get<std::string>();
            if (!isSafePath(path) || isProtectedPath(path))
            {
                return reader.fail("bad removed path " + path);
            }
            // The keys cover all platforms, so a path listed for linux-x64 alone cannot be removed
            // either: a removal carries no platform that would limit it to the others.
            if (keys.contains(pathKey(path)))
            {
                return reader.fail("the path " + path + " is both listed and removed");
            }
            manifest.remove.push_back(std::move(path));
        }
    }
    manifest.format = 1;
    return true;
}

} // namespace

// The bytes are viewed in place, not copied. Text that does not parse and a root that is not an
// object give the same message, "not JSON".
std::optional<Manifest> parseManifest(std::span<const std::uint8_t> text, std::string* error)
{
    const Json root = parseJsonDocument(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    Reader reader;
    Manifest manifest;
    if (root.is_discarded() ? reader.fail("not JSON") : readDocument(reader, root, manifest))
    {
        return manifest;
    }
    if (error != nullptr)
    {
        *error = reader.message().empty() ? std::string("not a manifest") : reader.message();
    }
    return std::nullopt;
}

std::optional<Manifest> parseManifest(std::string_view text, std::string* error)
{
    return parseManifest(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                         error);
}

bool matchesPlatform(const ManifestFile& file, std::string_view platformId)
{
    return file.platform.empty() || file.platform == platformId;
}

} // namespace zq
