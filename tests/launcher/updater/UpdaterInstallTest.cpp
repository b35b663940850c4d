// The updater's file check, installs through ".part" files with resume, and the launcher's self-update,
// against the loopback update server in temporary game folders.
#include "launcher/updater/InstallPlan.hpp"
#include "launcher/updater/LauncherUpdate.hpp"
#include "launcher/updater/Updater.hpp"
#include "tests/launcher/updater/TestSupport.hpp"
#include "tests/launcher/updater/UpdaterFixture.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <set>
#include <span>

namespace
{

using namespace zq::test;
using zq::Updater;
using zq::UpdaterStatusCode;
using zq::tools::failWith;
using zq::tools::Fault;
namespace fs = std::filesystem;

// Drives the updater in parts and as a whole against real folders. The install tests call the
// check, the plan and install directly, so they can look at the state between the steps; the
// launcher tests go through updateLauncher or a full run. Tests add files, publish them, take a
// configuration and adjust it before they build an Updater from it. Expected hashes and packed
// sizes come from the published manifest, so no test has to predict how well its bytes compress.
// An updater keeps its first error, which is why a test that expects several messages builds a new
// one for each.
class UpdaterInstallTest : public UpdaterFixture
{
protected:
    // The check, the plan and the installs of the plan, as a run does them; true when all installed.
    bool checkAndInstall(Updater& updater, zq::InstallPlan* planOut = nullptr)
    {
        std::vector<std::optional<std::string>> hashes;
        updater.checkFiles(mManifest, hashes);
        // hashes runs parallel to mManifest.files. The callback finds the index from the entry's
        // address, so it works only while it is given references into that vector and not copies.
        const auto plan = zq::planInstall(
            mManifest, "linux-x64",
            [&](const zq::ManifestFile& f) { return hashes[static_cast<std::size_t>(&f - mManifest.files.data())]; },
            std::nullopt);
        // Handed out before the installs, so the caller has the plan even when one of them fails.
        if (planOut)
        {
            *planOut = plan;
        }
        updater.startPhase(UpdaterStatusCode::Downloading, plan.fetch.size(), plan.packedBytes);
        // plan.fetch holds indexes into the manifest, while forEachIndex counts positions in the
        // plan, hence the lookup in two steps.
        return updater.forEachIndex(plan.fetch.size(),
                                    [&](std::size_t i)
                                    {
                                        const auto& f = mManifest.files[plan.fetch[i]];
                                        return updater.install(f, updater.localPath(f.path));
                                    });
    }

