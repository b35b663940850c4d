// The release tool end to end: keys, a chunked signed release, served on loopback and fetched back.
#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/HttpClient.hpp"
#include "launcher/updater/Manifest.hpp"
#include "launcher/updater/ManifestSignature.hpp"
#include "launcher/updater/UpdateChunk.hpp"
#include "launcher/updater/UpdateSource.hpp"
#include "tests/launcher/updater/TestSupport.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/updateserver/UpdateServer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace zq::test;
namespace fs = std::filesystem;

// Runs the release tool as a separate program and checks what it leaves on disk with the
// launcher's own code. Each test first makes a key with keygen, since building a release needs a
// secret to sign with. The main test builds a release from small source folders, checks manifest
// and signature, has openssl confirm the signature, then fetches every kind of file back from a
// local server and compares the bytes. The others cover the handling of the secret file and builds
// that must fail without writing a manifest.
const std::string kTool = ZQ_RELEASE_TOOL;

// Repeatable content in which the chunks differ from each other. The product alone repeats every
// 256 bytes, which would make all full chunks of 65536 bytes equal; the shifted index prevents
// that. With seed 1, byte 0 is 1 and byte 65536 is 1 ^ 32 = 33.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) ^ (i >> 11));
    }
    return bytes;
}

std::string trimmed(std::string text)
{
    // The check for empty text comes first, because back() may not be called on an empty string.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    {
        text.pop_back();
    }
    return text;
}

TEST(ReleaseToolTest, keygenMakesAnOwnerOnlySecretAndNeverOverwritesIt)
{
    const auto folder = scratchFolder();
    const auto secret = folder / "publisher.key";
    const auto printed = folder / "public.txt";
    ASSERT_EQ(runProgram({kTool, "keygen", secret.string()}, &printed), 0);
    // The word struct is needed, as the function stat hides the type of the same name. The empty
    // braces zero the structure.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(secret.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Copied out now, since the second keygen run below is handed the same output file.
    const std::string publicKey = trimmed(textOf(readFile(printed)));
    EXPECT_EQ(publicKey.size(), 64u);

    const auto before = readFile(secret);
    // The refusal has to show in the exit code, and the comparison below proves that the old
    // secret is still whole.
    EXPECT_EQ(runProgram({kTool, "keygen", secret.string()}, &printed), 1);
    EXPECT_EQ(readFile(secret), before);

    const auto again = folder / "again.txt";
    ASSERT_EQ(runProgram({kTool, "pubkey", secret.string()}, &again), 0);
    EXPECT_EQ(trimmed(textOf(readFile(again))), publicKey);

    // A secret that others may read is refused.
    ::chmod(secret.c_str(), 0644);
    EXPECT_EQ(runProgram({kTool, "pubkey", secret.string()}, &again), 1);
}

