// The updater tests' release, server and game folder.
#include "tests/launcher/updater/UpdaterFixture.hpp"

#include "launcher/updater/UpdateSource.hpp"
#include "tests/launcher/updater/TestSupport.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/release/ReleaseBuilder.hpp"

namespace zq::test
{
namespace fs = std::filesystem;

// Carries each test from raw bytes to an updater ready to run. addFile collects files in the input
// folder, publish has the release tool turn that folder into a release in the served folder, and
// config points an updater at the server and the game folder. SetUp has to run first, because it
// makes the folders, the signing seed, the public key and the server that the others use. Input
// files stay between calls, so a second publish contains the earlier files again. The request
// helpers read the server's log, which lets a test prove what was or was not downloaded.
std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return bytes;
}

void UpdaterFixture::SetUp()
{
    mRoot = scratchFolder();
    mSite = mRoot / "site";
    mGame = mRoot / "game";
    mInput = mRoot / "input";
    fs::create_directories(mSite);
    fs::create_directories(mGame);
    fs::create_directories(mInput);
    const auto seed = generateSigningSeed();
    // A fatal failure here leaves SetUp before the server exists; the test body is then not run,
    // but TearDown is, and resetting the null pointer there does nothing.
    ASSERT_TRUE(seed);
    mSeed = *seed;
    mKey = publicKeyOf(mSeed);
    tools::UpdateServerOptions options(mSite);
    mServer = std::make_unique<tools::UpdateServer>(options);
}

void UpdaterFixture::TearDown()
{
    mServer.reset();
}

void UpdaterFixture::addFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool executable)
{
    const fs::path file = mInput / path;
    fs::create_directories(file.parent_path());
    writeFile(file, bytes);
    // The bit is set or cleared explicitly, so adding the same path again with another flag
    // changes the mode.
    fs::permissions(file, fs::perms::owner_exec, executable ? fs::perm_options::add : fs::perm_options::remove);
}

const Manifest& UpdaterFixture::publish(const std::string& version, std::uint64_t sequence,
                                        const std::vector<std::string>& remove,
                                        const std::vector<std::uint8_t>* launcher)
{
    tools::ReleaseInput input;
    input.version = version;
    input.sequence = sequence;
    input.commonFolder = mInput;
    input.remove = remove;
    input.chunkSize = mChunkSize;
    input.level = 3;
    if (launcher)
    {
        // Written beside the input folder, not in it, so the launcher does not also become a game
        // file of the release.
        const fs::path file = mRoot / "new-launcher" / "launcher";
        fs::create_directories(file.parent_path());
        writeFile(file, *launcher);
        input.launchers.emplace_back("linux", file);
        input.launcherVersion = version;
    }
    // With the old pair gone, the parse below cannot pick up the manifest of an earlier release.
    fs::remove(mSite / "manifest.json");
    fs::remove(mSite / "manifest.sig");
    tools::buildRelease(input, mSeed, mSite);
    std::string error;
    auto manifest = parseManifest(readFile(mSite / "manifest.json"), &error);
    EXPECT_TRUE(manifest) << error;
    // Replacing the manifest invalidates references to entries of the earlier one. After a failed
    // parse the test goes on with an empty manifest.
    mManifest = manifest ? std::move(*manifest) : Manifest{};
    return mManifest;
}

UpdaterConfig UpdaterFixture::config()
{
    UpdaterConfig config;
    config.gameFolder = mGame;
    config.platform = "linux-x64";
    config.publisherKey = mKey;
    HttpClientOptions options;
    options.connectTimeout = std::chrono::milliseconds(2000);
    options.stallTimeout = std::chrono::seconds(10);
    config.source =
        httpUpdateSource(std::make_shared<HttpClient>(std::string(kLauncherUserAgent), options), mServer->baseUrl());
    config.retryDelaySeconds = 0.0f;
    config.gameRunningPollSeconds = 0.0f;
    config.launcherSystem = "linux";
    return config;
}

void UpdaterFixture::settleBeforeEachRequest(UpdaterConfig& config) const
{
    const auto* streaming = config.source.fetch.target<StreamingFetch>();
    ASSERT_NE(streaming, nullptr);
    const tools::UpdateServer* server = mServer.get();
    const auto settle = [server] { EXPECT_TRUE(server->waitForClosedConnections(std::chrono::seconds(10))); };
    StreamingFetch settled;
    // The wrapper is a StreamingFetch again, so target() still finds it. Both calls are captured
    // by copy, because the assignment at the end destroys the object `streaming` points to.
    settled.whole = [settle, whole = streaming->whole](const std::string& path, std::uint64_t maxBytes, bool* answered)
    {
        settle();
        return whole(path, maxBytes, answered);
    };
    settled.into = [settle, into = streaming->into](const std::string& path, std::uint64_t maxBytes,
                                                    const std::function<bool(std::span<const std::uint8_t>)>& sink)
    {
        settle();
        return into(path, maxBytes, sink);
    };
    config.source.fetch = std::move(settled);
}

std::vector<std::string> UpdaterFixture::chunkRequests() const
{
    std::vector<std::string> chunks;
    for (const auto& request : mServer->requests())
    {
        if (request.target.rfind("/chunks/", 0) == 0)
        {
            // "/chunks/ab" becomes "chunks/ab", the form that requestCount and the server's faults
            // take.
            chunks.push_back(request.target.substr(1));
        }
    }
    return chunks;
}

std::size_t UpdaterFixture::requestCount(const std::string& path) const
{
    std::size_t count = 0;
    for (const auto& request : mServer->requests())
    {
        count += request.target == "/" + path ? 1 : 0;
    }
    return count;
}

} // namespace zq::test