    // Looks for the marks anywhere in a name and in all subfolders, so "launcher.new.part" would
    // count as well.
    bool hasPartFiles() const
    {
        for (const auto& entry : fs::recursive_directory_iterator(mGame))
        {
            const std::string name = entry.path().filename().string();
            if (name.find(".part") != std::string::npos || name.find(".tmp") != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    // Returns a reference into mManifest, not a copy: callers compute the entry's index from its
    // address, and it is valid only until the next publish. An unknown path throws, which fails
    // the test at once.
    const zq::ManifestFile& manifestFile(const std::string& path) const
    {
        for (const auto& f : mManifest.files)
        {
            if (f.path == path)
            {
                return f;
            }
        }
        throw std::runtime_error("no such file in the manifest: " + path);
    }
};

TEST_F(UpdaterInstallTest, freshInstallOfManyFilesOnFourThreads)
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (std::uint32_t i = 0; i < 12; ++i)
    {
        // Every third file goes into a folder of its own, so the install has to create folders
        // too: 3 gives "Data/World3/file3.bin", 4 gives "file4.bin".
        const std::string path =
            (i % 3 == 0 ? "Data/World" + std::to_string(i) + "/" : "") + "file" + std::to_string(i) + ".bin";
        files[path] = patternBytes(i * 700, i + 1); // 0 to 7700 bytes: no chunk up to eight chunks
        addFile(path, files[path]);
    }
    publish("1.0");
    auto config = this->config();
    config.workerThreads = 4;
    Updater updater(config);
    zq::InstallPlan plan;
    ASSERT_TRUE(checkAndInstall(updater, &plan));

    EXPECT_EQ(plan.fetch.size(), files.size());
    for (const auto& [path, bytes] : files)
    {
        EXPECT_EQ(readFile(mGame / path), bytes) << path;
    }
    const auto status = updater.status();
    // Installing does not end the phase; the code stays as startPhase set it.
    EXPECT_EQ(status.code, UpdaterStatusCode::Downloading);
    EXPECT_EQ(status.filesDone, files.size());
    // Each file has its own seed, so no chunk is shared and the progress has to reach the plan's
    // total exactly.
    EXPECT_EQ(status.bytesDone, plan.packedBytes);
    EXPECT_EQ(status.error, "");
    EXPECT_FALSE(hasPartFiles());

    // A second check finds everything current: nothing to fetch, every file of the platform counted.
    Updater again(this->config());
    std::vector<std::optional<std::string>> hashes;
    again.checkFiles(mManifest, hashes);
    for (std::size_t i = 0; i < mManifest.files.size(); ++i)
    {
        EXPECT_EQ(hashes[i], mManifest.files[i].sha256) << mManifest.files[i].path;
    }
    // No startPhase was called on this updater: checkFiles sets the counters itself.
    EXPECT_EQ(again.status().filesDone, files.size());
    EXPECT_EQ(again.status().filesTotal, files.size());
}

TEST_F(UpdaterInstallTest, checkHashesOnlyThisPlatformsFilesOfTheRightSize)
{
    struct Case
    {
        std::string path;
        std::optional<std::vector<std::uint8_t>> local; // what the game folder holds, if anything
        std::string platform;
        enum Expect
        {
            Match,
            Differs,
            None
        } expect;
    };
    // Entry i is published with seed i + 1, so a local file matches only with that seed and 3000
    // bytes. "wrongbytes.bin" is published with seed 2 and lies there with seed 33: hashed, but
    // different. "wrongsize.bin" has the right seed and is one byte short, so it gets no hash.
    // "other.bin" has the right bytes, which leaves its platform as the only reason for having
    // none.
    const Case cases[] = {
        {"right.bin", patternBytes(3000, 1), "", Case::Match},
        {"wrongbytes.bin", patternBytes(3000, 33), "", Case::Differs},
        {"wrongsize.bin", patternBytes(2999, 3), "", Case::None},
        {"missing.bin", std::nullopt, "", Case::None},
        {"other.bin", patternBytes(3000, 5), "windows-x64", Case::None},
        {"Mine.bin", patternBytes(3000, 6), "linux-x64", Case::Match},
    };
    for (std::uint32_t i = 0; i < std::size(cases); ++i)
    {
        addFile(cases[i].path, patternBytes(3000, i + 1));
        if (cases[i].local)
        {
            writeFile(mGame / cases[i].path, *cases[i].local);
        }
    }
    publish("1.0");
    for (const auto& c : cases)
    {
        for (auto& f : mManifest.files)
        {
            // publish puts all files into the common folder, so the platforms are set on the
            // parsed manifest afterwards. checkFiles takes that manifest directly and the served
            // one stays as it was.
            f.platform = f.path == c.path ? c.platform : f.platform;
        }
    }
    Updater updater(config());
    std::vector<std::optional<std::string>> hashes;
    updater.checkFiles(mManifest, hashes);
    ASSERT_EQ(hashes.size(), mManifest.files.size());
    for (const auto& c : cases)
    {
        // The index comes from the path, so the test does not depend on the manifest keeping the
        // table's order.
        const auto i = static_cast<std::size_t>(&manifestFile(c.path) - mManifest.files.data());
        switch (c.expect)
        {
        case Case::Match:
            EXPECT_EQ(hashes[i], mManifest.files[i].sha256) << c.path;
            break;
        case Case::Differs:
            // Stops the test on a missing hash, as the next line dereferences it.
            ASSERT_TRUE(hashes[i]) << c.path;
            EXPECT_NE(*hashes[i], mManifest.files[i].sha256) << c.path;
            break;
        case Case::None:
            EXPECT_EQ(hashes[i], std::nullopt) << c.path;
            break;
        }
    }
    // Six entries less the one for windows-x64. Missing files and files of the wrong size count as
    // done as well, otherwise the progress of a check would never reach its total.
    EXPECT_EQ(updater.status().filesTotal, 5u);
    EXPECT_EQ(updater.status().filesDone, 5u);
}

TEST_F(UpdaterInstallTest, resumeKeepsWholeChunksAndFetchesOnlyTheRest)
{
    const auto bytes = patternBytes(5500, 7); // chunks of 1000: five whole ones and 500 bytes
    addFile("big.bin", bytes);
    publish("1.0");
    const auto& file = manifestFile("big.bin");
    ASSERT_EQ(file.chunks.size(), 6u);
    // Two chunks and a half are already there from an interrupted run.
    writeFile(mGame / "big.bin.part", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 2500));

    // The fetch wrapper needs the updater, but the updater is built from the configuration that
    // holds the wrapper. The pointer is therefore filled in after construction and before install
    // makes the first request.
    std::atomic<Updater*> self{nullptr};
    // All bits set means that no request was made yet; zero would not do, since it is a possible
    // progress value.
    std::atomic<std::uint64_t> creditedBeforeFirstRequest{~std::uint64_t{0}};
    auto config = this->config();
    const auto fetch = config.source.fetch;
    config.source.fetch = [&, fetch](const std::string& path, std::uint64_t maxBytes, bool* answered)
    {
        // A failed exchange overwrites `unset` with the stored value, so it has to be fresh in
        // each call. Only the first request finds the mark and stores its progress.
        std::uint64_t unset = ~std::uint64_t{0};
        creditedBeforeFirstRequest.compare_exchange_strong(unset, self.load()->status().bytesDone);
        return fetch(path, maxBytes, answered);
    };
    Updater updater(config);
    self = &updater;
    // The total covers all six chunks, also the two already on disk, because install credits those
    // to the progress.
    const std::uint64_t packedTotal = [&]
    {
        std::uint64_t sum = 0;
        for (const auto& c : file.chunks)
        {
            sum += c.packed;
        }
        return sum;
    }();
    updater.startPhase(UpdaterStatusCode::Downloading, 1, packedTotal);
    ASSERT_TRUE(updater.install(file, updater.localPath(file.path)));

    EXPECT_EQ(readFile(mGame / "big.bin"), bytes);
    EXPECT_FALSE(fs::exists(mGame / "big.bin.part"));
    std::vector<std::string> expected;
    // The 2500 bytes in the ".part" hold chunks 0 and 1 whole. The 500 bytes of chunk 2 are not
    // used, so chunks 2 to 5 are requested, in that order.
    for (std::size_t i = 2; i < file.chunks.size(); ++i)
    {
        expected.push_back("chunks/" + file.chunks[i].sha256);
    }
    EXPECT_EQ(chunkRequests(), expected);
    // The credit is in packed bytes, the unit of the total, and not the 2000 unpacked bytes that
    // were kept. It is there before anything is downloaded.
    EXPECT_EQ(creditedBeforeFirstRequest.load(), file.chunks[0].packed + file.chunks[1].packed);
    EXPECT_EQ(updater.status().bytesDone, packedTotal);
}

// The progress counts a chunk's bytes as they arrive, so a slow line shows them before the chunk is whole; a chunk
// whose first answer broke off and that is fetched again counts once. The ".part" file still takes whole chunks only.
TEST_F(UpdaterInstallTest, progressCountsBytesAsTheyArriveAndARetriedChunkOnce)
{
    addFile("a.bin", patternBytes(3000, 3)); // three chunks
    publish("1.0");
    const auto& file = manifestFile("a.bin");
    const auto& chunks = file.chunks;
    ASSERT_EQ(chunks.size(), 3u);
    mServer->setFault("chunks/" + chunks[1].sha256, failWith(Fault::Truncated, 1)); // half of it, then the hang-up

    auto config = this->config();
    const auto* streaming = config.source.fetch.target<zq::StreamingFetch>();
    ASSERT_NE(streaming, nullptr);
    std::atomic<Updater*> self{nullptr};
    // Both lists get one entry at the start of each request. There are four: chunk 0, chunk 1
    // broken off, chunk 1 again and chunk 2.
    std::vector<std::uint64_t> shownAtRequest;
    std::vector<std::uint64_t> writtenAtRequest;
    // Copied before the configuration's fetch is replaced, since `streaming` points into that
    // function object. Keeping the type StreamingFetch keeps the `into` call that delivers bytes
    // piece by piece.
    zq::StreamingFetch watched = *streaming;
    watched.into = [&, into = streaming->into](const std::string& path, std::uint64_t maxBytes,
                                               const std::function<bool(std::span<const std::uint8_t>)>& sink)
    {
        shownAtRequest.push_back(self.load()->status().bytesDone);
        std::error_code absent;
        const auto written = fs::file_size(mGame / "a.bin.part", absent);
        // Before the first chunk is written there is no ".part" and file_size reports an error;
        // that counts as 0 bytes.
        writtenAtRequest.push_back(absent ? 0 : written);
        return into(path, maxBytes, sink);
    };
    config.source.fetch = watched;
    Updater updater(config);
    self = &updater;
    const std::uint64_t packedTotal = chunks[0].packed + chunks[1].packed + chunks[2].packed;
    updater.startPhase(UpdaterStatusCode::Downloading, 1, packedTotal);
    ASSERT_TRUE(updater.install(file, updater.localPath(file.path)));

    // With packed sizes p0 and p1 the requests see 0, p0, p0 + p1 / 2 and p0 + p1. The third value
    // shows that half an answer counts although its chunk failed; the fourth shows that the retry
    // did not add that half a second time.
    EXPECT_EQ(shownAtRequest, (std::vector<std::uint64_t>{0, chunks[0].packed, chunks[0].packed + chunks[1].packed / 2,
                                                          chunks[0].packed + chunks[1].packed}));
    // The file grows in unpacked sizes: 0, 1000, 1000, 2000. The repeated 1000 shows that the half
    // chunk never reached the ".part".
    EXPECT_EQ(writtenAtRequest,
              (std::vector<std::uint64_t>{0, chunks[0].size, chunks[0].size, chunks[0].size + chunks[1].size}));
    EXPECT_EQ(updater.status().bytesDone, packedTotal);
    EXPECT_EQ(readFile(mGame / "a.bin"), patternBytes(3000, 3));
}

TEST_F(UpdaterInstallTest, partLongerThanTheFileIsCutAndNothingFetched)
{
    auto bytes = patternBytes(2000, 5);
    addFile("a.bin", bytes);
    publish("1.0");
    auto longer = bytes;
    // The file is two whole chunks of 1000 bytes. The 600 bytes after them belong to no chunk and
    // have to go before the file as a whole can match its hash.
    longer.resize(2600, 0xEE);
    writeFile(mGame / "a.bin.part", longer);
    Updater updater(config());
    const auto& file = manifestFile("a.bin");
    ASSERT_TRUE(updater.install(file, updater.localPath(file.path)));
    EXPECT_EQ(readFile(mGame / "a.bin"), bytes);
    EXPECT_TRUE(chunkRequests().empty());
}

// The blocks run on the same game folder and server, so their order matters: the third leaves a
// ".part" that the last has to remove before it can put a folder there. Each block has its own
// Updater, because a first error would hide the later ones.
TEST_F(UpdaterInstallTest, failuresGiveTheirMessages)
{
    addFile("Data/x.bin", patternBytes(1500, 1));
    addFile("y.bin", patternBytes(1500, 2));
    publish("1.0");

    {
        // Chunks that check but a whole file that does not: the ".part" goes.
        Updater updater(config());
        // A copy, so that the wrong hash below does not get into mManifest, which the later blocks
        // use.
        auto file = manifestFile("y.bin");
        file.sha256 = std::string(64, '0');
        EXPECT_FALSE(updater.install(file, updater.localPath(file.path)));
        EXPECT_EQ(updater.status().error, "The download of y.bin does not check.");
        EXPECT_EQ(updater.status().code, UpdaterStatusCode::Failed);
        EXPECT_FALSE(fs::exists(mGame / "y.bin.part"));
    }
    {
        // A folder in the file's place cannot be replaced; the finished ".part" stays for the next run.
        fs::create_directories(mGame / "y.bin" / "inside");
        Updater updater(config());
        const auto& file = manifestFile("y.bin");
        EXPECT_FALSE(updater.install(file, updater.localPath(file.path)));
        EXPECT_EQ(updater.status().error, "Cannot replace y.bin (is the game running?).");
        // All chunks were downloaded and checked and only the last rename failed, so the next run
        // can finish without fetching anything.
        EXPECT_EQ(readFile(mGame / "y.bin.part"), patternBytes(1500, 2));
        // Taking the folder away lets the path be used as a file again.
        fs::remove_all(mGame / "y.bin");
    }
    {
        // A chunk the server never delivers, after every attempt.
        const auto& file = manifestFile("Data/x.bin");
        // 1500 bytes make a chunk of 1000 and one of 500. The fault is on the second, so the first
        // arrives and there is something to keep.
        mServer->setFault("chunks/" + file.chunks[1].sha256, failWith(Fault::NotFound));
        auto config = this->config();
        config.downloadAttempts = 3;
        Updater updater(config);
        EXPECT_FALSE(updater.install(file, updater.localPath(file.path)));
        EXPECT_EQ(updater.status().error, "Cannot download Data/x.bin.");
        EXPECT_EQ(requestCount("chunks/" + file.chunks[1].sha256), 3u);
        // What arrived stays for the next run.
        EXPECT_EQ(fs::file_size(mGame / "Data/x.bin.part"), file.chunks[0].size);
        // Without the fault, the failure of the next block can only come from the number of
        // attempts.
        mServer->clearFaults();
    }
    {
        // No attempts allowed: nothing is requested at all.
        const auto before = mServer->requests().size();
        auto config = this->config();
        config.downloadAttempts = 0;
        Updater updater(config);
        const auto& file = manifestFile("Data/x.bin");
        EXPECT_FALSE(updater.install(file, updater.localPath(file.path)));
        EXPECT_EQ(updater.status().error, "Cannot download Data/x.bin.");
        EXPECT_EQ(mServer->requests().size(), before);
    }
    {
        // The ".part" name is taken by a folder: it cannot be written.
        fs::remove(mGame / "Data" / "x.bin.part");
        // The subfolder keeps the folder from being empty, so it cannot simply be removed as an
        // empty one and replaced by the file.
        fs::create_directories(mGame / "Data" / "x.bin.part" / "inside");
        Updater updater(config());
        const auto& file = manifestFile("Data/x.bin");
        EXPECT_FALSE(updater.install(file, updater.localPath(file.path)));
        EXPECT_EQ(updater.status().error, "Cannot write Data/x.bin.");
        // The first failure stays; later ones are dropped.
        updater.fail("second");
        EXPECT_EQ(updater.status().error, "Cannot write Data/x.bin.");
    }
}

TEST_F(UpdaterInstallTest, writesStayInsideTheGameFolder)
{
    addFile("Data/x.bin", patternBytes(1200, 1));
    addFile("y.bin", patternBytes(1200, 2));
    publish("1.0");
    const fs::path outside = mRoot / "outside";
    fs::create_directories(outside);
    writeFile(outside / "victim", "keep me");

    // A linked folder that leads out of the game folder to a folder others can write: nothing is written
    // through it, and the message names the link and why.
    fs::permissions(outside, fs::perms(0777), fs::perm_options::replace);
    // "Data" is now a link out of the game folder, and its target was just opened to all users.
    // Writing "Data/x.bin" would put the file into `outside`.
    fs::create_directory_symlink(outside, mGame / "Data");
    // A link in the place of a ".part": replaced by a fresh file, the file it points at untouched.
    fs::create_symlink(outside / "victim", mGame / "y.bin.part");

    auto config = this->config();
    config.workerThreads = 1;
    Updater updater(config);
    const auto& x = manifestFile("Data/x.bin");
    EXPECT_FALSE(updater.install(x, updater.localPath(x.path)));
    // The message gives the resolved path, so the expected text is resolved as well; the scratch
    // folder may itself lie behind a link.
    EXPECT_EQ(updater.status().error, "Cannot write Data/x.bin: the link Data leads to " +
                                          fs::canonical(outside).string() + ", which other users can write.");
    // The same updater has already failed. A recorded error does not keep a direct call of install
    // from working; it is forEachIndex that stops handing out files.
    const auto& y = manifestFile("y.bin");
    EXPECT_TRUE(updater.install(y, updater.localPath(y.path)));
    EXPECT_EQ(readFile(mGame / "y.bin"), patternBytes(1200, 2));
    EXPECT_EQ(readText(outside / "victim"), "keep me");
    // Counts the entries of the outer folder: only "victim" may be there, neither "x.bin" nor a
    // ".part" of it.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);

    // A linked folder that stays inside the game folder is followed.
    fs::remove(mGame / "Data");
    fs::create_directories(mGame / "real");
    // The link is judged by where it leads: the same name "Data" was refused above and is accepted
    // with a target inside the game folder.
    fs::create_directory_symlink(mGame / "real", mGame / "Data");
    Updater inside(this->config());
    EXPECT_TRUE(inside.install(x, inside.localPath(x.path)));
    EXPECT_EQ(readFile(mGame / "real" / "x.bin"), patternBytes(1200, 1));
}

// A game subfolder the user moved to another disk and replaced by a link: followed while the link and its
// folder are the user's own and closed to others; otherwise the install names the link and why.
TEST_F(UpdaterInstallTest, aLinkedFolderOfTheUsersOwnIsFollowed)
{
    addFile("Data/Maps/x.bin", patternBytes(1500, 1));
    publish("1.0");
    const fs::path disk = mRoot / "other-disk";
    const fs::path moved = disk / "Data";
    const auto& x = manifestFile("Data/Maps/x.bin");
    // Builds the accepted state anew: a folder with mode 0755 and a link to it. Removing the disk
    // first leaves the link dangling, which does no harm, since remove takes away the link itself
    // and does not follow it. On the first call there is nothing to remove, and that is no error.
    const auto prepare = [&]
    {
        fs::remove_all(disk);
        fs::remove(mGame / "Data");
        fs::create_directories(moved);
        fs::permissions(moved, fs::perms(0755), fs::perm_options::replace);
        fs::create_directory_symlink(moved, mGame / "Data");
    };

    prepare();
    {
        Updater updater(config());
        ASSERT_TRUE(updater.install(x, updater.localPath(x.path))) << updater.status().error;
    }
    EXPECT_EQ(readFile(moved / "Maps" / "x.bin"), patternBytes(1500, 1));
    // Installing must write through the link and not put a real folder in its place, which would
    // undo the user's move.
    EXPECT_TRUE(fs::is_symlink(mGame / "Data"));

    // prepare creates the same path each time, so the text stays right for all cases, also for
    // those that delete the folder or change its owner.
    const std::string movedText = fs::canonical(disk).string() + "/Data";
    struct Case
    {
        const char* name;
        std::function<bool()> spoil; // false: cannot be set up here
        std::string reason;
    };
    const bool root = ::geteuid() == 0;
    // Each case changes one thing about the accepted state. Mode 0775 shows that write access for
    // the group is enough to be refused. The last two differ in what they give away: chown changes
    // the owner of the folder, lchown that of the link itself, and each has its own message.
    // Without root they return false before trying.
    const Case cases[] = {
        {"group-writable",
         [&]
         {
             fs::permissions(moved, fs::perms(0775), fs::perm_options::replace);
             return true;
         },
         "leads to " + movedText + ", which other users can write"},
        {"dangling",
         [&]
         {
             fs::remove_all(moved);
             return true;
         },
         "leads nowhere"},
        {"to a file",
         [&]
         {
             fs::remove_all(moved);
             writeText(moved, "a file");
             return true;
         },
         "does not lead to a folder"},
        {"folder of another user", [&] { return root && ::chown(moved.c_str(), 65534, 65534) == 0; },
         "leads to " + movedText + ", which belongs to another user"},
        {"link of another user", [&] { return root && ::lchown((mGame / "Data").c_str(), 65534, 65534) == 0; },
         "belongs to another user"},
    };
    for (const Case& c : cases)
    {
        // Starts each case from the accepted state, so that nothing an earlier one spoiled can
        // cause the refusal.
        prepare();
        if (!c.spoil())
        {
            continue; // changing owners needs root
        }
        Updater updater(config());
        EXPECT_FALSE(updater.install(x, updater.localPath(x.path))) << c.name;
        EXPECT_EQ(updater.status().error, "Cannot write Data/Maps/x.bin: the link Data " + c.reason + ".") << c.name;
        // The link is judged before any subfolder is created behind it, so a refused install
        // leaves no empty "Maps".
        EXPECT_FALSE(fs::exists(moved / "Maps")) << c.name;
    }
}

// Needs a file system that tells upper from lower case, as "Data", "data" and "DATA" have to be
// three folders here. Other spellings would otherwise stay beside the new file as old copies of
// it.
TEST_F(UpdaterInstallTest, installingRemovesOtherSpellingsOfThePath)
{
    addFile("Data/Map.bin", patternBytes(900, 1));
    publish("1.0");
    fs::create_directories(mGame / "data");
    fs::create_directories(mGame / "DATA" / "map.bin"); // a folder of that name is not a file: kept
    writeFile(mGame / "data" / "map.bin", "old");
    writeFile(mGame / "data" / "MAP.BIN", "old");
    writeFile(mGame / "data" / "map.bin2", "other file");
    Updater updater(config());
    const auto& file = manifestFile("Data/Map.bin");
    ASSERT_TRUE(updater.install(file, updater.localPath(file.path)));
    EXPECT_EQ(readFile(mGame / "Data/Map.bin"), patternBytes(900, 1));
    // Case is ignored in the folder part as well as in the file name, so both old files count as
    // "Data/Map.bin". "map.bin2" has one character more and is another file.
    EXPECT_FALSE(fs::exists(mGame / "data" / "map.bin"));
    EXPECT_FALSE(fs::exists(mGame / "data" / "MAP.BIN"));
    EXPECT_TRUE(fs::exists(mGame / "data" / "map.bin2"));
    EXPECT_TRUE(fs::is_directory(mGame / "DATA" / "map.bin"));
}

TEST_F(UpdaterInstallTest, sharedChunkIsCountedOnceAndDownloadedByEachFile)
{
    const auto same = patternBytes(1000, 4);
    addFile("one.bin", same);
    addFile("two.bin", same);
    publish("1.0");
    auto config = this->config();
    config.workerThreads = 2;
    Updater updater(config);
    zq::InstallPlan plan;
    ASSERT_TRUE(checkAndInstall(updater, &plan));
    // Equal bytes give equal chunk hashes, and the plan counts a chunk of packed size p once: the
    // total is p, not 2p.
    EXPECT_EQ(plan.packedBytes, manifestFile("one.bin").chunks[0].packed);
    EXPECT_EQ(chunkRequests().size(), 2u);
    // Two downloads of p bytes still end at p. Counting both would take the progress past its
    // total.
    EXPECT_EQ(updater.status().bytesDone, plan.packedBytes);
    EXPECT_EQ(readFile(mGame / "two.bin"), same);
}

TEST_F(UpdaterInstallTest, firstFailureStopsNewFiles)
{
    addFile("a.bin", patternBytes(800, 1));
    addFile("b.bin", patternBytes(800, 2));
    addFile("c.bin", patternBytes(800, 3));
    publish("1.0");
    mServer->setFault("chunks/" + manifestFile("a.bin").chunks[0].sha256, failWith(Fault::ServerError));
    auto config = this->config();
    // With a single worker the files are taken one after the other, so "a.bin" has failed before
    // another file could start. With more workers "b.bin" might already be on its way.
    config.workerThreads = 1;
    config.downloadAttempts = 1;
    Updater updater(config);
    EXPECT_FALSE(checkAndInstall(updater));
    EXPECT_EQ(updater.status().error, "Cannot download a.bin.");
    // One attempt for "a.bin" and none for the others, so the server sees exactly one chunk
    // request.
    EXPECT_EQ(chunkRequests().size(), 1u);
    EXPECT_FALSE(fs::exists(mGame / "b.bin"));
    EXPECT_FALSE(fs::exists(mGame / "c.bin"));
}

TEST_F(UpdaterInstallTest, forEachIndexVisitsEveryIndexOnce)
{
    // Zero threads must still do the work. Eight threads on 50 indexes give the workers a chance
    // to collide on the same index.
    for (const int threads : {0, 1, 3, 8})
    {
        auto config = this->config();
        config.workerThreads = threads;
        Updater updater(config);
        // Atomic counters, because several workers may write at once. They start at zero, and a
        // skipped index would show as 0, a repeated one as 2.
        std::vector<std::atomic<int>> seen(50);
        EXPECT_TRUE(updater.forEachIndex(seen.size(),
                                         [&](std::size_t i)
                                         {
                                             ++seen[i];
                                             return true;
                                         }));
        for (const auto& count : seen)
        {
            EXPECT_EQ(count.load(), 1) << threads << " threads";
        }
        // With no indexes the callback is not called, so its false has no effect and the result is
        // true.
        EXPECT_TRUE(updater.forEachIndex(0, [](std::size_t) { return false; }));
    }
}

// Puts an old launcher script into the game folder, so that each test starts with something to
// replace. The tests recognise the old launcher by its text.
class LauncherUpdateTest : public UpdaterFixture
{
protected:
    void SetUp() override
    {
        // Has to come first, as it sets and creates mGame, which the launcher's path is built
        // from.
        UpdaterFixture::SetUp();
        mLauncher = mGame / "launcher";
        writeText(mLauncher, "#!/bin/sh\necho old\n");
        // The mode is fixed regardless of the umask, since the swap test compares the new
        // launcher's mode with exactly 0755.
        fs::permissions(mLauncher, fs::perms(0755), fs::perm_options::replace);
    }

