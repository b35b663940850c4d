// A stand-in desktop on a test bus: a StatusNotifierWatcher with an optional host, and a notification server.
// It runs on a thread of its own, so that the code under test can wait for its answers on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sd_bus;
struct sd_bus_message;

namespace zq::test
{

struct FakeDesktopOptions
{
    bool watcher = true;       ///< owns org.kde.StatusNotifierWatcher
    bool host = true;          ///< the watcher reports a host that draws items
    bool notifications = true; ///< owns org.freedesktop.Notifications
};

/// An item the watcher took, with the properties it read back from the item.
struct SeenItem
{
    std::string service;
    bool propertiesRead = false;
    std::string category, id, title, status, tooltipTitle;
    std::int32_t iconWidth = 0, iconHeight = 0;
    std::size_t iconBytes = 0;
};

struct SeenNotification
{
    std::uint32_t id = 0;
    std::string appName;
    std::uint32_t replacesId = 0;
    std::string summary, body;
    std::vector<std::string> actions;
    std::int32_t timeoutMs = 0;
    bool hasImage = false;
    bool closed = false;
};

class FakeDesktop
{
public:
    FakeDesktop(const std::string& address, FakeDesktopOptions options = {});
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;
    ~FakeDesktop();

    /// Whether it connected and took its names.
    bool started() const { return mStarted; }

    std::vector<SeenItem> items() const;
    std::vector<SeenNotification> notifications() const;

    /// Calls a method of the item without arguments types checked: `append` adds the arguments.
    /// The future gives the error name of the answer, or an empty string for a plain return.
    std::future<std::string> call(const std::string& path, const std::string& interface, const std::string& member,
                                  std::function<int(sd_bus_message*)> append);
    /// A click on the first item: Activate (or `member`) with position 0, 0.
    std::future<std::string> activateItem(const std::string& member = "Activate");
    /// A click on a notification: its ActionInvoked signal.
    void invokeAction(std::uint32_t id, const std::string& key = "default");
    /// The watcher leaves the bus (its name is released).
    void dropWatcher();
    /// A host leaves the watcher; with `lastHost` no host is left to draw the items.
    void dropHost(bool lastHost);

    /// Calls `pump` and tests `condition` until it holds, for at most ten seconds.
    static bool waitFor(const std::function<bool()>& condition, const std::function<void()>& pump = {});

    struct State;

private:
    void run();
    void post(std::function<void(sd_bus*)> task);

    std::unique_ptr<State> mState;
    bool mStarted = false;
    int mWake = -1;
    std::thread mThread;
};

} // namespace zq::test
