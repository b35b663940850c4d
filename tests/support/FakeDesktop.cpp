// The stand-in desktop: watcher, host flag and notification server over sd-bus, served from its own thread.
#include "tests/support/FakeDesktop.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <list>

namespace zq::test
{

// Serves a small desktop on a D-Bus connection that, once the thread runs, only run() drives,
// while test code on other threads watches and steers it. Handlers called from sd_bus_process
// record items and notifications in this shared state, and the getters copy them out under the
// mutex. Going the other way, post() queues a task and wakes the loop through an eventfd, so the
// connection is not used from two threads at once. The constructor sets up the bus before it
// starts the thread, and the destructor joins the thread before it tears the bus down.
struct FakeDesktop::State
{
    // After the thread starts this is read and changed on that thread alone, so it needs no lock.
    FakeDesktopOptions options;
    sd_bus* bus = nullptr;
    std::vector<sd_bus_slot*> slots;
    // Guards items, notifications, tasks, pendingCalls, nextId and stop. It is not recursive: code
    // that holds it must not call items(), notifications() or post().
    mutable std::mutex mutex;
    std::vector<SeenItem> items;
    std::vector<SeenNotification> notifications;
    std::deque<std::function<void(sd_bus*)>> tasks;
    // A list, because raw pointers to its promises travel through tasks and bus callbacks and must
    // stay valid while later calls are added. Entries stay until the state is destroyed.
    std::list<std::promise<std::string>> pendingCalls;
    std::uint32_t nextId = 1;
    bool stop = false;
};

namespace
{

using State = FakeDesktop::State;

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

// Reads the item's properties as a host would, and keeps what a test checks.
int itemPropertiesRead(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto& state = *static_cast<State*>(userdata);
    const char* sender = sd_bus_message_get_sender(m);
    // An error answer leaves the item listed with propertiesRead still false.
    if (sd_bus_message_is_method_error(m, nullptr) || !sender)
    {
        return 0;
    }
    SeenItem seen;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0)
    {
        return 0;
    }
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0)
    {
        const char* key = nullptr;
        sd_bus_message_read(m, "s", &key);
        const std::string name = key ? key : "";
        // Picks the target for the plain string properties; other names give null and fall through
        // to the branches below.
        std::string* text = name == "Category" ? &seen.category
                            : name == "Id"     ? &seen.id
                            : name == "Title"  ? &seen.title
                            : name == "Status" ? &seen.status
                                               : nullptr;
        if (text)
        {
            const char* value = nullptr;
            sd_bus_message_read(m, "v", "s", &value);
            *text = value ? value : "";
        }
        else if (name == "IconPixmap" && sd_bus_message_enter_container(m, 'v', "a(iiay)") > 0)
        {
            sd_bus_message_enter_container(m, 'a', "(iiay)");
            // Each pixmap overwrites the one before, so an item that offers several sizes is
            // recorded with the last. An empty array leaves width, height and byte count at zero.
            while (sd_bus_message_enter_container(m, 'r', "iiay") > 0)
            {
                const void* bytes = nullptr;
                std::size_t size = 0;
                sd_bus_message_read(m, "ii", &seen.iconWidth, &seen.iconHeight);
                sd_bus_message_read_array(m, 'y', &bytes, &size);
                seen.iconBytes = size;
                sd_bus_message_exit_container(m);
            }
            sd_bus_message_exit_container(m);
            sd_bus_message_exit_container(m);
        }
        else if (name == "ToolTip" && sd_bus_message_enter_container(m, 'v', "(sa(iiay)ss)") > 0)
        {
            const char* title = nullptr;
            const char* description = nullptr;
            sd_bus_message_enter_container(m, 'r', "sa(iiay)ss");
            // Fields of a message are read in order, so the icon name and the pixmaps have to be
            // passed over to reach the two strings.
            sd_bus_message_skip(m, "sa(iiay)");
            sd_bus_message_read(m, "ss", &title, &description);
            seen.tooltipTitle = title ? title : "";
            sd_bus_message_exit_container(m);
            sd_bus_message_exit_container(m);
        }
        else
        {
            // An unread value must still be consumed, or leaving the dictionary entry would fail
            // and the loop would lose its place.
            sd_bus_message_skip(m, "v");
        }
        sd_bus_message_exit_container(m);
    }
    // Parsing is done on a local record, so the lock is held just for the exchange. If the item
    // has left the bus meanwhile, nothing matches and the result is dropped.
    std::lock_guard lock(state.mutex);
    for (SeenItem& item : state.items)
    {
        if (item.service == sender)
        {
            // The whole entry is replaced next, so the name it was registered under is carried
            // over first.
            seen.service = item.service;
            seen.propertiesRead = true;
            item = seen;
        }
    }
    return 0;
}

