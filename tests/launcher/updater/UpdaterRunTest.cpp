// Whole updater runs on their own thread against the loopback update server: each scenario records the
// status codes in order and the exact message.
#include "launcher/updater/LauncherState.hpp"
#include "launcher/updater/Updater.hpp"
#include "tests/launcher/updater/TestSupport.hpp"
#include "tests/launcher/updater/UpdaterFixture.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <condition_variable>

namespace
{

using namespace zq::test;
using zq::Updater;
using zq::UpdaterConfig;
using zq::UpdaterStatusCode;
using zq::tools::failWith;
using zq::tools::Fault;
namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1048576;

// The codes an updater reports, and a wait for the run's final one.
class RunLog
{
public:
    // The returned callback keeps a bare pointer to this log, so the log must outlive the updater
    // that holds it. The tests declare the log before the updater, which destroys them in the
    // right order even when an assertion leaves early.
    std::function<void(UpdaterStatusCode)> recorder()
    {
        return [this](UpdaterStatusCode code)
        {
            // The updater may report from its own thread while the test thread waits or copies the
            // list, so each access to the codes takes this mutex.
            std::lock_guard lock(mMutex);
            mCodes.push_back(static_cast<int>(code));
            mChanged.notify_all();
        };
    }
    // Searches the whole list, not just its end, so a code the run has already passed still
    // counts. Returns false after 60 seconds without it.
    bool waitForCode(int code)
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(60),
                                 [&] { return std::find(mCodes.begin(), mCodes.end(), code) != mCodes.end(); });
    }
    // Looks at the newest code only and treats 2, 7, 8 and 9 as the ends of a run. A run that is
    // cancelled reports none of them, so the cancel tests cannot wait with this.
    bool waitForFinal()
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(60),
                                 [&]
                                 {
                                     // back() needs a non-empty list; the 0 that the list starts
                                     // with guarantees one even before the first report.
                                     const int last = mCodes.back();
                                     return last == 2 || last == 7 || last == 8 || last == 9;
                                 });
    }
    std::vector<int> codes() const
    {
        std::lock_guard lock(mMutex);
        return mCodes;
    }

private:
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    // Seeded with the starting code, which the updater does not report itself: the expected lists
    // have a single leading 0, and a reported one would make it two.
    std::vector<int> mCodes{0};
};

// Adds whole-run helpers to the fixture. A test fills the input with addFile, publishes it to the
// site, then runs an updater against the game folder and compares codes, status and files. The
// scenario table calls the same helpers through a reference to this class.
class UpdaterRunTest : public UpdaterFixture
{
public: // the scenarios below prepare the fixture from outside
    struct Result
    {
        std::vector<int> codes;
        // Filled by runWithStatus; runUpdater leaves it default-constructed, so a test that needs
        // the status or the error text must use the former.
        zq::UpdaterStatus status;
    };

    // Starts an updater, waits for its final code and destroys it.
    Result runUpdater(UpdaterConfig config)
    {
        RunLog log;
        config.codeChanged = log.recorder();
        auto updater = std::make_unique<Updater>(std::move(config));
        updater->start();
        EXPECT_TRUE(log.waitForFinal());
        // Destroying the updater before the codes are copied means that anything it reported while
        // shutting down would show up in the result too.
        updater.reset();
        Result result{log.codes(), {}};
        return result;
    }

    // Blocks until the run returns and has no timeout of its own, so a run that never ends hangs
    // the test instead of failing it.
    Result runWithStatus(UpdaterConfig config)
    {
        RunLog log;
        config.codeChanged = log.recorder();
        Updater updater(std::move(config));
        updater.run(); // on this thread: the status can be read after the run, before destruction
        // Both values are copied into the result before the updater and the log are destroyed at
        // the end of this function.
        return {log.codes(), updater.status()};
    }

