// Linux tray layer over the session D-Bus (sd-bus): a StatusNotifierItem for the icon and desktop notifications
// for the balloons.
#include "platform/TrayLayer.hpp"

#include "platform/ProgramIcon.hpp"
#include "platform/ProgramNames.hpp"
#include "platform/StatusNotifierItem.hpp"
#include "platform/TrayText.hpp"

#include <systemd/sd-bus.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace zq::platform
{

namespace
{

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kNotificationsName = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
constexpr const char* kBusDriver = "org.freedesktop.DBus";

// A desktop that does not answer within this time has no tray for us; F12 then waits no longer.
constexpr std::uint64_t kCallTimeoutUs = 1'000'000;
// A notification server may be started on demand for the first notice.
constexpr std::uint64_t kNotifyTimeoutUs = 25'000'000;
// How long the balloon stays.
constexpr std::int32_t kBalloonTimeoutMs = 5000;
// Messages handled per poll at most, so that a flood cannot stall a frame.
constexpr int kMaxMessagesPerPoll = 256;

std::uint64_t now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(t.tv_nsec) / 1000;
}

} // namespace

struct TrayLayer::Connection
{
    sd_bus* bus = nullptr;
    sd_bus_slot* item = nullptr;
    sd_bus_slot* watcherMatch = nullptr;
    sd_bus_slot* actionMatch = nullptr;
    sd_bus_slot* hostMatch = nullptr;
    sd_bus_slot* hostQuery = nullptr;
    sd_bus_slot* pendingNotify = nullptr;
    bool* restoreRequested = nullptr;
    StatusNotifierItemState itemState;
    std::string uniqueName;
    // The unique name of the watcher that took the item (only it may report that its host went away).
    std::string watcherOwner;
    // The shown notice and the unique name of the server that showed it (only it may report a click on it).
    std::optional<std::uint32_t> notification;
    std::string notificationServer;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection()
    {
        sd_bus_slot_unref(pendingNotify);
        sd_bus_slot_unref(hostQuery);
        sd_bus_slot_unref(hostMatch);
        sd_bus_slot_unref(actionMatch);
        sd_bus_slot_unref(watcherMatch);
        sd_bus_slot_unref(item);
        // Sends what is still queued before the connection, and with it the item, goes.
        sd_bus_flush_close_unref(bus);
    }

    static int ownerChanged(sd_bus_message* m, void* self, sd_bus_error*);
    static int actionInvoked(sd_bus_message* m, void* self, sd_bus_error*);
    static int notifyAnswered(sd_bus_message* m, void* self, sd_bus_error*);
    static int hostUnregistered(sd_bus_message* m, void* self, sd_bus_error*);
    static int hostAnswered(sd_bus_message* m, void* self, sd_bus_error*);

    bool start(const char* address);
    bool watcherHasHost();
    bool registerItem();
    void notify(std::string_view balloonTitle, std::string_view balloonText);
    void closeNotification();
    // Waits (at most the call time-out) for the number of a notice still unanswered, so that the next notice
    // can take its place and a close can reach it.
    void awaitNotice();
};

int TrayLayer::Connection::ownerChanged(sd_bus_message* m, void* self, sd_bus_error*)
{
    const char* sender = sd_bus_message_get_sender(m);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (!sender || std::string_view(sender) != kBusDriver ||
        sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0)
    {
        return 0;
    }
    // The watcher went away with our item: show the window again rather than leave it without a way back.
    if (std::string_view(name) == kWatcherName && *newOwner == '\0')
    {
        *static_cast<Connection*>(self)->restoreRequested = true;
    }
    return 0;
}

int TrayLayer::Connection::actionInvoked(sd_bus_message* m, void* self, sd_bus_error*)
{
    auto& c = *static_cast<Connection*>(self);
    const char* sender = sd_bus_message_get_sender(m);
    std::uint32_t id = 0;
    const char* action = nullptr;
    if (!sender || !c.notification || c.notificationServer != sender || sd_bus_message_read(m, "us", &id, &action) < 0)
    {
        return 0;
    }
    if (id == *c.notification)
    {
        *c.restoreRequested = true;
    }
    return 0;
}