// Records the item at once, then asks for its properties; itemPropertiesRead fills the entry in
// later. A test may therefore see an item with propertiesRead still false. Registering twice adds
// two entries.
int registerItem(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto& state = *static_cast<State*>(userdata);
    const char* service = nullptr;
    sd_bus_message_read(m, "s", &service);
    const std::string sender = sd_bus_message_get_sender(m);
    // The item may name itself by a bus name or by an object path on the caller's connection.
    const bool byPath = service[0] == '/';
    // For example, "/my/item" from :1.7 is recorded as ":1.7" and queried at /my/item, while
    // "org.example.Item" is recorded as given and queried at /StatusNotifierItem.
    const std::string name = byPath ? sender : service;
    {
        std::lock_guard lock(state.mutex);
        SeenItem item;
        item.service = name;
        state.items.push_back(item);
    }
    // Asynchronous, since the item may itself be blocked waiting for the reply to this
    // registration; a blocking query here would leave both sides waiting.
    sd_bus_call_method_async(state.bus, nullptr, name.c_str(), byPath ? service : "/StatusNotifierItem",
                             "org.freedesktop.DBus.Properties", "GetAll", itemPropertiesRead, &state, "s",
                             "org.kde.StatusNotifierItem");
    sd_bus_emit_signal(state.bus, "/StatusNotifierWatcher", kWatcher, "StatusNotifierItemRegistered", "s",
                       name.c_str());
    return sd_bus_reply_method_return(m, "");
}

// Answers a host's registration without recording it: whether a host is reported depends on the
// options alone.
int ignoreCall(sd_bus_message* m, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(m, "");
}

// One getter serves all three watcher properties. The item list is what remains after the two name
// tests, so a property added to the table needs its own branch before it.
int watcherProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* userdata,
                    sd_bus_error*)
{
    auto& state = *static_cast<State*>(userdata);
    const std::string name = property;
    if (name == "IsStatusNotifierHostRegistered")
    {
        return sd_bus_message_append(reply, "b", state.options.host ? 1 : 0);
    }
    if (name == "ProtocolVersion")
    {
        return sd_bus_message_append(reply, "i", 0);
    }
    std::lock_guard lock(state.mutex);
    int r = sd_bus_message_open_container(reply, 'a', "s");
    for (const SeenItem& item : state.items)
    {
        // The first error is kept in r and stops further appends.
        r = r < 0 ? r : sd_bus_message_append(reply, "s", item.service.c_str());
    }
    return r < 0 ? r : sd_bus_message_close_container(reply);
}

// The reads below must follow the order of the signature susssasa{sv}i, because each one moves the
// message on to its next argument.
int notify(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto& state = *static_cast<State*>(userdata);
    SeenNotification seen;
    const char* appName = nullptr;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    char** actions = nullptr;
    sd_bus_message_read(m, "susss", &appName, &seen.replacesId, &icon, &summary, &body);
    sd_bus_message_read_strv(m, &actions);
    // sd_bus_message_read_strv hands over both the array and its strings, so each string is freed
    // once copied, and the array after the loop. The array pointer may be null when there are no
    // actions.
    for (char** a = actions; a && *a; ++a)
    {
        seen.actions.emplace_back(*a);
        free(*a);
    }
    free(actions);
    sd_bus_message_enter_container(m, 'a', "{sv}");
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0)
    {
        const char* key = nullptr;
        sd_bus_message_read(m, "s", &key);
        if (std::string(key) == "image-data" && sd_bus_message_enter_container(m, 'v', "(iiibiiay)") > 0)
        {
            seen.hasImage = true;
            sd_bus_message_skip(m, "(iiibiiay)");
            sd_bus_message_exit_container(m);
        }
        else
        {
            sd_bus_message_skip(m, "v");
        }
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
    sd_bus_message_read(m, "i", &seen.timeoutMs);
    seen.appName = appName;
    seen.summary = summary;
    seen.body = body;
    std::lock_guard lock(state.mutex);
    // A replacement keeps its id and uses up no new one: after ids 1 and 2, replacing 1 yields 1
    // again and the next new notification gets 3. It is added as a further record, so the replaced
    // one stays in the list for the test to see.
    seen.id = seen.replacesId != 0 ? seen.replacesId : state.nextId++;
    state.notifications.push_back(seen);
    return sd_bus_reply_method_return(m, "u", seen.id);
}

