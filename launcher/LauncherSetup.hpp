// What the launcher scene takes from its process and build: folders, key, site, flags and the system calls
// it makes. The program uses the build's values; tests hand in their own.
#pragma once

#include "launcher/updater/HttpClient.hpp"
#include "launcher/updater/ManifestSignature.hpp"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zq
{

struct UpdaterConfig;

struct LauncherSetup
{
    /// The program folder (UTF-8, ending in '/'): the game folder the updater keeps.
    std::string basePath;
    /// The publisher's key; nothing when the build carries no usable one (then no updater is ever made).
    std::optional<PublisherKey> publisherKey;
    /// The publisher's web address, ending in "/": feeds, update site and the news-link check.
    std::string siteAddress;
    std::string platform;       ///< release platform id
    std::string launcherSystem; ///< key of this system's launcher in the manifest
    std::filesystem::path launcherPath;
    bool selfUpdated = false; ///< started with "--self-updated"
    bool play = false;        ///< started with "--play"
    std::function<bool()> isGameRunning;
    /// Starts the launcher again (with "--self-updated" when true); true when it started.
    std::function<bool(bool)> relaunch;
    /// Starts the game with a fresh ticket; true when its process was created.
    std::function<bool()> launchGame;
    /// Opens a web address in the system's browser; false when it could not, with the reason in the text.
    std::function<bool(const std::string&, std::string&)> openUrl;
    /// Shows the pointer (hand) cursor when true, the default one when false.
    std::function<void(bool)> showHandCursor;
    /// Settings of both HTTP clients; tests shorten the time-outs.
    HttpClientOptions http;
    /// Called on every updater configuration before the updater is made; tests adjust it.
    std::function<void(UpdaterConfig&)> adjustUpdater;
    /// Seeds the background world's engine and then the particles' own; empty: the system's random device.
    std::optional<std::uint32_t> seed;
    /// The local time of day the sky colour is taken at; empty: the computer's clock.
    std::function<std::tm()> localTime;
};

/// The setup of the running program: its folder, the build's key and site address, the command-line
/// flags, and the real relaunch, game start, browser and cursor.
LauncherSetup programLauncherSetup();

} // namespace zq
