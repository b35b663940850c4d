// The HTTP client and the update source against the loopback update server (HTTP and HTTPS).
#include "launcher/updater/HttpClient.hpp"

#include "launcher/updater/UpdateSource.hpp"
#include "tests/launcher/updater/TestSupport.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/updateserver/UpdateServer.hpp"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <span>
#include <thread>

namespace
{

using namespace zq::test;
using zq::tools::failWith;
using zq::tools::Fault;
using zq::tools::redirectTo;
using zq::tools::UpdateServer;
namespace fs = std::filesystem;

constexpr auto kGenerous = std::chrono::seconds(10);

std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return bytes;
}

class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mRoot = scratchFolder();
        fs::create_directories(mRoot / "patches" / "chunks");
        writeFile(mRoot / "file.bin", pattern(1000));
        writeFile(mRoot / "empty.bin", "");
        writeFile(mRoot / "patches" / "manifest.json", "{}");
        mServer = std::make_unique<UpdateServer>(zq::tools::UpdateServerOptions{mRoot});
    }

    std::shared_ptr<zq::HttpClient> client(zq::HttpClientOptions options = {})
    {
        return std::make_shared<zq::HttpClient>(std::string(zq::kLauncherUserAgent), std::move(options));
    }

    fs::path mRoot;
    std::unique_ptr<UpdateServer> mServer;
};

TEST_F(HttpClientTest, statusBodyLimitAndAnsweredFlag)
{
    mServer->setFault("error", failWith(Fault::ServerError));
    mServer->setFault("cut.bin", failWith(Fault::Truncated));
    fs::copy_file(mRoot / "file.bin", mRoot / "cut.bin");
    const auto http = client();
    const std::string base = mServer->baseUrl();
    struct Case
    {
        std::string url;
        std::uint64_t maxBytes;
        std::optional<std::size_t> bodySize;
        bool answered;
    };
    const Case cases[] = {
        {base + "file.bin", 1000, 1000, true},
        {base + "file.bin", 5000, 1000, true},
        {base + "file.bin", 999, std::nullopt, true},
        {base + "empty.bin", 0, 0, true},
        {base + "missing.bin", 1000, std::nullopt, true},
        {base + "error", 1000, std::nullopt, true},
        {base + "cut.bin", 5000, std::nullopt, true},
        {"127.0.0.1:" + std::to_string(mServer->port()) + "/file.bin", 5000, std::nullopt, false},
        {"ftp://127.0.0.1:" + std::to_string(mServer->port()) + "/file.bin", 5000, std::nullopt, false},
        {"not a url", 5000, std::nullopt, false},
    };
    for (const Case& c : cases)
    {
        bool answered = !c.answered;
        const auto body = http->get(c.url, c.maxBytes, &answered);
        EXPECT_EQ(answered, c.answered) << c.url << " limit " << c.maxBytes;
        ASSERT_EQ(body.has_value(), c.bodySize.has_value()) << c.url << " limit " << c.maxBytes;
        if (body)
        {
            const auto whole = pattern(1000);
            EXPECT_EQ(*body, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(*c.bodySize)))
                << c.url;
        }
    }
    // A 404 answer carries a body, yet gives no result.
    EXPECT_EQ(mServer->requests().size(), 7u);
}

// The streamed form hands the 200 body over in pieces under the same limit and answered rules; a sink that
// refuses breaks the transfer off. Requests after it go over the kept connection of a keep-alive server.
TEST_F(HttpClientTest, streamedBodiesKeepTheLimitAndConnectionsAreReused)
{
    zq::tools::UpdateServerOptions options{mRoot};
    options.keepAlive = true;
    UpdateServer keeping(options);
    const auto http = client();
    const std::string url = keeping.baseUrl() + "file.bin";
    std::vector<std::uint8_t> got;
    const auto collect = [&got](std::span<const std::uint8_t> piece)
    {
        got.insert(got.end(), piece.begin(), piece.end());
        return true;
    };
    bool answered = false;
    EXPECT_TRUE(http->getInto(url, 1000, collect, &answered));
    EXPECT_TRUE(answered);
    EXPECT_EQ(got, pattern(1000));

    got.clear();
    EXPECT_FALSE(http->getInto(url, 999, collect, &answered));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(got.empty()); // the announced length is over the limit: nothing is handed over

    EXPECT_FALSE(http->getInto(
        url, 5000, [](std::span<const std::uint8_t>) { return false; }, &answered));
    EXPECT_TRUE(answered);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(http->get(url, 5000), pattern(1000)) << "request " << i;
    }
    const auto requests = keeping.requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[4].connection, requests[3].connection);
    EXPECT_EQ(requests[5].connection, requests[3].connection);
}