int closeNotification(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto& state = *static_cast<State*>(userdata);
    std::uint32_t id = 0;
    sd_bus_message_read(m, "u", &id);
    {
        std::lock_guard lock(state.mutex);
        for (SeenNotification& n : state.notifications)
        {
            // Marks every record with this id, replaced ones included, and leaves those closed
            // earlier as they are.
            n.closed = n.closed || n.id == id;
        }
    }
    // Sent after the lock is released, and also when no record has this id.
    sd_bus_emit_signal(state.bus, kNotificationsPath, kNotifications, "NotificationClosed", "uu", id, 3u);
    return sd_bus_reply_method_return(m, "");
}

int capabilities(sd_bus_message* m, void*, sd_bus_error*)
{
    // The 2 is the number of strings that follow and must change with them.
    return sd_bus_reply_method_return(m, "as", 2, "actions", "body");
}

// An item whose connection left the bus is gone from the watcher.
int ownerChanged(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    auto& state = *static_cast<State*>(userdata);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    // A new owner that is not empty means the name is still in use. A connection that leaves shows
    // up as, say, ":1.7", ":1.7", "".
    if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0 || *newOwner != '\0')
    {
        return 0;
    }
    std::lock_guard lock(state.mutex);
    std::erase_if(state.items, [&](const SeenItem& item) { return item.service == name; });
    return 0;
}

// sd-bus refers to this table for as long as its slot lives, hence the static storage. The signal
// entries describe the signals; sending them is up to the sd_bus_emit_signal calls.
const sd_bus_vtable kWatcherVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", registerItem, 0),
    SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "", ignoreCall, 0),
    SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", watcherProperty, 0, 0),
    SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as", watcherProperty, 0, 0),
    SD_BUS_PROPERTY("ProtocolVersion", "i", watcherProperty, 0, 0),
    SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierItemUnregistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierHostUnregistered", "", 0),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kNotificationsVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", notify, 0),
    SD_BUS_METHOD("CloseNotification", "u", "", closeNotification, 0),
    SD_BUS_METHOD("GetCapabilities", "", "as", capabilities, 0),
    SD_BUS_SIGNAL("NotificationClosed", "uu", 0),
    SD_BUS_SIGNAL("ActionInvoked", "us", 0),
    SD_BUS_VTABLE_END,
};

} // namespace