    // A first release installed completely, as the starting point of later scenarios.
    void installFirstRelease(std::uint64_t sequence = 5)
    {
        // The second argument of patternBytes tells contents apart: later scenarios publish b.bin
        // again with the same 1200 bytes of length but another number, so a size comparison alone
        // could not notice the change.
        addFile("Data/a.bin", patternBytes(2500, 1));
        addFile("b.bin", patternBytes(1200, 2));
        addFile("c.bin", patternBytes(10, 3));
        addFile("bin/tool", patternBytes(300, 4), true);
        // The version text follows the sequence, so the default 5 gives "v5". That leaves room for
        // a rollback to 4 and an upgrade to 6.
        publish("v" + std::to_string(sequence), sequence);
        const auto result = runWithStatus(config());
        // A failed ASSERT leaves only this helper, not the calling test, which carries on with an
        // incomplete install. Later failures in the same test may merely follow from this one.
        ASSERT_EQ(result.status.code, UpdaterStatusCode::UpToDate) << result.status.error;
        mServer->clearFaults();
    }

    // Leaves mServer null. The scenario test checks for that after its preparation and then points
    // the updater at an address where nothing listens.
    void stopServer() { mServer.reset(); }

    // A game that runs through the updater's first `runningAsks` asks and has ended at the next. Each ask
    // counts whether `untouched` still held then.
    struct GameWatch
    {
        int asks = 0;
        int untouchedAsks = 0;
    };
    // Installs the callback in the config, so call it before the updater is built. The counters
    // are shared between the callback and the fixture, because the config is copied and the test
    // reads them after the run.
    void watchGame(UpdaterConfig& config, int runningAsks, std::function<bool()> untouched)
    {
        mGameWatch = std::make_shared<GameWatch>();
        config.isGameRunning = [watch = mGameWatch, runningAsks, untouched = std::move(untouched)]
        {
            ++watch->asks;
            watch->untouchedAsks += untouched() ? 1 : 0;
            // The count is raised before the comparison: with runningAsks 3, asks 1 to 3 answer
            // true and ask 4 answers false, which is why four asks are expected in the end.
            return watch->asks <= runningAsks;
        };
    }
    // The run asked until the game had ended, and found nothing touched at any of its asks.
    void expectWaitedForTheGame(int runningAsks) const
    {
        ASSERT_TRUE(mGameWatch);
        EXPECT_EQ(mGameWatch->asks, runningAsks + 1);
        // Includes the last ask, the one answered with false: even then the run must not have
        // begun its changes.
        EXPECT_EQ(mGameWatch->untouchedAsks, mGameWatch->asks);
    }
    std::shared_ptr<GameWatch> mGameWatch;

    std::string stateText() const { return readText(mGame / "launcher-state.json"); }
};

TEST_F(UpdaterRunTest, freshInstallWritesFilesExecuteBitsAndStateFilesInOrder)
{
    addFile("Data/a.bin", patternBytes(2500, 1));
    // A file of zero length has no bytes to fetch, yet it must be created and counted among the
    // three files of the state.
    addFile("b.bin", patternBytes(0, 2));
    addFile("bin/tool", patternBytes(300, 4), true);
    publish("v1", 1);
    const auto result = runUpdater(config());
    EXPECT_EQ(result.codes, (std::vector<int>{0, 3, 5, 6, 7}));
    EXPECT_EQ(readFile(mGame / "Data/a.bin"), patternBytes(2500, 1));
    EXPECT_TRUE(fs::exists(mGame / "b.bin"));
    EXPECT_NE(fs::status(mGame / "bin/tool").permissions() & fs::perms::owner_exec, fs::perms::none);
    // The counterpart to the line above: the execute bit goes to the file published with the flag
    // and not to its neighbours.
    EXPECT_EQ(fs::status(mGame / "Data/a.bin").permissions() & fs::perms::owner_exec, fs::perms::none);
    // The local manifest and signature must be byte-for-byte copies of the site's. A manifest
    // written out anew could differ in layout, and the signature covers the exact bytes.
    EXPECT_EQ(readFile(mGame / "launcher-manifest.json"), readFile(mSite / "manifest.json"));
    EXPECT_EQ(readFile(mGame / "launcher-manifest.sig"), readFile(mSite / "manifest.sig"));
    const auto state = zq::parseLauncherState(stateText());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->version, "v1");
    EXPECT_EQ(state->files.size(), 3u);
}

