// A release built by the release tool, served by the loopback update server, and a temporary game folder.
#pragma once

#include "launcher/updater/HttpClient.hpp"
#include "launcher/updater/Manifest.hpp"
#include "launcher/updater/Updater.hpp"
#include "tools/updateserver/UpdateServer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zq::test
{

/// Deterministic bytes of a given length, different for each seed.
std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint32_t seed);

class UpdaterFixture : public ::testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    /// Puts a file into the next release (path relative to the release, '/'-separated).
    void addFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool executable = false);
    /// Builds the release from the files added so far into the served folder and reads its manifest.
    /// The chunk size is small so that files have several chunks.
    const Manifest& publish(const std::string& version, std::uint64_t sequence = 1,
                            const std::vector<std::string>& remove = {},
                            const std::vector<std::uint8_t>* launcher = nullptr);
    /// A configuration for the game folder over the served release, with no waits between retries.
    UpdaterConfig config();
    /// Makes each request of `config` wait until the server has closed the connections of the answers before
    /// it, so that all an answer left on its connection is there before the next request goes out.
    void settleBeforeEachRequest(UpdaterConfig& config) const;
    /// Chunk requests the server saw, in order ("chunks/<sha256>").
    std::vector<std::string> chunkRequests() const;
    std::size_t requestCount(const std::string& path) const;

    std::filesystem::path mRoot;
    std::filesystem::path mSite;  ///< served folder: manifest.json, manifest.sig, chunks/
    std::filesystem::path mGame;  ///< the game folder
    std::filesystem::path mInput; ///< the release's files
    std::unique_ptr<tools::UpdateServer> mServer;
    SigningSeed mSeed{};
    PublisherKey mKey{};
    Manifest mManifest;
    std::uint64_t mChunkSize = 1000;
};

} // namespace zq::test