TEST_F(HttpClientTest, nobodyListeningIsNoAnswer)
{
    std::uint16_t port = 0;
    {
        UpdateServer gone(zq::tools::UpdateServerOptions{mRoot});
        port = gone.port();
    }
    bool answered = true;
    EXPECT_FALSE(client()->get("http://127.0.0.1:" + std::to_string(port) + "/file.bin", 5000, &answered));
    EXPECT_FALSE(answered);
}

TEST_F(HttpClientTest, sendsTheUserAgentAndKeepsQueryAndPort)
{
    const auto source = zq::httpUpdateSource(client(), mServer->baseUrl() + "patches/");
    bool answered = false;
    const auto body = source.fetch("manifest.json?x=1&y=%20", 100, &answered);
    ASSERT_TRUE(body.has_value());
    EXPECT_TRUE(answered);
    EXPECT_EQ(textOf(*body), "{}");
    const auto requests = mServer->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/patches/manifest.json?x=1&y=%20");
    EXPECT_EQ(requests[0].userAgent, "ZU-Dadedozu");
}

TEST_F(HttpClientTest, followsPlainRedirectsUpToTen)
{
    // hop0 -> hop1 -> ... -> hopN -> file.bin
    for (int i = 0; i < 11; ++i)
    {
        const std::string next = i == 10 ? "/file.bin" : "/hop" + std::to_string(i + 1);
        mServer->setFault("hop" + std::to_string(i), redirectTo(next, i % 2 == 0 ? 302 : 301));
    }
    const auto http = client();
    bool answered = false;
    // Ten redirects from hop1 reach the file; eleven from hop0 are too many.
    EXPECT_EQ(http->get(mServer->baseUrl() + "hop1", 5000, &answered), pattern(1000));
    EXPECT_TRUE(answered);
    EXPECT_FALSE(http->get(mServer->baseUrl() + "hop0", 5000, &answered).has_value());
    EXPECT_TRUE(answered);
    // A redirect to a scheme other than http or https is not followed.
    mServer->setFault("to-ftp", redirectTo("ftp://127.0.0.1/file.bin", 302));
    EXPECT_FALSE(http->get(mServer->baseUrl() + "to-ftp", 5000, &answered).has_value());
}

TEST_F(HttpClientTest, cancelEndsASlowDownloadAndRefusesLaterRequests)
{
    writeFile(mRoot / "slow.bin", pattern(100000));
    mServer->setFault("slow.bin", failWith(Fault::Slow));
    const auto http = client();
    const auto source = zq::httpUpdateSource(http, mServer->baseUrl());
    auto pending = std::async(std::launch::async,
                              [&]
                              {
                                  bool answered = false;
                                  return source.fetch("slow.bin", 1000000, &answered);
                              });
    ASSERT_TRUE(mServer->waitForRequests(1, kGenerous));
    source.cancel();
    // The slow answer would take well over an hour; a working cancel returns at once.
    ASSERT_EQ(pending.wait_for(kGenerous), std::future_status::ready);
    EXPECT_FALSE(pending.get().has_value());

    bool answered = true;
    EXPECT_FALSE(http->get(mServer->baseUrl() + "file.bin", 5000, &answered).has_value());
    EXPECT_FALSE(answered);
    EXPECT_EQ(mServer->requests().size(), 1u); // the later get sent nothing
}

TEST_F(HttpClientTest, aStalledTransferFailsAfterTheStallTime)
{
    mServer->setFault("file.bin", failWith(Fault::Stall));
    zq::HttpClientOptions options;
    options.stallTimeout = std::chrono::seconds(1);
    bool answered = false;
    EXPECT_FALSE(client(options)->get(mServer->baseUrl() + "file.bin", 5000, &answered).has_value());
    EXPECT_TRUE(answered);
}

TEST_F(HttpClientTest, concurrentGetsEachGetTheirOwnBody)
{
    for (int i = 0; i < 8; ++i)
    {
        writeFile(mRoot / ("f" + std::to_string(i)), pattern(1000 * (i + 1)));
    }
    const auto http = client();
    std::vector<std::future<bool>> results;
    for (int i = 0; i < 8; ++i)
    {
        results.push_back(std::async(std::launch::async,
                                     [&, i]
                                     {
                                         bool ok = true;
                                         for (int round = 0; round < 5; ++round)
                                         {
                                             const auto body = http->get(mServer->baseUrl() + "f" + std::to_string(i),
                                                                         1 << 20, nullptr);
                                             ok = ok && body == pattern(1000 * (i + 1));
                                         }
                                         return ok;
                                     }));
    }
    for (auto& result : results)
    {
        EXPECT_TRUE(result.get());
    }
    EXPECT_EQ(mServer->requests().size(), 40u);
}