TEST_F(UpdaterRunTest, statusCountersFollowThePhases)
{
    addFile("a.bin", patternBytes(2500, 1));
    addFile("b.bin", patternBytes(1500, 2));
    publish("v1", 1);
    const auto result = runWithStatus(config());
    EXPECT_EQ(result.status.code, UpdaterStatusCode::UpToDate);
    EXPECT_EQ(result.status.releaseVersion, "v1");
    EXPECT_EQ(result.status.filesDone, 2u);
    EXPECT_EQ(result.status.filesTotal, 2u);
    EXPECT_EQ(result.status.filesChecked, 2u) << "the check's count outlives its phase";
    // Without this, the equality below would also hold for a run that counted nothing, as 0 equals
    // 0.
    EXPECT_GT(result.status.bytesTotal, 0u);
    EXPECT_EQ(result.status.bytesDone, result.status.bytesTotal);
    EXPECT_EQ(result.status.currentFile, "");
    EXPECT_EQ(result.status.error, "");
}

// One scenario: what to prepare after a first release is installed, how to configure the run, and what
// must come out.
struct Scenario
{
    std::string name;
    // Runs before the updater is built and may change the site, the game folder, the server and
    // the config.
    std::function<void(UpdaterRunTest&, UpdaterConfig&)> prepare;
    // The complete list in order, including the leading 0, so an extra or skipped phase fails the
    // scenario.
    std::vector<int> codes;
    std::string error;
    // May be null where codes and message say enough; the test tests it before calling it.
    std::function<void(UpdaterRunTest&)> check;
};