int TrayLayer::Connection::hostUnregistered(sd_bus_message* m, void* self, sd_bus_error*)
{
    auto& c = *static_cast<Connection*>(self);
    const char* sender = sd_bus_message_get_sender(m);
    if (!sender || c.watcherOwner != sender)
    {
        return 0;
    }
    // One host went; another may still draw the item. Ask without waiting.
    c.hostQuery = sd_bus_slot_unref(c.hostQuery);
    sd_bus_call_method_async(c.bus, &c.hostQuery, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                             hostAnswered, &c, "ss", kWatcherName, "IsStatusNotifierHostRegistered");
    return 0;
}

int TrayLayer::Connection::hostAnswered(sd_bus_message* m, void* self, sd_bus_error*)
{
    auto& c = *static_cast<Connection*>(self);
    c.hostQuery = sd_bus_slot_unref(c.hostQuery);
    int hostRegistered = 1;
    if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "v", "b", &hostRegistered) < 0)
    {
        return 0;
    }
    // Nothing draws the item any more: show the window again rather than leave it without a way back.
    if (!hostRegistered)
    {
        *c.restoreRequested = true;
    }
    return 0;
}

int TrayLayer::Connection::notifyAnswered(sd_bus_message* m, void* self, sd_bus_error*)
{
    auto& c = *static_cast<Connection*>(self);
    c.pendingNotify = sd_bus_slot_unref(c.pendingNotify);
    std::uint32_t id = 0;
    const char* sender = sd_bus_message_get_sender(m);
    // No notification server, or one that answers strangely: the notice is dropped.
    if (sd_bus_message_is_method_error(m, nullptr) || !sender || sd_bus_message_read(m, "u", &id) < 0)
    {
        return 0;
    }
    c.notification = id;
    c.notificationServer = sender;
    return 0;
}

bool TrayLayer::Connection::start(const char* address)
{
    const char* unique = nullptr;
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_set_method_call_timeout(bus, kCallTimeoutUs) < 0 || sd_bus_start(bus) < 0 ||
        sd_bus_get_unique_name(bus, &unique) < 0)
    {
        return false;
    }
    uniqueName = unique;
    return exportStatusNotifierItem(bus, &item, itemState) >= 0 &&
           sd_bus_add_match(bus, &watcherMatch,
                            "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                            "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'",
                            ownerChanged, this) >= 0 &&
           sd_bus_add_match(bus, &hostMatch,
                            "type='signal',interface='org.kde.StatusNotifierWatcher',"
                            "member='StatusNotifierHostUnregistered'",
                            hostUnregistered, this) >= 0 &&
           sd_bus_add_match(bus, &actionMatch,
                            "type='signal',interface='org.freedesktop.Notifications',member='ActionInvoked',"
                            "path='/org/freedesktop/Notifications'",
                            actionInvoked, this) >= 0;
}

bool TrayLayer::Connection::watcherHasHost()
{
    int hostRegistered = 0;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int r = sd_bus_get_property_trivial(bus, kWatcherName, kWatcherPath, kWatcherName,
                                              "IsStatusNotifierHostRegistered", &error, 'b', &hostRegistered);
    sd_bus_error_free(&error);
    return r >= 0 && hostRegistered;
}

bool TrayLayer::Connection::registerItem()
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                                     &error, &reply, "s", uniqueName.c_str());
    const char* sender = r >= 0 ? sd_bus_message_get_sender(reply) : nullptr;
    watcherOwner = sender ? sender : "";
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return r >= 0;
}

