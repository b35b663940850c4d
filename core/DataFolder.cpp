// Index of the Data folder by normalised relative path, and whole-file reads through it.
#include "core/DataFolder.hpp"

#include "core/QuitWatch.hpp"
#include "platform/Log.hpp"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <system_error>
#include <unordered_set>

namespace zq
{

namespace fs = std::filesystem;

std::string normalizeDataPath(std::string_view path)
{
    std::string key;
    normalizeDataPath(path, key);
    return key;
}

void normalizeDataPath(std::string_view path, std::string& key)
{
    key.assign(path);
    for (char& c : key)
    {
        if (c == '\\')
        {
            c = '/';
        }
        else if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

DataFolder::DataFolder(fs::path root) : mRoot(std::move(root)), mIndex(8)
{
    mIndex.max_load_factor(1.0f);
    scan(mRoot, std::string(), true);
}

void DataFolder::scan(const fs::path& folder, const std::string& relative, bool isRoot)
{
    std::error_code error;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
    {
        // A root that cannot be opened leaves the index empty; so does a sub-folder that vanished or cannot
        // be listed. Anything else is a real fault of the file system.
        if (isRoot || error == std::errc::permission_denied || error == std::errc::no_such_file_or_directory)
        {
            return;
        }
        throw fs::filesystem_error("cannot list the data folder", folder, error);
    }

    struct Entry
    {
        std::string name;
        fs::directory_entry entry;
    };
    std::vector<Entry> entries;
    for (const fs::directory_iterator end; it != end; it.increment(error))
    {
        entries.push_back({it->path().filename().string(), *it});
    }
    if (error)
    {
        throw fs::filesystem_error("cannot list the data folder", folder, error);
    }
    // The platform's listing order is arbitrary; sorting makes "the first one met" of two case twins fixed.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

    for (const auto& [name, entry] : entries)
    {
        const std::string path = relative.empty() ? name : relative + '/' + name;
        std::error_code statusError;
        if (entry.is_symlink(statusError))
        {
            // Links to folders are not entered; links to regular files count as files.
            if (entry.is_regular_file(statusError))
            {
                mIndex.try_emplace(normalizeDataPath(path), path);
            }
            continue;
        }
        if (entry.is_directory(statusError))
        {
            scan(entry.path(), path, false);
        }
        else if (entry.is_regular_file(statusError))
        {
            mIndex.try_emplace(normalizeDataPath(path), path);
        }
    }
}

void reportMissingDataFile(std::string_view path)
{
    constexpr std::size_t kReportLimit = 1024;
    static std::mutex mutex;
    static std::unordered_set<std::string, Fnv1aHash, std::equal_to<>> reported;
    std::string key = normalizeDataPath(path);
    {
        const std::lock_guard lock(mutex);
        if (reported.size() >= kReportLimit || !reported.insert(std::move(key)).second)
        {
            return;
        }
    }
    std::string shown(path);
    std::replace(shown.begin(), shown.end(), '\\', '/');
    platform::logWarning("Data file %s is missing", shown.c_str());
}

bool DataFolder::contains(std::string_view path) const
{
    return mIndex.find(normalizeDataPath(path)) != mIndex.end();
}

std::optional<std::vector<std::uint8_t>> DataFolder::read(std::string_view path) const
{
    // Every load reads its files here: a quit asked meanwhile ends it between two of them.
    QuitWatch::checkpoint();
    const auto found = mIndex.find(normalizeDataPath(path));
    if (found == mIndex.end())
    {
        return std::nullopt;
    }
    std::ifstream file(mRoot / fs::path(found->second), std::ios::binary | std::ios::ate);
    if (!file)
    {
        return std::nullopt;
    }
    const std::streamoff end = file.tellg();
    if (end < 0)
    {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
    {
        return std::nullopt;
    }
    return bytes;
}

} // namespace zq