TEST(ReleaseToolTest, releaseChecksWithTheLauncherAndOpensslAndFetchesBackOverHttp)
{
    const auto folder = scratchFolder();
    const auto secret = folder / "publisher.key";
    const auto printed = folder / "public.txt";
    ASSERT_EQ(runProgram({kTool, "keygen", secret.string()}, &printed), 0);
    zq::PublisherKey key{};
    ASSERT_TRUE(zq::decodeHex(textOf(readFile(printed)), key));

    // Sources: a file of several chunks whose content repeats in another file, an empty file, an executable,
    // a file for one platform only, and a launcher.
    const auto common = folder / "source";
    const auto linuxOnly = folder / "source-linux";
    fs::create_directories(common / "Data" / "World1");
    fs::create_directories(linuxOnly / "bin");
    // 131082 bytes, which at the chunk size of 65536 given below makes three chunks: two full ones
    // and one of 10 bytes.
    const auto big = pattern(2 * 65536 + 10, 1);
    writeFile(common / "Data" / "World1" / "Terrain.map", big);
    writeFile(common / "Data" / "copy.map", big);
    writeFile(common / "empty.txt", "");
    writeFile(common / "main", pattern(3000, 2));
    // Adds the owner's execute bit to the existing permissions; the manifest must report it for
    // this file and not for the others.
    fs::permissions(common / "main", fs::perms::owner_exec, fs::perm_options::add);
    writeFile(linuxOnly / "bin" / "tool", pattern(10, 3));
    writeFile(folder / "launcher", pattern(5000, 4));
    const auto release = folder / "release";
    // A chunk's temporary file that a killed release left behind goes with the next release.
    const pid_t ended = ::fork();
    if (ended == 0)
    {
        ::_exit(0);
    }
    ASSERT_GT(ended, 0);
    // Waiting also reaps the child; until then its id would still belong to an existing process.
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // The id of the ended process is part of the name, which marks the file as left by a writer
    // that is gone.
    const auto stale = release / "chunks" / ("0123abcd.tmp-" + std::to_string(ended) + "-0");
    fs::create_directories(stale.parent_path());
    writeFile(stale, "half a chunk");
    // The small chunk size makes a file of 128 KiB span several chunks. Options come first and the
    // common source folder last.
    ASSERT_EQ(runProgram({kTool,
                          "build",
                          "--key",
                          secret.string(),
                          "--version",
                          "2026.1 test",
                          "--sequence",
                          "7",
                          "--chunk-size",
                          "65536",
                          "--level",
                          "3",
                          "--platform-folder",
                          "linux-x64=" + linuxOnly.string(),
                          "--launcher",
                          "linux=" + (folder / "launcher").string(),
                          "--launcher-version",
                          "L1",
                          "--remove",
                          "old/gone.txt",
                          "--out",
                          release.string(),
                          common.string()}),
              0);

    EXPECT_FALSE(fs::exists(stale));

    const auto manifestBytes = readFile(release / "manifest.json");
    const auto signatureBytes = readFile(release / "manifest.sig");
    // Verified over the bytes as read from disk, before any parsing, because the signature covers
    // the exact text.
    EXPECT_TRUE(zq::verifyManifestSignature(key, manifestBytes, textOf(signatureBytes)));
    std::string error;
    const auto manifest = zq::parseManifest(manifestBytes, &error);
    ASSERT_TRUE(manifest.has_value()) << error;
    EXPECT_EQ(manifest->version, "2026.1 test");
    EXPECT_EQ(manifest->sequence, 7u);
    EXPECT_EQ(manifest->remove, std::vector<std::string>{"old/gone.txt"});
    // Four files from the common folder and one from the platform folder. The checks by index
    // below rely on the order: common files first, sorted by byte value, so World1 comes before
    // copy.map since capitals sort before small letters.
    ASSERT_EQ(manifest->files.size(), 5u);
    EXPECT_EQ(manifest->files[0].path, "Data/World1/Terrain.map");
    EXPECT_EQ(manifest->files[0].chunks.size(), 3u);
    EXPECT_EQ(manifest->files[1].path, "Data/copy.map");
    EXPECT_EQ(manifest->files[0].chunks, manifest->files[1].chunks); // same content, same chunks
    EXPECT_EQ(manifest->files[2].path, "empty.txt");
    EXPECT_TRUE(manifest->files[2].chunks.empty());
    EXPECT_EQ(manifest->files[3].path, "main");
    EXPECT_TRUE(manifest->files[3].executable);
    EXPECT_FALSE(manifest->files[0].executable);
    EXPECT_EQ(manifest->files[4].path, "bin/tool");
    EXPECT_EQ(manifest->files[4].platform, "linux-x64");
    ASSERT_TRUE(manifest->launchers.contains("linux"));
    // Only the last part of the path given to the tool is stored, not its folder.
    EXPECT_EQ(manifest->launchers.at("linux").file, "launcher");
    EXPECT_EQ(manifest->launchers.at("linux").version, "L1");

    // openssl agrees with the signature.
    const auto publicDer = folder / "public.der";
    // Openssl reads the key in DER form: 12 header bytes followed by the 32 raw key bytes.
    std::vector<std::uint8_t> der = fromHex("302a300506032b6570032100");
    der.insert(der.end(), key.begin(), key.end());
    writeFile(publicDer, der);
    // Openssl expects the 64 raw bytes, whereas manifest.sig holds them as hex text.
    std::array<std::uint8_t, 64> rawSignature{};
    ASSERT_TRUE(zq::decodeHex(textOf(signatureBytes), rawSignature));
    writeFile(folder / "manifest.sig.bin", rawSignature);
    EXPECT_EQ(runProgram({"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey", publicDer.string(),
                          "-rawin", "-in", (release / "manifest.json").string(), "-sigfile",
                          (folder / "manifest.sig.bin").string()}),
              0);

    // Served on loopback and fetched back through the update source, every file comes back whole.
    zq::tools::UpdateServer server(zq::tools::UpdateServerOptions{folder});
    // The server hands out the whole scratch folder, so the address has to name the release folder
    // inside it.
    const auto source = zq::httpUpdateSource(std::make_shared<zq::HttpClient>(std::string(zq::kLauncherUserAgent)),
                                             server.baseUrl() + "release/");
    const auto fetchedManifest = source.fetch("manifest.json", 67108864, nullptr);
    const auto fetchedSignature = source.fetch("manifest.sig", 1024, nullptr);
    ASSERT_TRUE(fetchedManifest && fetchedSignature);
    // The same check as on disk, now on what came over HTTP, so any change on the way would show.
    EXPECT_TRUE(zq::verifyManifestSignature(key, *fetchedManifest, textOf(*fetchedSignature)));
    std::atomic<bool> cancel{false};
    // Joins the chunks in list order. EXPECT is used because ASSERT would need a lambda that
    // returns nothing; a chunk that fails is left out, and the comparison with the source then
    // fails too.
    const auto rebuild = [&](const std::vector<zq::ManifestChunk>& chunks)
    {
        std::vector<std::uint8_t> whole;
        for (const auto& chunk : chunks)
        {
            const auto bytes = zq::fetchChunk(source, chunk, {}, cancel, [](double) {});
            EXPECT_TRUE(bytes.has_value()) << chunk.sha256;
            if (bytes)
            {
                whole.insert(whole.end(), bytes->begin(), bytes->end());
            }
        }
        return whole;
    };
    // Pairs an index in the manifest with its source file. Index 1 is left out because its chunks
    // were found equal to those of index 0.
    const std::pair<std::size_t, fs::path> files[] = {
        {0, common / "Data" / "World1" / "Terrain.map"},
        {2, common / "empty.txt"},
        {3, common / "main"},
        {4, linuxOnly / "bin" / "tool"},
    };
    for (const auto& [index, path] : files)
    {
        // The empty file has no chunks, so nothing is fetched and an empty result is the right
        // one.
        const auto whole = rebuild(manifest->files[index].chunks);
        EXPECT_EQ(whole, readFile(path)) << path;
        // Checks the digest of the whole file, which the digests of the single chunks do not
        // cover.
        EXPECT_EQ(zq::digestHex(zq::sha256(whole)), manifest->files[index].sha256) << path;
    }
    EXPECT_EQ(rebuild(manifest->launchers.at("linux").chunks), readFile(folder / "launcher"));

    // A damaged chunk on the server is fetched again and the retry gets the good one.
    server.setFault("release/chunks/" + manifest->files[3].chunks[0].sha256,
                    zq::tools::failWith(zq::tools::Fault::WrongBytes, 1));
    EXPECT_EQ(rebuild(manifest->files[3].chunks), readFile(common / "main"));
}

