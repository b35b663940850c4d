// Key files, chunking, manifest writing and signing for zq-release.
#include "tools/release/ReleaseBuilder.hpp"

#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/LauncherState.hpp"
#include "launcher/updater/Manifest.hpp"
#include "launcher/updater/PathRules.hpp"
#include "launcher/updater/Sha256.hpp"
#include "launcher/updater/UpdateChunk.hpp"
#include "platform/SaveFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace zq::tools
{
namespace
{

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Every failure leaves as this exception, so callers below need no error returns to pass along.
[[noreturn]] void fail(const std::string& message)
{
    throw std::runtime_error(message);
}

// One file to release: the path written to the manifest, the platform it is meant for (empty for
// the common folder's files) and where it is read from now.
struct Entry
{
    std::string path;
    std::string platform;
    fs::path source;
};

// Every regular file below `folder`, as sorted manifest paths.
std::vector<Entry> listFolder(const fs::path& folder, const std::string& platform)
{
    std::vector<Entry> entries;
    if (!fs::is_directory(folder))
    {
        fail("not a folder: " + folder.string());
    }
    for (const auto& item : fs::recursive_directory_iterator(folder))
    {
        // The link test comes first because is_regular_file follows links: a link to a file would
        // pass it and be released as a copy of its target.
        if (item.is_symlink())
        {
            fail("links are not released: " + item.path().string());
        }
        // Folders are skipped here while the iterator still descends into them, so a folder
        // without files leaves no trace in the release.
        if (!item.is_regular_file())
        {
            continue;
        }
        // Paths are relative to the folder and use forward slashes: Data/Local/a.bmd below the
        // folder is listed as just that, wherever the folder itself lies.
        entries.push_back({fs::relative(item.path(), folder).generic_string(), platform, item.path()});
    }
    // The directory iterator gives no fixed order; sorting makes the same folder yield the same
    // list each time.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    return entries;
}

// The read buffer, one chunk long, and the packer, shared by every file of the release: fresh ones per file or
// chunk cost most of a release's time (a release holds hundreds of small files, and each new buffer is zeroed and
// faulted in whole).
struct ChunkWork
{
    explicit ChunkWork(std::size_t chunkSize) : piece(chunkSize) {}

    // Its length is the chunk size, since chunkFile reads piece.size() bytes at a time. Resizing
    // it between files would move the chunk borders and with them the chunks' names.
    std::vector<std::uint8_t> piece;
    ChunkPacker packer;
};

// Hashes and chunks one file, storing chunks not yet in the chunk folder.
Json chunkFile(const fs::path& source, const ReleaseInput& input, const fs::path& chunkFolder, ChunkWork& work,
               std::uint64_t& size, std::string& digest)
{
    std::vector<std::uint8_t>& piece = work.piece;
    std::ifstream in(source, std::ios::binary);
    if (!in)
    {
        fail("cannot read " + source.string());
    }
    Json chunks = Json::array();
    Sha256 whole;
    size = 0;
    while (true)
    {
        in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        // A short read still carries data, so the loop ends on a count of zero and not on the
        // stream's state. With chunks of 4 bytes, a file of 10 gives 4, 4, 2 and then 0; an empty
        // file gives no chunks and size 0.
        if (got == 0)
        {
            break;
        }
        const std::span<const std::uint8_t> bytes(piece.data(), got);
        whole.update(bytes);
        size += got;
        // The name is the hash of the unpacked bytes, so equal pieces share one stored chunk,
        // within a file, between files and across runs into the same output folder, whatever level
        // packed them.
        const std::string name = digestHex(sha256(bytes));
        const std::span<const std::uint8_t> packed = work.packer.pack(bytes, input.level);
        if (packed.empty())
        {
            fail("cannot compress a chunk of " + source.string());
        }
        const fs::path target = chunkFolder / name;
        // The chunk folder's stale temporaries went in one pass before the first chunk (buildRelease), not one
        // scan of the whole folder per chunk as writeFileAtomically does.
        const std::string_view text(reinterpret_cast<const char*>(packed.data()), packed.size());
        if (!fs::exists(target) && platform::saveFile(target.string(), text) != platform::SaveResult::Saved)
        {
            fail("cannot write " + target.string());
        }
        // An existing chunk of the same content may have been packed at another level: list its real size.
        const std::uint64_t stored = fs::exists(target) ? fs::file_size(target) : packed.size();
        chunks.push_back(Json{{"sha256", name}, {"size", got}, {"packed", stored}});
    }
    // The end of the file and a read error both stop the loop with a count of zero; only the bad
    // bit tells the error apart.
    if (in.bad())
    {
        fail("cannot read " + source.string());
    }
    digest = digestHex(whole.finish());
    return chunks;
}

bool isExecutable(const fs::path& file)
{
    return (fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

} // namespace

// Stores the seed as one line of hex. O_EXCL makes the call fail on an existing file, so a key
// already there is never overwritten.
void writeSecretKey(const fs::path& file, const SigningSeed& seed)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        fail("cannot create the secret key file " + file.string() + " (it must not exist yet)");
    }
    const std::string text = digestHex(seed) + "\n";
    // The umask may have taken bits from the mode given to open, so fchmod sets it exactly. A
    // short write counts as a failure too, and fsync must succeed before the key counts as
    // written.
    const bool ok = ::fchmod(fd, 0600) == 0 &&
                    ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // The partial file is removed, or O_EXCL would refuse the next attempt.
    if (!ok)
    {
        ::unlink(file.c_str());
        fail("cannot write the secret key file " + file.string());
    }
}

SigningSeed readSecretKey(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        fail("cannot open the secret key file " + file.string());
    }
    struct stat info
    {
    };
    char text[200] = {};
    // The checks use the open descriptor, not the path, so they apply to the very file that is
    // read.
    const bool statted = ::fstat(fd, &info) == 0;
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (!statted || !S_ISREG(info.st_mode))
    {
        fail("not a key file: " + file.string());
    }
    // Any permission bit for group or others refuses the key: 0640 & 077 leaves 040, while 0600
    // and 0400 leave 0.
    if ((info.st_mode & 077) != 0)
    {
        fail("the secret key file " + file.string() + " may be read by others; make it private (chmod 600)");
    }
    SigningSeed seed{};
    // The test of n must come first: a failed read gives -1, which the cast would turn into a huge
    // length.
    if (n <= 0 || !decodeHex(std::string_view(text, static_cast<std::size_t>(n)), seed))
    {
        fail("the secret key file " + file.string() + " does not hold 64 hexadecimal digits");
    }
    return seed;
}