// Each entry runs as its own test with a fresh fixture, so the entries share nothing and their
// order does not matter. In the code lists, 4 stands where a run waited for the game and 5 where
// it fetched content; a run with neither goes from 3 straight to 6.
const Scenario kScenarios[] = {
    {"upToDate",
     [](auto& t, auto&) { t.installFirstRelease(); },
     {0, 3, 6, 7},
     "",
     [](auto& t) { EXPECT_EQ(zq::parseLauncherState(t.stateText())->version, "v5"); }},
    {"executeBitsRestoredOnCurrentFiles",
     [](auto& t, auto&)
     {
         t.installFirstRelease();
         fs::permissions(t.mGame / "bin/tool", fs::perms::all & ~fs::perms(0111), fs::perm_options::remove);
         // Replace sets the mode to exactly 0644, so the contents stay current and only the
         // execute bits are missing. The run must turn that into 0755 without fetching anything,
         // hence no 5 in the codes.
         fs::permissions(t.mGame / "bin/tool", fs::perms(0644), fs::perm_options::replace);
     },
     {0, 3, 6, 7},
     "",
     [](auto& t) { EXPECT_EQ(fs::status(t.mGame / "bin/tool").permissions(), fs::perms(0755)); }},
    {"upgradeDeletesWhatTheReleaseDropped",
     [](auto& t, auto&)
     {
         t.installFirstRelease();
         // Taking the file out of the input drops it from the next release. The installed copy
         // must then go without being listed for removal.
         fs::remove(t.mInput / "c.bin");
         writeText(t.mGame / "stray.txt", "listed for removal");
         writeText(t.mGame / "Config.ini", "settings");
         t.addFile("b.bin", patternBytes(1200, 22));
         // No release ever contained stray.txt, so it goes only because it is listed here.
         // Config.ini is neither listed nor part of a release and must survive.
         t.publish("v6", 6, {"stray.txt"});
     },
     {0, 3, 5, 6, 7},
     "",
     [](auto& t)
     {
         EXPECT_FALSE(fs::exists(t.mGame / "c.bin"));
         EXPECT_FALSE(fs::exists(t.mGame / "stray.txt"));
         EXPECT_EQ(readText(t.mGame / "Config.ini"), "settings");
         EXPECT_EQ(readFile(t.mGame / "b.bin"), patternBytes(1200, 22));
         EXPECT_EQ(zq::parseLauncherState(t.stateText())->version, "v6");
     }},
    {"removalsTakeEverySpellingOfThePath",
     [](auto& t, auto&)
     {
         t.installFirstRelease();
         for (const char* path : {"stray.txt", "Stray.TXT", "STRAY.txt", "Old/File.bin", "old/file.BIN", "old/keep"})
         {
             fs::create_directories((t.mGame / path).parent_path());
             writeText(t.mGame / path, "listed for removal");
         }
         // Needs a case-sensitive file system, where these are two folders. The entry "gone"
         // matches both: the empty one is deleted, while the other stays because it holds "kept".
         fs::create_directories(t.mGame / "Gone");
         fs::create_directories(t.mGame / "GONE" / "kept");
         t.publish("v6", 6, {"stray.txt", "OLD/FILE.BIN", "gone"});
     },
     {0, 3, 6, 7},
     "",
     [](auto& t)
     {
         for (const char* path : {"stray.txt", "Stray.TXT", "STRAY.txt", "Old/File.bin", "old/file.BIN", "Gone"})
         {
             EXPECT_FALSE(fs::exists(t.mGame / path)) << path;
         }
         EXPECT_TRUE(fs::exists(t.mGame / "old/keep"));
         EXPECT_TRUE(fs::is_directory(t.mGame / "GONE" / "kept")); // a folder only when it is empty
         EXPECT_EQ(readFile(t.mGame / "b.bin"), patternBytes(1200, 2));
     }},
    {"removalsNeverLeaveTheGameFolder",
     [](auto& t, auto&)
     {
         t.installFirstRelease();
         // A folder others can write is no place the game's removals may reach through a link; the user's
         // own closed folder on another disk is.
         fs::create_directories(t.mRoot / "outside");
         // Set explicitly, because the mode of a newly created folder depends on the process's
         // umask and the scenario turns on the difference between 0777 and 0700.
         fs::permissions(t.mRoot / "outside", fs::perms(0777), fs::perm_options::replace);
         writeText(t.mRoot / "outside" / "victim.txt", "not the game's");
         fs::create_directory_symlink(t.mRoot / "outside", t.mGame / "linked");
         fs::create_directories(t.mRoot / "disk" / "Music");
         fs::permissions(t.mRoot / "disk" / "Music", fs::perms(0700), fs::perm_options::replace);
         writeText(t.mRoot / "disk" / "Music" / "old.ogg", "the game's");
         fs::create_directory_symlink(t.mRoot / "disk" / "Music", t.mGame / "Music");
         writeText(t.mGame / "inside.txt", "the game's");
         // Three cases in one list: a path through the link to the open folder, a plain path, and
         // a path through the link to the closed folder. The first is skipped without failing the
         // run, which still ends in 7 with no error.
         t.publish("v6", 6, {"linked/victim.txt", "inside.txt", "Music/old.ogg"});
     },
     {0, 3, 6, 7},
     "",
     [](auto& t)
     {
         EXPECT_EQ(readText(t.mRoot / "outside" / "victim.txt"), "not the game's");
         EXPECT_FALSE(fs::exists(t.mGame / "inside.txt"));
         EXPECT_FALSE(fs::exists(t.mRoot / "disk" / "Music" / "old.ogg"));
     }},
    {"selfUpdate",
     [](auto& t, auto& config)
     {
         t.addFile("game.bin", patternBytes(100, 1));
         writeText(t.mGame / "launcher", "old launcher");
         fs::permissions(t.mGame / "launcher", fs::perms(0755), fs::perm_options::replace);
         const auto build = bytesOf("new launcher");
         // The release offers a launcher build besides its game file. The run swaps the launcher
         // and ends at 2 before it touches the game, so neither game.bin nor a state file may
         // exist afterwards.
         t.publish("v1", 1, {}, &build);
         config.launcherPath = t.mGame / "launcher";
     },
     {0, 1, 2},
     "",
     [](auto& t)
     {
         EXPECT_EQ(readText(t.mGame / "launcher"), "new launcher");
         EXPECT_EQ(fs::status(t.mGame / "launcher").permissions(), fs::perms(0755));
         EXPECT_EQ(readText(t.mGame / "launcher.old"), "old launcher");
         EXPECT_FALSE(fs::exists(t.mGame / "game.bin"));
         EXPECT_FALSE(fs::exists(t.mGame / "launcher-state.json"));
     }},
    {"selfUpdatedLauncherIgnoresItsEntryAndDropsTheOldCopy",
     [](auto& t, auto& config)
     {
         t.addFile("game.bin", patternBytes(100, 1));
         writeText(t.mGame / "launcher", "running launcher");
         writeText(t.mGame / "launcher.old", "replaced launcher");
         const auto build = bytesOf("another launcher");
         // The offered build differs from the launcher on disk. Were it installed again despite
         // selfUpdated, a launcher that never matched the release would replace itself at every
         // start and never reach the game's files.
         t.publish("v1", 1, {}, &build);
         config.launcherPath = t.mGame / "launcher";
         config.selfUpdated = true;
     },
     {0, 3, 5, 6, 7},
     "",
     [](auto& t)
     {
         EXPECT_EQ(readText(t.mGame / "launcher"), "running launcher");
         EXPECT_FALSE(fs::exists(t.mGame / "launcher.old"));
         EXPECT_TRUE(fs::exists(t.mGame / "game.bin"));
     }},
    {"offlineWithValidLocalCopies",
     [](auto& t, auto&)
     {
         t.installFirstRelease();
         t.stopServer();
     },
     {0, 3, 8},
     "",
     [](auto& t) { EXPECT_EQ(zq::parseLauncherState(t.stateText())->version, "v5"); }},
    {"offlineWithFilesMissing",
     [](auto& t, auto&)
     {
         t.installFirstRelease();
         fs::remove(t.mGame / "Data/a.bin");
         fs::remove(t.mGame / "b.bin");
         // A changed file counts as needing the server just as a missing one does: two removed and
         // one altered give the 3 in the message.
         writeText(t.mGame / "c.bin", "changed");
         t.stopServer();
     },
     {0, 3, 9},
     "Cannot reach the update server, and 3 files need it.",
     [](auto& t) { EXPECT_FALSE(fs::exists(t.mGame / "b.bin")); }},
    {"offlineWithOneFileMissing",
     [](auto& t, auto&)
     {
         t.installFirstRelease();
         // One file covers the singular wording, "1 file needs it", against the plural above.
         fs::remove(t.mGame / "b.bin");
         t.stopServer();
     },
     {0, 3, 9},
     "Cannot reach the update server, and 1 file needs it.",
     nullptr},
    {"badSignatureEvenWithLocalCopies",
     [](auto& t, auto&)
     {
         t.installFirstRelease();
         auto manifest = readFile(t.mSite / "manifest.json");
         // A trailing newline leaves the JSON valid, so only the signature check can refuse it.
         // The run must fail rather than fall back to the valid local copies as it does when the
         // server is unreachable.
         manifest.push_back('\n');
         writeFile(t.mSite / "manifest.json", manifest);
     },
     {0, 9},
     "The update server's release is not signed by the publisher.",
     nullptr},
    {"olderSequence",
     [](auto& t, auto&)
     {
         t.installFirstRelease(5);
         t.publish("v4", 4);
     },
     {0, 9},
     "The update server's release v4 is older than the installed v5.",
     nullptr},
    {"sameSequenceIsInstalled",
     [](auto& t, auto&)
     {
         t.installFirstRelease(5);
         t.addFile("new.bin", patternBytes(50, 9));
         // Only a lower sequence is refused. An equal one is installed even under another version
         // name, here v5b over v5.
         t.publish("v5b", 5);
     },
     {0, 3, 5, 6, 7},
     "",
     [](auto& t) { EXPECT_TRUE(fs::exists(t.mGame / "new.bin")); }},
    {"noServer", [](auto& t, auto&) { t.stopServer(); }, {0, 9}, "Cannot reach the update server.", nullptr},
    {"manifestWithoutSignature",
     [](auto& t, auto&)
     {
         t.addFile("a.bin", patternBytes(10, 1));
         t.publish("v1", 1);
         // A manifest without its signature is reported with the same message as a site without
         // any release.
         fs::remove(t.mSite / "manifest.sig");
     },
     {0, 9},
     "The update server has no release yet (no manifest.json).",
     nullptr},
    {"noManifest", [](auto&, auto&) {}, {0, 9}, "The update server has no release yet (no manifest.json).", nullptr},
    // A server that writes a byte past an answer's announced length and hangs up: the next request must still
    // reach it, not read that byte as its answer.
    {"aStrayByteAfterTheManifestCostsTheSignatureNothing",
     [](auto& t, auto& config)
     {
         t.addFile("a.bin", patternBytes(10, 1));
         t.publish("v1", 1);
         t.mServer->setFault("manifest.json", failWith(Fault::Overlong));
         t.settleBeforeEachRequest(config);
     },
     {0, 3, 5, 6, 7},
     "",
     [](auto& t) { EXPECT_EQ(t.requestCount("manifest.sig"), 1u); }},
    {"aStrayByteAfterAChunkCostsTheNextChunkNoAttempt",
     [](auto& t, auto& config)
     {
         t.addFile("a.bin", patternBytes(2500, 1));
         const auto& chunks = t.publish("v1", 1).files[0].chunks;
         t.mServer->setFault("chunks/" + chunks[0].sha256, failWith(Fault::Overlong));
         // With a single attempt allowed, a chunk spoilt by the stray byte would fail the run
         // instead of being fetched again. Three requests for three chunks confirm it.
         config.downloadAttempts = 1;
         t.settleBeforeEachRequest(config);
     },
     {0, 3, 5, 6, 7},
     "",
     [](auto& t) { EXPECT_EQ(t.chunkRequests().size(), 3u); }},
    {"unreadableRelease",
     [](auto& t, auto&)
     {
         t.addFile("a.bin", patternBytes(10, 1));
         t.publish("v1", 1);
         const std::string text = R"({"format": 2, "version": "x", "files": []})";
         writeText(t.mSite / "manifest.json", text);
         // Signed with the fixture's key, so the manifest passes the signature check and the
         // failure comes from reading its format.
         writeText(t.mSite / "manifest.sig", zq::signManifest(t.mSeed, bytesOf(text)));
     },
     {0, 9},
     "The release cannot be read: format 2 is not known",
     nullptr},
    {"notEnoughDiskSpace",
     [](auto& t, auto& config)
     {
         t.addFile("a.bin", patternBytes(3000, 1));
         t.publish("v1", 1);
         // One byte too few: the run wants the 3000 bytes to download plus 64 MiB to spare. The
         // next scenario offers exactly that sum and must pass, so the two together pin the limit.
         config.availableBytes = [](const fs::path&) { return std::optional<std::uint64_t>(64 * kMiB + 2999); };
     },
     {0, 3, 9},
     "Not enough disk space: 65 MB are needed.",
     [](auto& t) { EXPECT_FALSE(fs::exists(t.mGame / "a.bin")); }},
    {"justEnoughDiskSpace",
     [](auto& t, auto& config)
     {
         t.addFile("a.bin", patternBytes(3000, 1));
         t.publish("v1", 1);
         config.availableBytes = [](const fs::path&) { return std::optional<std::uint64_t>(64 * kMiB + 3000); };
     },
     {0, 3, 5, 6, 7},
     "",
     nullptr},
    {"unknownFreeSpaceDoesNotStopTheRun",
     [](auto& t, auto& config)
     {
         t.addFile("a.bin", patternBytes(3000, 1));
         t.publish("v1", 1);
         // An empty optional means the free space could not be determined; the run then goes ahead
         // instead of failing.
         config.availableBytes = [](const fs::path&) { return std::optional<std::uint64_t>(); };
     },
     {0, 3, 5, 6, 7},
     "",
     nullptr},
    {"waitsWhileTheGameRuns",
     [](auto& t, auto& config)
     {
         t.addFile("a.bin", patternBytes(3000, 1));
         t.publish("v1", 1);
         const fs::path file = t.mGame / "a.bin";
         // Watches the .part file as well, so the wait is shown to come before the download and
         // not merely before the finished file is put in place. The path is captured by value
         // because the callback outlives this lambda.
         t.watchGame(config, 3, [file] { return !fs::exists(file) && !fs::exists(file.string() + ".part"); });
     },
     {0, 3, 4, 5, 6, 7},
     "",
     [](auto& t)
     {
         t.expectWaitedForTheGame(3);
         EXPECT_EQ(readFile(t.mGame / "a.bin"), patternBytes(3000, 1));
     }},
    {"removalsAloneWaitWhileTheGameRuns",
     [](auto& t, auto& config)
     {
         t.installFirstRelease();
         fs::remove(t.mInput / "c.bin");
         t.publish("v6", 6);
         const fs::path file = t.mGame / "c.bin";
         // Nothing has to be downloaded here, but deleting c.bin is a change to the game's folder
         // too and must wait in the same way.
         t.watchGame(config, 3, [file] { return fs::exists(file); });
     },
     {0, 3, 4, 6, 7},
     "",
     [](auto& t)
     {
         t.expectWaitedForTheGame(3);
         EXPECT_FALSE(fs::exists(t.mGame / "c.bin"));
     }},
    {"noWaitWithNothingToDo",
     [](auto& t, auto& config)
     {
         t.installFirstRelease();
         // This game never ends, so a run that waited without need would never return, and the
         // test would hang.
         config.isGameRunning = [] { return true; };
     },
     {0, 3, 6, 7},
     "",
     nullptr},
    {"stateWrittenFirst",
     [](auto& t, auto&)
     {
         t.addFile("a.bin", patternBytes(30, 1));
         t.publish("v1", 1);
         // A folder with content stands where the manifest file should go, so that write fails.
         // The state is already v1 by then and the signature is missing, which shows the order:
         // state, manifest, signature, stopping at the first failure.
         fs::create_directories(t.mGame / "launcher-manifest.json" / "blocked");
     },
     {0, 3, 5, 6, 9},
     "Cannot write the launcher's state in the client's folder.",
     [](auto& t)
     {
         EXPECT_EQ(zq::parseLauncherState(t.stateText())->version, "v1");
         EXPECT_FALSE(fs::exists(t.mGame / "launcher-manifest.sig"));
         EXPECT_TRUE(fs::exists(t.mGame / "a.bin"));
     }},
    {"stateFailureStopsTheOtherWrites",
     [](auto& t, auto&)
     {
         t.addFile("a.bin", patternBytes(30, 1));
         t.publish("v1", 1);
         // The same block on the first of the three files: neither of the others may be written
         // after it.
         fs::create_directories(t.mGame / "launcher-state.json" / "blocked");
     },
     {0, 3, 5, 6, 9},
     "Cannot write the launcher's state in the client's folder.",
     [](auto& t)
     {
         EXPECT_FALSE(fs::exists(t.mGame / "launcher-manifest.json"));
         EXPECT_FALSE(fs::exists(t.mGame / "launcher-manifest.sig"));
     }},
};