TEST(ReleaseToolTest, refusesWhatTheLauncherWouldRefuse)
{
    const auto folder = scratchFolder();
    const auto secret = folder / "publisher.key";
    const auto printed = folder / "public.txt";
    ASSERT_EQ(runProgram({kTool, "keygen", secret.string()}, &printed), 0);
    const auto source = folder / "source";
    fs::create_directories(source);
    writeFile(source / "ok.txt", "fine");
    // Runs a build with the extra options placed before the source folder. All runs share one
    // output folder, which lets a single check afterwards cover every refused build.
    const auto build = [&](const std::vector<std::string>& extra)
    {
        std::vector<std::string> arguments = {kTool,       "build", "--key", secret.string(),
                                              "--version", "1",     "--out", (folder / "out").string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(source.string());
        return runProgram(arguments);
    };
    // One byte over the largest chunk the manifest parser accepts.
    EXPECT_EQ(build({"--chunk-size", "8388609"}), 1);
    EXPECT_EQ(build({"--remove", "ok.txt"}), 1);     // listed and removed
    EXPECT_EQ(build({"--remove", "../outside"}), 1); // unsafe
    EXPECT_EQ(build({"--platform-folder", "beos=" + source.string()}), 1);
    writeFile(source / "Config.ini", "user settings"); // protected
    EXPECT_EQ(build({}), 1);
    // None of the refused builds above may leave a manifest that could be published by mistake.
    EXPECT_FALSE(fs::exists(folder / "out" / "manifest.json"));
    fs::remove(source / "Config.ini");
    // The same command succeeds once the protected file is gone, so the refusal before it was due
    // to that file and not to the setup.
    EXPECT_EQ(build({}), 0);
    EXPECT_TRUE(fs::exists(folder / "out" / "manifest.json"));
}

} // namespace