// Each step runs only if those before it succeeded. The thread is started even after a failure, so
// the destructor can join it in every case, and started() tells the test the outcome.
FakeDesktop::FakeDesktop(const std::string& address, FakeDesktopOptions options) : mState(std::make_unique<State>())
{
    State& s = *mState;
    s.options = options;
    // Keeps the slot of a successful registration.
    const auto keep = [&](int r, sd_bus_slot* slot)
    {
        if (r >= 0)
        {
            s.slots.push_back(slot);
        }
        return r >= 0;
    };
    sd_bus_slot* slot = nullptr;
    // The address and the bus client flag have to be set before the start; the flag makes sd-bus
    // introduce itself to the bus daemon and get a unique name.
    bool ok = sd_bus_new(&s.bus) >= 0 && sd_bus_set_address(s.bus, address.c_str()) >= 0 &&
              sd_bus_set_bus_client(s.bus, 1) >= 0 && sd_bus_start(s.bus) >= 0;
    if (ok)
    {
        const int r = sd_bus_add_match(
            s.bus, &slot, "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged'", ownerChanged, &s);
        ok = keep(r, slot);
    }
    if (ok && options.watcher)
    {
        const int r = sd_bus_add_object_vtable(s.bus, &slot, "/StatusNotifierWatcher", kWatcher, kWatcherVtable, &s);
        // The object is in place before the name is requested, so a client that reacts to the name
        // finds something to talk to.
        ok = keep(r, slot) && sd_bus_request_name(s.bus, kWatcher, 0) >= 0;
    }
    if (ok && options.notifications)
    {
        const int r =
            sd_bus_add_object_vtable(s.bus, &slot, kNotificationsPath, kNotifications, kNotificationsVtable, &s);
        ok = keep(r, slot) && sd_bus_request_name(s.bus, kNotifications, 0) >= 0;
    }
    // Non-blocking, because run() reads it after every poll, including those ended by bus traffic
    // or a timeout.
    mWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    mStarted = ok && mWake >= 0;
    // Started last, since run() uses mState and mWake without waiting for them to be set.
    mThread = std::thread([this] { run(); });
}