    zq::UpdaterConfig launcherConfig()
    {
        auto config = this->config();
        config.launcherPath = mLauncher;
        return config;
    }

    fs::path mLauncher;
};

TEST_F(LauncherUpdateTest, swapsTheLauncherKeepsTheOldCopyAndItsMode)
{
    // The text has 34 bytes before the 2500 added ones, 2534 in all, so the launcher comes in
    // three chunks and not in a single one.
    const auto newLauncher = bytesOf("#!/bin/sh\necho new launcher build\n" + std::string(2500, '#'));
    addFile("game.bin", patternBytes(100, 1));
    publish("2.0", 1, {}, &newLauncher);
    const auto& entry = mManifest.launchers.at("linux");
    Updater updater(launcherConfig());
    EXPECT_FALSE(updater.isLauncherCurrent(entry));
    EXPECT_EQ(updater.updateLauncher(entry), zq::LauncherUpdate::Replaced);

    EXPECT_EQ(readFile(mLauncher), newLauncher);
    EXPECT_EQ(readText(mGame / "launcher.old"), "#!/bin/sh\necho old\n");
    // The new launcher has to take over the mode of the old one; without the execute bit it could
    // not be started.
    EXPECT_EQ(fs::status(mLauncher).permissions(), fs::perms(0755));
    // The names used on the way to the swap: the download, its ".part" and the file that tries
    // whether the folder can be written.
    EXPECT_FALSE(fs::exists(mGame / "launcher.new"));
    EXPECT_FALSE(fs::exists(mGame / "launcher.new.part"));
    EXPECT_FALSE(fs::exists(mGame / "launcher.probe"));
    const auto status = updater.status();
    EXPECT_EQ(status.code, UpdaterStatusCode::UpdatingLauncher);
    // The launcher is a phase of its own with one file; game files are not part of its counters.
    EXPECT_EQ(status.filesDone, 1u);
    EXPECT_EQ(status.filesTotal, 1u);
    EXPECT_EQ(status.bytesDone, status.bytesTotal);
    EXPECT_TRUE(updater.isLauncherCurrent(entry));
    EXPECT_FALSE(fs::exists(mGame / "game.bin")); // no game file was touched
}

TEST_F(LauncherUpdateTest, aLauncherFolderThatCannotBeWrittenSkipsTheSwap)
{
    const auto newLauncher = bytesOf("new");
    publish("2.0", 1, {}, &newLauncher);
    // An entry copied out of the manifest, so it does not depend on mManifest staying unchanged.
    const auto entry = mManifest.launchers.at("linux");
    // Without write permission on the folder no file can be created or renamed in it, even though
    // the launcher itself has mode 0755.
    fs::permissions(mGame, fs::perms(0555), fs::perm_options::replace);
    // Root is not held back by permission bits, so the update has to run without privileges to
    // meet the obstacle. The result is empty when they cannot be dropped, which is different from
    // false.
    const auto skipped = runUnprivileged(
        [&]
        {
            Updater updater(launcherConfig());
            // A skipped swap is no failure: the phase stays as it is and no error is recorded, so
            // a run can go on with the launcher it has.
            return updater.updateLauncher(entry) == zq::LauncherUpdate::Skipped &&
                   updater.status().code == UpdaterStatusCode::UpdatingLauncher && updater.status().error.empty();
        });
    // Restored before the test can end by skipping, since the scratch folder could otherwise not
    // be emptied by an ordinary user.
    fs::permissions(mGame, fs::perms(0755), fs::perm_options::replace);
    if (!skipped)
    {
        GTEST_SKIP() << "cannot drop privileges here";
    }
    EXPECT_TRUE(*skipped);
    EXPECT_EQ(readText(mLauncher), "#!/bin/sh\necho old\n");
    EXPECT_FALSE(fs::exists(mGame / "launcher.new"));
    // Whether the folder can be written is found out before the download, so no bytes are fetched
    // for a swap that cannot happen.
    EXPECT_TRUE(chunkRequests().empty());
}

TEST_F(LauncherUpdateTest, unpackedLauncherIsFoundAndRecorded)
{
    const auto archive = bytesOf("an archive");
    publish("2.0", 1, {}, &archive);
    const auto entry = mManifest.launchers.at("linux");
    auto config = launcherConfig();
    // Carries the archive's text into the unpacked folder, so the test can follow the downloaded
    // bytes to their final place.
    config.unpackLauncher = [](const fs::path& file, const fs::path& folder)
    {
        fs::create_directories(folder / "Launcher.app");
        writeText(folder / "Launcher.app" / "content", readText(file));
        return true;
    };
    Updater updater(config);
    EXPECT_FALSE(updater.isLauncherCurrent(entry));
    EXPECT_EQ(updater.updateLauncher(entry), zq::LauncherUpdate::Replaced);
    // "Launcher.app" itself has taken the launcher's path, where a file was before; its content
    // lies directly below and not one folder deeper.
    EXPECT_EQ(readText(mLauncher / "content"), "an archive");
    // The record holds the hash of the archive, the one the manifest knows. The launcher counts as
    // current below although a folder is at its path.
    EXPECT_EQ(readText(mGame / "launcher-release.txt"), entry.sha256);
    EXPECT_FALSE(fs::exists(mGame / "launcher.unpacked"));
    EXPECT_FALSE(fs::exists(mGame / "launcher.new"));
    EXPECT_TRUE(updater.isLauncherCurrent(entry));
}

// A kill at any removal, link or rename of the swap (the swap cut short there) leaves a whole launcher at its
// path; the next start finishes the update and the relaunched launcher drops the old copy. Both for a
// launcher file and for an unpacked launcher folder taking the place of a file.
TEST_F(LauncherUpdateTest, aSwapCutShortAtAnyStepLeavesAWholeLauncherAndTheNextRunFinishesIt)
{
    const std::string oldText = "#!/bin/sh\necho old\n";
    const std::string newText = "#!/bin/sh\necho new launcher build\n" + std::string(2500, '#');
    const auto newLauncher = bytesOf(newText);
    addFile("game.bin", patternBytes(100, 1));
    publish("2.0", 1, {}, &newLauncher);
    // Accepts the old text or the new one, or a folder with the new content. A missing, empty or
    // half-written launcher fails, whichever step was cut.
    const auto wholeLauncher = [&]
    {
        std::error_code error;
        if (fs::is_directory(mLauncher, error))
        {
            return readText(mLauncher / "content") == newText;
        }
        const std::string text = readText(mLauncher);
        return fs::is_regular_file(mLauncher, error) && (text == oldText || text == newText);
    };
    for (const bool unpack : {false, true})
    {
        // Tries one cut after the other until a run gets through all its steps, so the test need
        // not know how many there are. Ten is only a bound.
        for (int stopAt = 0; stopAt < 10; ++stopAt)
        {
            SCOPED_TRACE((unpack ? "unpacked folder, stopped at step " : "file, stopped at step ") +
                         std::to_string(stopAt));
            // Each cut starts from the same state. The release is published once, as the served
            // folder does not change.
            fs::remove_all(mGame);
            fs::create_directories(mGame);
            writeText(mLauncher, oldText);
            fs::permissions(mLauncher, fs::perms(0755), fs::perm_options::replace);
            // An old copy is already there, so the swap also has to cope with a name that is
            // taken.
            writeText(mGame / "launcher.old", "the copy an earlier update left");
            auto config = launcherConfig();
            if (unpack)
            {
                config.unpackLauncher = [](const fs::path& file, const fs::path& folder)
                {
                    fs::create_directories(folder / "Launcher.app");
                    writeText(folder / "Launcher.app" / "content", readText(file));
                    return true;
                };
            }
            std::vector<std::string> steps;
            // Called with the name of a step before it is done; false cuts the swap there. With
            // stopAt 0 the first call already returns false; with stopAt 2 two steps are done and
            // the third is refused.
            config.launcherSwapStep = [&](std::string_view name)
            {
                steps.emplace_back(name);
                return static_cast<int>(steps.size()) != stopAt + 1;
            };
            Updater first(config);
            first.run();
            EXPECT_TRUE(wholeLauncher());
            // A cut run has recorded stopAt + 1 names. If the swap has n steps, stopAt = n is the
            // first value that refuses none, and the loop ends there.
            if (static_cast<int>(steps.size()) <= stopAt)
            {
                // Every step ran: the swap is whole.
                EXPECT_EQ(first.status().code, UpdaterStatusCode::RestartingLauncher);
                // stopAt equals the number of steps here. Fewer than three would mean that the
                // hook no longer sees the whole swap.
                EXPECT_GE(stopAt, 3);
                break;
            }
            SCOPED_TRACE("cut before: " + steps.back());

            config.launcherSwapStep = nullptr;
            Updater second(config);
            second.run();
            const auto code = second.status().code;
            // Depends on where the cut came: with the old launcher still in place the run swaps it
            // and asks for a restart, while with the new one already there it can go on to the
            // end.
            EXPECT_TRUE(code == UpdaterStatusCode::RestartingLauncher || code == UpdaterStatusCode::UpToDate)
                << static_cast<int>(code) << " " << second.status().error;
            // Stricter than wholeLauncher: after the second run the old launcher is no longer
            // enough.
            EXPECT_TRUE(unpack ? fs::is_directory(mLauncher) : readText(mLauncher) == newText);

            // The run of the launcher that was started after the swap. It does not replace itself
            // again, so it gets to the game files and the clean-up.
            config.selfUpdated = true;
            Updater relaunched(config);
            relaunched.run();
            EXPECT_EQ(relaunched.status().code, UpdaterStatusCode::UpToDate) << relaunched.status().error;
            EXPECT_TRUE(wholeLauncher());
            EXPECT_EQ(readFile(mGame / "game.bin"), patternBytes(100, 1));
            // The old copy is kept until the new launcher has run, so only now may all four names
            // be gone.
            for (const char* leftover : {"launcher.old", "launcher.new", "launcher.new.part", "launcher.unpacked"})
            {
                EXPECT_FALSE(fs::exists(mGame / leftover)) << leftover;
            }
        }
    }
}

// A swap cut short with only the old copy left (as the launchers before the one-step swap could leave it):
// the next run puts the old copy back rather than deleting the last launcher, then updates it.
TEST_F(LauncherUpdateTest, aRunNeverDeletesTheLastCopyOfTheLauncher)
{
    const auto newLauncher = bytesOf("#!/bin/sh\necho new\n");
    publish("2.0", 1, {}, &newLauncher);
    // From here no launcher is at its path. "launcher.old" is the only one that was ever in use,
    // and the clean-up after a self-update would normally delete it.
    fs::rename(mLauncher, mGame / "launcher.old");
    writeFile(mGame / "launcher.new", newLauncher);

    auto config = launcherConfig();
    config.selfUpdated = true; // this run does not replace the launcher: what it keeps shows alone
    Updater keeping(config);
    keeping.run();
    EXPECT_EQ(keeping.status().code, UpdaterStatusCode::UpToDate);
    EXPECT_EQ(readText(mLauncher), "#!/bin/sh\necho old\n");
    // The copy was moved back and not duplicated, so the old name is free again.
    EXPECT_FALSE(fs::exists(mGame / "launcher.old"));

    // Makes the same state once more, this time for a run that may replace the launcher.
    fs::rename(mLauncher, mGame / "launcher.old");
    config.selfUpdated = false;
    Updater updating(config);
    updating.run();
    EXPECT_EQ(updating.status().code, UpdaterStatusCode::RestartingLauncher) << updating.status().error;
    EXPECT_EQ(readFile(mLauncher), newLauncher);
    // The restored launcher went through an ordinary swap and became the old copy again, so there
    // is still one to fall back on.
    EXPECT_EQ(readText(mGame / "launcher.old"), "#!/bin/sh\necho old\n");
}

TEST(LauncherSiblingTest, namesBesideTheLauncherAndTheUnpackedOne)
{
    // Only the last extension is replaced, so "a.b.c" keeps its "a.b". A leading dot starts no
    // extension, and ".hidden" gets the suffix added. In "x.exe:stream" the extension runs to the
    // end of the name, so the part after the colon goes too.
    const std::pair<const char*, const char*> cases[] = {
        {"/g/launcher.exe", "/g/launcher.new"}, {"/g/launcher", "/g/launcher.new"}, {"/g/a.b.c", "/g/a.b.new"},
        {"/g/.hidden", "/g/.hidden.new"},       {"/g/x.exe:stream", "/g/x.new"},
    };
    for (const auto& [launcher, sibling] : cases)
    {
        EXPECT_EQ(zq::launcherSibling(launcher, ".new"), fs::path(sibling)) << launcher;
    }

    const fs::path dir = scratchFolder();
    // A folder that does not exist gives an empty result and no exception.
    EXPECT_EQ(zq::findUnpackedLauncher(dir / "none", "launcher"), std::nullopt);
    fs::create_directories(dir / "one" / "Other.app");
    // The only entry, an ".app" folder, is taken although its name is not the launcher's.
    EXPECT_EQ(zq::findUnpackedLauncher(dir / "one", "launcher"), dir / "one" / "Other.app");
    fs::create_directories(dir / "two" / "a");
    fs::create_directories(dir / "two" / "b");
    // Two folders and neither has the launcher's name: nothing is guessed. Once an entry with that
    // name is there, it decides, whatever lies beside it.
    EXPECT_EQ(zq::findUnpackedLauncher(dir / "two", "launcher"), std::nullopt);
    writeText(dir / "two" / "launcher", "");
    EXPECT_EQ(zq::findUnpackedLauncher(dir / "two", "launcher"), dir / "two" / "launcher");
}

} // namespace