// Test names and failure lines show the scenario by name.
void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

// A refused rollback leaves the installed release in place, and the status names that one, not the refused one.
TEST_F(UpdaterRunTest, aRefusedOlderReleaseShowsTheInstalledVersion)
{
    installFirstRelease(5);
    publish("v4", 4);
    const auto result = runWithStatus(config());
    EXPECT_EQ(result.status.code, UpdaterStatusCode::Failed);
    EXPECT_EQ(result.status.error, "The update server's release v4 is older than the installed v5.");
    EXPECT_EQ(result.status.releaseVersion, "v5");
}

// A class of its own keeps the plain tests above free of parameters. WithParamInterface adds only
// the parameter, since the fixture already brings the test base class.
class UpdaterScenarios : public UpdaterRunTest, public ::testing::WithParamInterface<Scenario>
{
};

TEST_P(UpdaterScenarios, endsWithTheExpectedCodesAndMessage)
{
    const Scenario& scenario = GetParam();
    // The this-> is needed: a bare config() here would name the variable being declared.
    auto config = this->config();
    scenario.prepare(*this, config);
    // Must come after prepare, which may stop the server. The config was made while the server
    // still ran, so its source has to be replaced.
    if (!mServer)
    {
        // An address nothing listens on stands for a server that cannot be reached.
        zq::HttpClientOptions options;
        options.connectTimeout = std::chrono::milliseconds(2000);
        config.source = zq::httpUpdateSource(std::make_shared<zq::HttpClient>("test", options), "http://127.0.0.1:1/");
    }
    const auto result = runWithStatus(config);
    EXPECT_EQ(result.codes, scenario.codes);
    EXPECT_EQ(result.status.error, scenario.error);
    // Calling an empty std::function would throw std::bad_function_call.
    if (scenario.check)
    {
        scenario.check(*this);
    }
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores, so a new
// scenario's name must follow that.
INSTANTIATE_TEST_SUITE_P(Runs, UpdaterScenarios, ::testing::ValuesIn(kScenarios),
                         [](const auto& param) { return param.param.name; });

TEST_F(UpdaterRunTest, cancelDuringADownloadEndsSilentlyAndWritesNoState)
{
    addFile("a.bin", patternBytes(3500, 1));
    publish("v1", 1);
    const auto& file = mManifest.files[0];
    // The third chunk stalls, so two whole chunks arrive first and the run is certain to be in the
    // middle of a download when it is cancelled.
    mServer->setFault("chunks/" + file.chunks[2].sha256, failWith(Fault::Stall));
    RunLog log;
    auto config = this->config();
    config.codeChanged = log.recorder();
    // A stall far longer than the test may take: only the cancel can end the request in time.
    zq::HttpClientOptions options;
    options.stallTimeout = std::chrono::seconds(600);
    config.source = zq::httpUpdateSource(std::make_shared<zq::HttpClient>("test", options), mServer->baseUrl());
    auto updater = std::make_unique<Updater>(config);
    updater->start();
    ASSERT_TRUE(log.waitForCode(5));
    // The stalled chunk is the fifth request: manifest, signature, then three chunks.
    ASSERT_TRUE(mServer->waitForRequests(5, std::chrono::seconds(30)));
    updater.reset(); // cancels and joins; the stalled request is broken off, not waited out
    EXPECT_EQ(log.codes(), (std::vector<int>{0, 3, 5}));
    EXPECT_FALSE(fs::exists(mGame / "launcher-state.json"));
    EXPECT_FALSE(fs::exists(mGame / "launcher-manifest.json"));
    EXPECT_FALSE(fs::exists(mGame / "a.bin"));
    // The whole chunks that arrived stay for the next run.
    EXPECT_EQ(fs::file_size(mGame / "a.bin.part"), file.chunks[0].size + file.chunks[1].size);
}

// A cancel while the run waits for the game ends it there: the release's new bytes are not installed, its dropped
// file stays, and the state files still describe the installed release. Without downloads nothing else would stop
// the run before its deletions.
TEST_F(UpdaterRunTest, cancelWhileTheGameRunsInstallsAndDeletesNothing)
{
    for (const bool download : {false, true})
    {
        SCOPED_TRACE(download ? "downloads and a removal" : "a removal alone");
        // A folder for each round, so the second starts without an installed release. In the first
        // round's folder, publishing sequence 5 again could be refused as older than what is
        // installed.
        mGame = mRoot / (download ? "game-downloads" : "game-removal");
        // Starts the input afresh, so nothing the first round added or changed carries over into
        // the second round's releases.
        fs::remove_all(mInput);
        installFirstRelease();
        fs::remove(mInput / "c.bin");
        if (download)
        {
            addFile("b.bin", patternBytes(1200, 9));
        }
        publish("v6", 6);
        const std::string stateBefore = stateText();
        const std::string manifestBefore = readText(mGame / "launcher-manifest.json");

        std::mutex mutex;
        std::condition_variable asked;
        int asks = 0;
        RunLog log;
        auto config = this->config();
        config.codeChanged = log.recorder();
        config.isGameRunning = [&]
        {
            // Runs on the updater's thread and uses the test's locals by reference. They are
            // declared before the updater, so it is joined before they go, even if an assertion
            // fails.
            std::lock_guard lock(mutex);
            ++asks;
            asked.notify_all();
            return true;
        };
        auto updater = std::make_unique<Updater>(config);
        updater->start();
        {
            std::unique_lock lock(mutex);
            // A second ask proves that the run is repeating its question and waiting, not just
            // that it asked once. The lock is released at the end of this block; holding it into
            // the reset below could block the callback, and the join would never finish.
            ASSERT_TRUE(asked.wait_for(lock, std::chrono::seconds(60), [&] { return asks >= 2; }));
        }
        updater.reset(); // cancels and joins
        // The list stops at 4: the cancel reports no final code and neither a download nor the
        // finishing phase began.
        EXPECT_EQ(log.codes(), (std::vector<int>{0, 3, 4}));
        EXPECT_TRUE(fs::exists(mGame / "c.bin"));
        EXPECT_EQ(readFile(mGame / "b.bin"), patternBytes(1200, 2));
        EXPECT_FALSE(fs::exists(mGame / "b.bin.part"));
        EXPECT_EQ(stateText(), stateBefore);
        EXPECT_EQ(readText(mGame / "launcher-manifest.json"), manifestBefore);
    }
}

TEST_F(UpdaterRunTest, destroyingAnUpdaterThatNeverStartedIsQuiet)
{
    // No thread was started, so the destructor has nothing to wait for and must still return
    // normally.
    Updater updater(config());
    EXPECT_EQ(updater.status().code, UpdaterStatusCode::Connecting);
}

} // namespace