// Checks the input, stores the chunks, then builds, signs and writes the manifest. A failure on
// the way leaves the chunks stored so far, and a later run finds them by name and does not save
// them again.
void buildRelease(const ReleaseInput& input, const SigningSeed& seed, const fs::path& output)
{
    // A size of 0 would make each read return nothing, and every file would be listed as empty.
    if (input.chunkSize < 1 || input.chunkSize > kMaxChunkSize)
    {
        fail("the chunk size must be 1 to " + std::to_string(kMaxChunkSize) + " bytes");
    }
    std::vector<Entry> entries;
    if (!input.commonFolder.empty())
    {
        entries = listFolder(input.commonFolder, "");
    }
    for (const auto& [platform, folder] : input.platformFolders)
    {
        const auto more = listFolder(folder, platform);
        entries.insert(entries.end(), more.begin(), more.end());
    }
    // All paths are checked before anything is written, so a refused path leaves the output folder
    // untouched.
    for (const Entry& entry : entries)
    {
        if (!isSafePath(entry.path) || isProtectedPath(entry.path, entry.platform))
        {
            fail("a release cannot hold " + entry.path + " (unsafe or reserved for the launcher)");
        }
    }
    const fs::path chunkFolder = output / "chunks";
    fs::create_directories(chunkFolder);
    platform::removeStaleTemporariesIn(chunkFolder.string());
    ChunkWork work(input.chunkSize);

    Json manifest;
    manifest["format"] = 1;
    manifest["version"] = input.version;
    manifest["sequence"] = input.sequence;
    if (!input.launchers.empty())
    {
        Json launchers = Json::object();
        for (const auto& [system, file] : input.launchers)
        {
            Json entry;
            std::uint64_t size = 0;
            std::string digest;
            Json chunks = chunkFile(file, input, chunkFolder, work, size, digest);
            entry["version"] = input.launcherVersion;
            entry["file"] = file.filename().string();
            entry["size"] = size;
            entry["sha256"] = digest;
            entry["chunks"] = std::move(chunks);
            launchers[system] = std::move(entry);
        }
        manifest["launcher"] = std::move(launchers);
    }
    // Common files come first, then each platform's; the order is sorted within a folder, not
    // across them.
    Json files = Json::array();
    for (const Entry& item : entries)
    {
        Json entry;
        std::uint64_t size = 0;
        std::string digest;
        Json chunks = chunkFile(item.source, input, chunkFolder, work, size, digest);
        entry["path"] = item.path;
        if (!item.platform.empty())
        {
            entry["platform"] = item.platform;
        }
        if (isExecutable(item.source))
        {
            entry["executable"] = true;
        }
        entry["size"] = size;
        entry["sha256"] = digest;
        entry["chunks"] = std::move(chunks);
        files.push_back(std::move(entry));
    }
    manifest["files"] = std::move(files);
    if (!input.remove.empty())
    {
        manifest["remove"] = input.remove;
    }

    // These exact bytes, final newline included, are parsed, signed and written. Formatting the
    // manifest again after signing would break the signature.
    const std::string text = manifest.dump(2) + "\n";
    std::string problem;
    if (!parseManifest(text, &problem))
    {
        fail("the launcher would refuse this release: " + problem);
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const std::string signature = signManifest(seed, bytes);
    if (!verifyManifestSignature(publicKeyOf(seed), bytes, signature))
    {
        fail("the signature does not check");
    }
    const std::span<const std::uint8_t> signatureBytes(reinterpret_cast<const std::uint8_t*>(signature.data()),
                                                       signature.size());
    // The manifest goes out last, when every chunk it names is in the folder; if it cannot be
    // written, the signature is not attempted.
    if (!writeFileAtomically(output / "manifest.json", bytes) ||
        !writeFileAtomically(output / "manifest.sig", signatureBytes))
    {
        fail("cannot write the manifest into " + output.string());
    }
}

} // namespace zq::tools
