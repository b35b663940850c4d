// zq-update-soak: runs the updater in a child process, kills it (SIGKILL) at a seeded random point of an
// install, finishes the install with a fresh run, and checks that every file verifies, the settings files
// are untouched and no temporary file is left. Repeats with alternating releases and damaged game folders.
// Each release carries its own launcher build, so every round also replaces the launcher, and kills land in
// its download and swap as well: the launcher path must always hold a whole launcher.
#include "core/Text.hpp"
#include "launcher/updater/DigestHex.hpp"
#include "launcher/updater/HttpClient.hpp"
#include "launcher/updater/InstallPlan.hpp"
#include "launcher/updater/LauncherState.hpp"
#include "launcher/updater/Updater.hpp"
#include "tools/release/ReleaseBuilder.hpp"
#include "tools/updateserver/UpdateServer.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

namespace fs = std::filesystem;

constexpr std::string_view kSettingsText = "[Game]\nLanguage=Eng\n";
constexpr std::string_view kMacroText = "/party hello\n";

int usage()
{
    std::cerr << "usage: zq-update-soak [--runs N] [--seed S] --folder FOLDER\n"
                 "  builds two releases in FOLDER, serves them on 127.0.0.1 and, N times (default 200), kills an\n"
                 "  updater at a random point of an install and finishes it with a fresh run; exit code 0 when\n"
                 "  every round ended verified and clean\n";
    return 2;
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Release content: `files` files of varied sizes; the seed changes the bytes of some of them.
void makeReleaseInput(const fs::path& folder, std::uint32_t variant)
{
    std::mt19937 random(1000 + variant);
    for (int i = 0; i < 24; ++i)
    {
        // Half the files are shared by both releases, half differ; a few exist in one release only.
        if ((i % 7 == 3 && variant == 1) || (i % 7 == 5 && variant == 0))
        {
            continue;
        }
        std::mt19937 content(static_cast<std::uint32_t>(i) * 31 + (i % 2 == 0 ? variant : 0));
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(random() % 200000));
        for (auto& b : bytes)
        {
            b = static_cast<std::uint8_t>(content() % 64); // compressible, like game data
        }
        writeBytes(folder / (i % 3 == 0 ? "Data/Sub" + std::to_string(i % 4) : "Data") /
                       ("f" + std::to_string(i) + ".bin"),
                   bytes);
    }
}

// One updater run in this process, as the child: exit code 0 when the folder is up to date.
int runOnce(const fs::path& game, const std::string& url, const std::string& keyHex)
{
    zq::UpdaterConfig config;
    config.gameFolder = game;
    config.platform = "linux-x64";
    if (!zq::decodeHex(keyHex, config.publisherKey))
    {
        return 3;
    }
    config.retryDelaySeconds = 0.05f;
    config.launcherPath = game / "launcher";
    config.launcherSystem = "linux";
    // A replaced launcher ends the run; the launcher it starts runs again with "--self-updated".
    for (const bool relaunched : {false, true})
    {
        config.selfUpdated = relaunched;
        // A client of its own per run: an updater cancels its client when it ends.
        config.source =
            zq::httpUpdateSource(std::make_shared<zq::HttpClient>(std::string(zq::kLauncherUserAgent)), url);
        zq::Updater updater(config);
        updater.run();
        const auto status = updater.status();
        if (status.code == zq::UpdaterStatusCode::UpToDate)
        {
            return 0;
        }
        if (status.code != zq::UpdaterStatusCode::RestartingLauncher || relaunched)
        {
            std::cerr << "updater ended with code " << static_cast<int>(status.code) << ": " << status.error << "\n";
            return 1;
        }
    }
    return 1;
}