FakeDesktop::~FakeDesktop()
{
    {
        std::lock_guard lock(mState->mutex);
        mState->stop = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(mWake, &one, sizeof one);
    // From here on no handler or task can run, so slots and bus are released without the lock.
    // Tasks still queued are dropped, and a future still unanswered when the state goes reports a
    // broken promise.
    mThread.join();
    for (sd_bus_slot* slot : mState->slots)
    {
        sd_bus_slot_unref(slot);
    }
    sd_bus_flush_close_unref(mState->bus);
    ::close(mWake);
}

void FakeDesktop::run()
{
    State& s = *mState;
    while (true)
    {
        std::deque<std::function<void(sd_bus*)>> tasks;
        {
            std::lock_guard lock(s.mutex);
            if (s.stop)
            {
                return;
            }
            // Taken out in one swap so that tasks run without the lock: the task made by call()
            // uses items(), which would deadlock otherwise.
            tasks.swap(s.tasks);
        }
        for (auto& task : tasks)
        {
            task(s.bus);
        }
        int r = 0;
        // Repeats until sd-bus has nothing left to do. Messages it has already read into memory
        // would not make the socket readable, so polling earlier could leave them lying.
        while ((r = sd_bus_process(s.bus, nullptr)) > 0)
        {
        }
        if (r < 0)
        {
            // The bus is gone: wait for the end.
            pollfd wake{mWake, POLLIN, 0};
            ::poll(&wake, 1, -1);
            // Goes round again instead of ending the thread, so stop is noticed and tasks posted
            // later still run.
            continue;
        }
        std::uint64_t deadline = 0;
        int timeoutMs = -1;
        // sd-bus gives an absolute CLOCK_MONOTONIC time in microseconds, with UINT64_MAX for none;
        // -1 then lets poll wait without limit. Without this the time limit of call() would not
        // fire on a quiet bus.
        if (sd_bus_get_timeout(s.bus, &deadline) > 0 && deadline != UINT64_MAX)
        {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
            // Rounds up, as poll counts in milliseconds: 1500 µs left gives 2 ms, where 1 ms would
            // wake too early. A deadline already past gives 0.
            timeoutMs = deadline > nowUs ? static_cast<int>((deadline - nowUs + 999) / 1000) : 0;
        }
        pollfd fds[2] = {{sd_bus_get_fd(s.bus), static_cast<short>(sd_bus_get_events(s.bus)), 0}, {mWake, POLLIN, 0}};
        ::poll(fds, 2, timeoutMs);
        std::uint64_t value = 0;
        // Resets the counter before the queue is looked at again. A task posted after this read
        // makes the eventfd readable once more, so its wake-up is not lost.
        [[maybe_unused]] const ssize_t read = ::read(mWake, &value, sizeof value);
    }
}

void FakeDesktop::post(std::function<void(sd_bus*)> task)
{
    {
        std::lock_guard lock(mState->mutex);
        // Queued before the wake-up is written, so the loop finds the task when it wakes.
        mState->tasks.push_back(std::move(task));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(mWake, &one, sizeof one);
}

std::vector<SeenItem> FakeDesktop::items() const
{
    std::lock_guard lock(mState->mutex);
    return mState->items;
}

std::vector<SeenNotification> FakeDesktop::notifications() const
{
    std::lock_guard lock(mState->mutex);
    return mState->notifications;
}

// The future ends in one of four ways: "no item", "not sent", the error name of the answer, or an
// empty string for a plain return. Each path sets the promise once, as setting it twice would
// throw.
std::future<std::string> FakeDesktop::call(const std::string& path, const std::string& interface,
                                           const std::string& member, std::function<int(sd_bus_message*)> append)
{
    std::promise<std::string>* promise = nullptr;
    std::future<std::string> result;
    {
        std::lock_guard lock(mState->mutex);
        promise = &mState->pendingCalls.emplace_back();
        result = promise->get_future();
    }
    post(
        [this, promise, path, interface, member, append = std::move(append)](sd_bus* bus)
        {
            // The target is chosen when the task runs, so an item that registered or left after
            // call() was made counts.
            const std::vector<SeenItem> seen = items();
            if (seen.empty())
            {
                promise->set_value("no item");
                return;
            }
            sd_bus_message* m = nullptr;
            int r = sd_bus_message_new_method_call(bus, &m, seen.front().service.c_str(), path.c_str(),
                                                   interface.c_str(), member.c_str());
            r = r < 0 ? r : append(m);
            // Captures nothing, so that it converts to the plain function pointer sd-bus takes;
            // the promise comes in as userdata.
            const auto answered = [](sd_bus_message* reply, void* userdata, sd_bus_error*)
            {
                const sd_bus_error* error = sd_bus_message_get_error(reply);
                static_cast<std::promise<std::string>*>(userdata)->set_value(error ? error->name : "");
                return 0;
            };
            // The limit is in microseconds, so five seconds; when it passes, sd-bus calls the
            // handler with an error answer.
            r = r < 0 ? r : sd_bus_call_async(bus, nullptr, m, answered, promise, 5'000'000);
            // Drops this task's own reference; a queued message is kept alive by the bus. It
            // accepts null, which m is if creation failed.
            sd_bus_message_unref(m);
            if (r < 0)
            {
                promise->set_value("not sent");
            }
        });
    return result;
}

std::future<std::string> FakeDesktop::activateItem(const std::string& member)
{
    return call("/StatusNotifierItem", "org.kde.StatusNotifierItem", member,
                [](sd_bus_message* m) { return sd_bus_message_append(m, "ii", 0, 0); });
}

void FakeDesktop::invokeAction(std::uint32_t id, const std::string& key)
{
    // Captures copies, since the task runs after this method may have returned. The id is not
    // checked against the recorded notifications.
    post([id, key](sd_bus* bus)
         { sd_bus_emit_signal(bus, kNotificationsPath, kNotifications, "ActionInvoked", "us", id, key.c_str()); });
}

void FakeDesktop::dropWatcher()
{
    // Gives up the name alone: the connection, the recorded items and the notification server
    // carry on.
    post([](sd_bus* bus) { sd_bus_release_name(bus, kWatcher); });
}

void FakeDesktop::dropHost(bool lastHost)
{
    post(
        [this, lastHost](sd_bus* bus)
        {
            // Changed before the signal goes out, so a client that reads the property in response
            // gets the new value. With lastHost false the flag stays as it was and the signal is
            // still sent.
            mState->options.host = mState->options.host && !lastHost;
            sd_bus_emit_signal(bus, "/StatusNotifierWatcher", kWatcher, "StatusNotifierHostUnregistered", "");
        });
}

// Pump and condition run on the calling thread, at least once each if a pump is given. The
// condition is tested before the deadline, so a result that arrives during the last sleep still
// counts.
bool FakeDesktop::waitFor(const std::function<bool()>& condition, const std::function<void()>& pump)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true)
    {
        if (pump)
        {
            pump();
        }
        if (condition())
        {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace zq::test
