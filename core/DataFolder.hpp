// Index of the Data folder by normalised relative path, and whole-file reads through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zq
{

/// 64-bit FNV-1a over a key's bytes; the hash of every cache keyed by a data path.
struct Fnv1aHash
{
    using is_transparent = void;

    static_assert(sizeof(std::size_t) == sizeof(std::uint64_t), "the data-path hash is 64 bits wide");

    std::size_t operator()(std::string_view key) const noexcept
    {
        std::uint64_t value = 0xcbf29ce484222325ull;
        for (const char c : key)
        {
            value ^= static_cast<std::uint8_t>(c);
            value *= 0x100000001b3ull;
        }
        return value;
    }
};

/// Every '\' becomes '/' and every ASCII letter is lowered; nothing else changes (no leading '/' or dot
/// segment is removed, so such a path names no file).
std::string normalizeDataPath(std::string_view path);
/// The same into `key`, whose capacity is kept: no allocation once it has grown.
void normalizeDataPath(std::string_view path, std::string& key);

/// Logs "Data file P is missing" the first time a file the game needs is asked for and the Data folder lacks it
/// (P as asked, '/' separators); later asks of the same normalised path are silent. At most 1024 paths are said,
/// so that paths a server names cannot grow the list without end. The
/// caches call it when a picture or a model is not there; probes of optional files do not.
void reportMissingDataFile(std::string_view path);

/// The Data folder, listed once at construction. Lookups and reads never touch the file system's directory
/// structure again: files added later are unknown, files removed later fail to read.
class DataFolder
{
public:
    /// Walks `root` recursively in sorted name order (byte order of each entry's name, directories entered
    /// where they are met), so that of two files differing only in letter case the first in that order
    /// stays. A missing or unreadable root gives an empty index; unreadable sub-folders are skipped;
    /// directory links are not entered. Any other error of the walk throws std::filesystem::filesystem_error.
    explicit DataFolder(std::filesystem::path root);

    /// True when the normalised path is a file of the index.
    bool contains(std::string_view path) const;

    /// The whole file; empty when the path is unknown or the file cannot be read any more. A zero-byte file
    /// gives an engaged empty vector. A checkpoint of the calling thread's QuitWatch: throws QuitDuringLoad when
    /// the program was asked to end.
    std::optional<std::vector<std::uint8_t>> read(std::string_view path) const;

    const std::filesystem::path& root() const { return mRoot; }
    std::size_t fileCount() const { return mIndex.size(); }

private:
    void scan(const std::filesystem::path& folder, const std::string& relative, bool isRoot);

    std::filesystem::path mRoot;
    // normalised relative path -> relative path as found on disk ('/' separators)
    std::unordered_map<std::string, std::string, Fnv1aHash, std::equal_to<>> mIndex;
};

} // namespace zq