std::string asText(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The launcher build of a release: a script that names the release, long enough for several chunks.
std::vector<std::uint8_t> launcherBuild(std::uint32_t variant)
{
    const std::string text = "#!/bin/sh\necho launcher of release " + std::to_string(variant) + "\n#" +
                             std::string(40000 + variant * 1000, 'x') + "\n";
    return {text.begin(), text.end()};
}

pid_t spawnSelf(const std::string& self, const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{self};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    {
        throw std::runtime_error("cannot start " + self);
    }
    return pid;
}

// Everything a finished install must show; empty when all is well.
std::vector<std::string> verify(const fs::path& game, const fs::path& site)
{
    std::vector<std::string> problems;
    std::ifstream in(site / "manifest.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto manifest = zq::parseManifest(std::string_view(text));
    if (!manifest)
    {
        return {"the served manifest does not parse"};
    }
    for (const auto& file : manifest->files)
    {
        if (zq::fileSha256(game / file.path, file.size) != file.sha256)
        {
            problems.push_back(file.path + " does not verify");
        }
    }
    for (const auto& path : manifest->remove)
    {
        if (fs::exists(fs::symlink_status(game / path)))
        {
            problems.push_back(path + " should have been removed");
        }
    }
    if (readText(game / "Config.ini") != kSettingsText || readText(game / "Macro.txt") != kMacroText)
    {
        problems.push_back("a settings file changed");
    }
    if (readText(game / "launcher-manifest.json") != text)
    {
        problems.push_back("the manifest copy is not the served manifest");
    }
    if (const auto launcher = manifest->launchers.find("linux");
        launcher != manifest->launchers.end() &&
        zq::fileSha256(game / "launcher", launcher->second.size) != launcher->second.sha256)
    {
        problems.push_back("the launcher is not the release's launcher");
    }
    for (const char* sibling : {"launcher.new", "launcher.old"})
    {
        if (fs::exists(fs::symlink_status(game / sibling)))
        {
            problems.push_back(std::string("left behind: ") + sibling);
        }
    }
    for (const auto& entry : fs::recursive_directory_iterator(game))
    {
        const std::string name = entry.path().filename().string();
        if (name.find(".part") != std::string::npos || name.find(".tmp") != std::string::npos)
        {
            problems.push_back("left behind: " + entry.path().lexically_relative(game).string());
        }
    }
    return problems;
}

std::size_t requestsToInstall(const fs::path& game, const fs::path& site)
{
    std::ifstream in(site / "manifest.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto manifest = zq::parseManifest(std::string_view(text));
    if (!manifest)
    {
        throw std::runtime_error("the served manifest does not parse");
    }
    const auto plan = zq::planInstall(
        *manifest, "linux-x64",
        [&](const zq::ManifestFile& file) { return zq::fileSha256(game / file.path, file.size); }, std::nullopt);
    std::size_t requests = 2;
    for (const std::size_t index : plan.fetch)
    {
        requests += manifest->files[index].chunks.size();
    }
    if (const auto launcher = manifest->launchers.find("linux");
        launcher != manifest->launchers.end() &&
        zq::fileSha256(game / "launcher", launcher->second.size) != launcher->second.sha256)
    {
        requests += launcher->second.chunks.size() + 2; // its chunks, then the relaunched run's manifest and signature
    }
    return requests;
}

int soak(const std::string& self, int runs, std::uint32_t seed, const fs::path& folder)
{
    fs::remove_all(folder);
    const fs::path game = folder / "game";
    fs::create_directories(game);
    writeBytes(game / "Config.ini", {kSettingsText.begin(), kSettingsText.end()});
    writeBytes(game / "Macro.txt", {kMacroText.begin(), kMacroText.end()});
    writeBytes(game / "launcher", {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});

    const auto secret = zq::generateSigningSeed();
    if (!secret)
    {
        throw std::runtime_error("no random source for a signing key");
    }
    const std::string keyHex = zq::toHex(zq::publicKeyOf(*secret));
    std::vector<fs::path> sites;
    std::vector<std::unique_ptr<zq::tools::UpdateServer>> servers;
    for (std::uint32_t variant = 0; variant < 2; ++variant)
    {
        const fs::path input = folder / ("input" + std::to_string(variant));
        makeReleaseInput(input, variant);
        zq::tools::ReleaseInput release;
        release.version = "soak-" + std::to_string(variant);
        release.sequence = 1; // both releases rank the same, so switching back and forth is allowed
        release.commonFolder = input;
        release.chunkSize = 16384;
        release.level = 3;
        release.remove = {variant == 0 ? "Data/f5.bin" : "Data/Sub3/f3.bin"};
        const fs::path launcher = folder / ("launcher" + std::to_string(variant)) / "launcher";
        writeBytes(launcher, launcherBuild(variant));
        release.launchers.emplace_back("linux", launcher);
        release.launcherVersion = release.version;
        sites.push_back(folder / ("site" + std::to_string(variant)));
        zq::tools::buildRelease(release, *secret, sites.back());
        servers.push_back(std::make_unique<zq::tools::UpdateServer>(zq::tools::UpdateServerOptions(sites.back())));
    }

    std::mt19937 random(seed);
    int failures = 0;
    for (int round = 0; round < runs; ++round)
    {
        const std::size_t which = random() % 2;
        auto& server = *servers[which];
        // Damage the folder a little so that even a repeated release has work to do.
        std::vector<fs::path> files;
        fs::create_directories(game / "Data");
        for (const auto& entry : fs::recursive_directory_iterator(game / "Data"))
        {
            if (entry.is_regular_file())
            {
                files.push_back(entry.path());
            }
        }
        for (const auto& file : files)
        {
            if (random() % 4 == 0)
            {
                fs::remove(file);
            }
        }

        // The requests this install will make (manifest, signature, one per chunk to fetch): the kill comes
        // after a random one of them and a random moment more, up to the renames and state writes at the end.
        const std::size_t before = server.requests().size();
        // Every third round waits for the last request, so that kills land among the final renames and writes.
        const std::size_t requests = requestsToInstall(game, sites[which]);
        const std::size_t killAfter = round % 3 == 2 ? requests : 1 + random() % requests;
        const auto extraDelay = std::chrono::microseconds(random() % 20000);
        const pid_t child = spawnSelf(self, {"--once", game.string(), server.baseUrl(), keyHex});
        int status = 0;
        bool ended = false;
        while (!server.waitForRequests(before + killAfter, std::chrono::milliseconds(20)))
        {
            if (::waitpid(child, &status, WNOHANG) == child)
            {
                ended = true;
                break;
            }
        }
        if (!ended)
        {
            std::this_thread::sleep_for(extraDelay);
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }

        // Wherever the kill came, the launcher path holds one whole launcher build.
        const std::string launcherNow = readText(game / "launcher");
        const bool wholeLauncher = launcherNow == "#!/bin/sh\n" || launcherNow == asText(launcherBuild(0)) ||
                                   launcherNow == asText(launcherBuild(1));

        const pid_t finisher = spawnSelf(self, {"--once", game.string(), server.baseUrl(), keyHex});
        int finished = 0;
        ::waitpid(finisher, &finished, 0);
        std::vector<std::string> problems = verify(game, sites[which]);
        if (!WIFEXITED(finished) || WEXITSTATUS(finished) != 0)
        {
            problems.insert(problems.begin(), "the finishing run did not end up to date");
        }
        if (!wholeLauncher)
        {
            problems.insert(problems.begin(), "the kill left no whole launcher");
        }
        const bool killed = WIFSIGNALED(status);
        std::cout << "round " << round + 1 << "/" << runs << ": release " << which << ", "
                  << (killed ? "killed after " + std::to_string(killAfter) + " requests" : "not killed") << ", "
                  << (problems.empty() ? "ok" : "FAILED") << "\n";
        for (const auto& problem : problems)
        {
            std::cout << "  " << problem << "\n";
        }
        failures += problems.empty() ? 0 : 1;
    }
    std::cout << (failures == 0 ? "all rounds verified\n" : std::to_string(failures) + " rounds failed\n");
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    try
    {
        std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 4 && args[0] == "--once")
        {
            return runOnce(args[1], args[2], args[3]);
        }
        int runs = 200;
        std::uint32_t seed = 1;
        fs::path folder;
        for (std::size_t i = 0; i + 1 < args.size(); i += 2)
        {
            if (args[i] == "--runs")
            {
                runs = std::stoi(args[i + 1]);
            }
            else if (args[i] == "--seed")
            {
                seed = static_cast<std::uint32_t>(std::stoul(args[i + 1]));
            }
            else if (args[i] == "--folder")
            {
                folder = args[i + 1];
            }
            else
            {
                return usage();
            }
        }
        if (folder.empty() || args.size() % 2 != 0)
        {
            return usage();
        }
        return soak(fs::canonical("/proc/self/exe").string(), runs, seed, folder);
    }
    catch (const std::exception& error)
    {
        std::cerr << "zq-update-soak: " << error.what() << "\n";
        return 1;
    }
}
