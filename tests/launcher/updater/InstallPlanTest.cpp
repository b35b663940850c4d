// The install plan: what to fetch, what to delete and in which order, byte totals and the new state.
#include "launcher/updater/InstallPlan.hpp"

#include "launcher/updater/DigestHex.hpp"
#include "tests/launcher/updater/TestSupport.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <map>

namespace
{

using zq::Manifest;
using zq::ManifestChunk;
using zq::ManifestFile;

// Builds small manifests in memory, passes them to planInstall and compares the whole plan: fetch
// list, byte totals, removals and new state. The local files are played by a map behind a lambda,
// so planning touches no disk. The hash function that looks at real files is tested separately in
// a scratch folder.
std::string hashOf(char c)
{
    return std::string(64, c);
}

// The file size is the sum of its chunk sizes, so a file without chunks has size 0. An empty
// platform means the file belongs to every platform.
ManifestFile file(std::string path, std::string sha, std::vector<ManifestChunk> chunks, std::string platform = "")
{
    ManifestFile f;
    f.path = std::move(path);
    f.platform = std::move(platform);
    f.sha256 = std::move(sha);
    for (const auto& c : chunks)
    {
        // Has to run before the chunks are moved into the result below.
        f.size += c.size;
    }
    f.chunks = std::move(chunks);
    return f;
}

TEST(InstallPlanTest, fetchesWhatDiffersAndCountsSharedChunksOnce)
{
    // The second field is the unpacked size and the third the packed size: 100 bytes shrink to 10.
    const ManifestChunk a{hashOf('a'), 100, 10};
    const ManifestChunk b{hashOf('b'), 200, 20};
    const ManifestChunk c{hashOf('c'), 300, 30};
    Manifest manifest;
    manifest.version = "2.0";
    manifest.files = {
        file("same.bin", hashOf('1'), {a}),
        file("changed.bin", hashOf('2'), {a, b}),
        file("missing.bin", hashOf('3'), {b, c}),
        file("Other.bin", hashOf('4'), {c}, "windows-x64"),
        file("mine.bin", hashOf('5'), {a}, "linux-x64"),
    };
    // Other.bin is not here either, so only its platform keeps it out of the fetch list.
    const std::map<std::string, std::string> local = {
        {"same.bin", hashOf('1')}, {"changed.bin", hashOf('9')}, {"mine.bin", hashOf('5')}};
    const auto plan = zq::planInstall(
        manifest, "linux-x64",
        [&](const ManifestFile& f) -> std::optional<std::string>
        {
            const auto it = local.find(f.path);
            // No hash means there is no usable local file, which makes the planner fetch it.
            return it == local.end() ? std::nullopt : std::optional(it->second);
        },
        std::nullopt);
    // These are positions in manifest.files: changed.bin has another hash and missing.bin has
    // none.
    EXPECT_EQ(plan.fetch, (std::vector<std::size_t>{1, 2}));
    // Unpacked bytes count per file, so b's 200 is in both sums: 100 + 200 and 200 + 300.
    EXPECT_EQ(plan.unpackedBytes, 300u + 500u);
    EXPECT_EQ(plan.packedBytes, 10u + 20u + 30u); // b is in both files and counted once
    EXPECT_TRUE(plan.removals.empty());
    EXPECT_EQ(plan.state.version, "2.0");
    // The new state lists the files of this platform whether fetched or not, in manifest order.
    EXPECT_EQ(plan.state.files, (std::vector<std::string>{"same.bin", "changed.bin", "missing.bin", "mine.bin"}));
}

TEST(InstallPlanTest, removalsKeepOrderSkipListedProtectedUnsafeAndRepeats)
{
    Manifest manifest;
    manifest.version = "3";
    manifest.files = {file("Data/Kept.bmd", hashOf('1'), {}), file("arm.bin", hashOf('2'), {}, "windows-arm64")};
    // OLD/A.TXT differs only in case from an entry of the previous state, so it must not give a
    // second removal.
    manifest.remove = {"old/b.txt", "OLD/A.TXT", "gone.txt", "gone.txt"};
    zq::LauncherState previous;
    previous.files = {
        "old/a.txt",     // deleted, first
        "data/kept.bmd", // listed again under another spelling: kept
        "arm.bin",       // listed only for another platform: deleted
        "Config.ini",    // protected
        "Screens/x.jpg", // protected
        "x.bin.part",    // protected
        "../escape.txt", // unsafe
        "a//b",          // unsafe
        "old/b.txt",     // also in "remove": once
    };
    const auto plan = zq::planInstall(manifest, "linux-x64", {}, previous);
    // Entries of the previous state come first in their own order, then those found only in
    // "remove". The spelling met first is the one kept.
    EXPECT_EQ(plan.removals, (std::vector<std::string>{"old/a.txt", "arm.bin", "old/b.txt", "gone.txt"}));
    EXPECT_EQ(plan.fetch, (std::vector<std::size_t>{0}));
}

TEST(InstallPlanTest, fileHashNeedsARegularFileOfTheExactSize)
{
    namespace fs = std::filesystem;
    const fs::path dir = zq::test::scratchFolder();
    zq::test::writeFile(dir / "abc", "abc");
    zq::test::writeFile(dir / "empty", "");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "abc", dir / "link");
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    EXPECT_EQ(zq::fileSha256(dir / "abc", 3), abc);
    EXPECT_EQ(zq::fileSha256(dir / "link", 3), abc);
    EXPECT_EQ(zq::fileSha256(dir / "empty", 0), empty);
    EXPECT_EQ(zq::fileSha256(dir / "abc", 4), std::nullopt);
    // Size 0 is asked for on purpose: a missing file or a folder must not pass as an empty file.
    EXPECT_EQ(zq::fileSha256(dir / "missing", 0), std::nullopt);
    EXPECT_EQ(zq::fileSha256(dir / "folder", 0), std::nullopt);

    // A file of the wrong size is never read: a sparse file of 64 GiB would take minutes to hash.
    {
        std::ofstream huge(dir / "huge", std::ios::binary);
    }
    fs::resize_file(dir / "huge", std::uintmax_t{1} << 36);
    EXPECT_EQ(zq::fileSha256(dir / "huge", 5), std::nullopt);
    fs::remove(dir / "huge");
}

} // namespace