// A certificate authority and a server certificate for 127.0.0.1, made by openssl for this run.
class HttpsTest : public HttpClientTest
{
protected:
    void SetUp() override
    {
        HttpClientTest::SetUp();
        const std::optional<zq::test::LoopbackPki> pki = zq::test::makeLoopbackPki(mRoot / "pki", "zq test authority");
        ASSERT_TRUE(pki.has_value());
        mPki = *pki;
        mSecure = std::make_unique<UpdateServer>(secureOptions());
        mAuthorities = pki->authorities;
    }

    zq::tools::UpdateServerOptions secureOptions() const
    {
        zq::tools::UpdateServerOptions options{mRoot};
        options.certificateFile = mPki.certificate;
        options.keyFile = mPki.key;
        return options;
    }

    zq::test::LoopbackPki mPki;
    std::unique_ptr<UpdateServer> mSecure;
    std::string mAuthorities;
};

TEST_F(HttpsTest, verifiesTheServerAndNeverRedirectsFromHttpsToHttp)
{
    const auto trusting = client({.certificateAuthorities = mAuthorities});
    bool answered = false;
    EXPECT_EQ(trusting->get(mSecure->baseUrl() + "file.bin", 5000, &answered), pattern(1000));
    EXPECT_TRUE(answered);

    // Without the test authority the certificate cannot be verified: no answer.
    EXPECT_FALSE(client()->get(mSecure->baseUrl() + "file.bin", 5000, &answered).has_value());
    EXPECT_FALSE(answered);

    // https -> http is refused before anything is sent over http.
    mSecure->setFault("down", redirectTo(mServer->baseUrl() + "file.bin", 302));
    EXPECT_FALSE(trusting->get(mSecure->baseUrl() + "down", 5000, &answered).has_value());
    EXPECT_TRUE(answered);
    // Nor through an https hop that came from http.
    mServer->setFault("up", redirectTo(mSecure->baseUrl() + "down", 301));
    EXPECT_FALSE(trusting->get(mServer->baseUrl() + "up", 5000, &answered).has_value());
    EXPECT_EQ(mServer->requests().size(), 1u); // only "up" itself
    // http -> https is followed.
    mServer->setFault("secure", redirectTo(mSecure->baseUrl() + "file.bin", 302));
    EXPECT_EQ(trusting->get(mServer->baseUrl() + "secure", 5000, &answered), pattern(1000));
}

// A server that writes past the length it announced, on a connection it kept open, and then hangs up leaves a stray
// byte there: the next request must not go out on that connection, where it would fail without reaching the server.
// A healthy kept connection is still used again.
TEST_F(HttpsTest, aConnectionWithAStrayByteOnItIsNotUsedAgain)
{
    writeFile(mRoot / "over.bin", pattern(700));
    zq::tools::UpdateServerOptions plain{mRoot};
    zq::tools::UpdateServerOptions secure = secureOptions();
    for (zq::tools::UpdateServerOptions* options : {&plain, &secure})
    {
        options->keepAlive = true;
        UpdateServer keeping(*options);
        keeping.setFault("over.bin", failWith(Fault::Overlong));
        const auto http = client({.certificateAuthorities = mAuthorities});
        const std::string base = keeping.baseUrl();
        EXPECT_EQ(http->get(base + "file.bin", 5000), pattern(1000)) << base;
        EXPECT_EQ(http->get(base + "file.bin", 5000), pattern(1000)) << base;
        // The answer as announced; then the stray byte and the hang-up are on their way.
        EXPECT_EQ(http->get(base + "over.bin", 5000), pattern(700)) << base;
        ASSERT_TRUE(keeping.waitForClosedConnections(kGenerous));
        bool answered = false;
        EXPECT_EQ(http->get(base + "file.bin", 5000, &answered), pattern(1000)) << base;
        EXPECT_TRUE(answered);
        const auto requests = keeping.requests();
        ASSERT_EQ(requests.size(), 4u) << base;
        EXPECT_EQ(requests[1].connection, requests[0].connection) << base;
        EXPECT_EQ(requests[2].connection, requests[0].connection) << base;
        EXPECT_NE(requests[3].connection, requests[0].connection) << base;
    }
}

} // namespace