void TrayLayer::Connection::notify(std::string_view balloonTitle, std::string_view balloonText)
{
    awaitNotice();
    const IconPixels& icon = programIcon();
    const std::string summary = cutTrayText(balloonTitle, kBalloonTitleMaxCodePoints);
    const std::string body = cutTrayText(balloonText, kBalloonTextMaxCodePoints);
    sd_bus_message* m = nullptr;
    int r =
        sd_bus_message_new_method_call(bus, &m, kNotificationsName, kNotificationsPath, kNotificationsName, "Notify");
    r = r < 0 ? r
              : sd_bus_message_append(m, "susss", std::string(kProgramTitle).c_str(), notification.value_or(0), "",
                                      summary.c_str(), body.c_str());
    // A click on the notice is its "default" action.
    r = r < 0 ? r : sd_bus_message_append(m, "as", 2, "default", "");
    // The program's icon goes along as the notice's image (width, height, row stride, alpha, bits, channels).
    r = r < 0 ? r : sd_bus_message_open_container(m, 'a', "{sv}");
    r = r < 0 ? r : sd_bus_message_open_container(m, 'e', "sv");
    r = r < 0 ? r : sd_bus_message_append(m, "s", "image-data");
    r = r < 0 ? r : sd_bus_message_open_container(m, 'v', "(iiibiiay)");
    r = r < 0 ? r : sd_bus_message_open_container(m, 'r', "iiibiiay");
    r = r < 0 ? r : sd_bus_message_append(m, "iiibii", icon.width, icon.height, icon.width * 4, 1, 8, 4);
    r = r < 0 ? r : sd_bus_message_append_array(m, 'y', icon.rgba.data(), icon.rgba.size());
    for (int i = 0; i < 4 && r >= 0; ++i)
    {
        r = sd_bus_message_close_container(m);
    }
    r = r < 0 ? r : sd_bus_message_append(m, "i", kBalloonTimeoutMs);
    if (r >= 0)
    {
        // The answer is read by a later poll; a notice that never gets one is simply not shown.
        pendingNotify = sd_bus_slot_unref(pendingNotify);
        sd_bus_call_async(bus, &pendingNotify, m, notifyAnswered, this, kNotifyTimeoutUs);
    }
    sd_bus_message_unref(m);
}

void TrayLayer::Connection::awaitNotice()
{
    const std::uint64_t deadline = now() + kCallTimeoutUs;
    while (pendingNotify && now() < deadline)
    {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0 || (r == 0 && sd_bus_wait(bus, deadline - now()) < 0))
        {
            break;
        }
    }
}

void TrayLayer::Connection::closeNotification()
{
    awaitNotice();
    if (!notification)
    {
        return;
    }
    // Waits for the answer: the bus may drop a message its sender's connection closes right behind.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_call_method(bus, kNotificationsName, kNotificationsPath, kNotificationsName, "CloseNotification", &error,
                       nullptr, "u", *notification);
    sd_bus_error_free(&error);
    notification.reset();
}

TrayLayer::TrayLayer() = default;

TrayLayer::~TrayLayer()
{
    removeIcon();
}

bool TrayLayer::ready() const
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

bool TrayLayer::addIcon(std::string_view tooltip, std::string_view balloonTitle, std::string_view balloonText)
{
    removeIcon();
    if (!ready())
    {
        return false;
    }
    auto connection = std::make_unique<Connection>();
    connection->restoreRequested = &mRestoreRequested;
    connection->itemState.restoreRequested = &mRestoreRequested;
    connection->itemState.title = cutTrayText(tooltip, kTooltipMaxCodePoints);
    // The watcher takes the item only when a host draws it; the item must be on the bus before it registers.
    if (!connection->start(std::getenv("DBUS_SESSION_BUS_ADDRESS")) || !connection->watcherHasHost() ||
        !connection->registerItem())
    {
        return false;
    }
    connection->notify(balloonTitle, balloonText);
    mConnection = std::move(connection);
    return true;
}

void TrayLayer::removeIcon()
{
    if (mConnection)
    {
        mConnection->closeNotification();
        mConnection.reset();
    }
}

bool TrayLayer::showBalloon(std::string_view title, std::string_view text)
{
    if (!mConnection)
    {
        return false;
    }
    mConnection->notify(title, text);
    return true;
}

bool TrayLayer::takeRestoreRequest()
{
    if (mConnection)
    {
        int r = 1;
        for (int i = 0; i < kMaxMessagesPerPoll && r > 0; ++i)
        {
            r = sd_bus_process(mConnection->bus, nullptr);
        }
        if (r < 0 || sd_bus_is_open(mConnection->bus) <= 0)
        {
            // The bus went away, and the icon with it.
            mConnection.reset();
            mRestoreRequested = true;
        }
    }
    const bool requested = mRestoreRequested;
    mRestoreRequested = false;
    return requested;
}

} // namespace zq::platform
