// The operating system's notification-area icon with its balloon notices, behind one narrow interface.
#pragma once

#include <memory>
#include <string_view>

namespace zq::platform
{

/// One notification-area icon of the program, on the session D-Bus: a StatusNotifierItem taken by the
/// desktop's watcher for the icon, and desktop notifications for the balloons. Each shown icon has a
/// connection of its own, opened by `addIcon` and closed by `removeIcon`; the watcher drops the item when
/// the connection goes. Without a session bus, a watcher or a host that draws the items, `addIcon` fails,
/// which callers treat as "the window stays visible" (it is never hidden without a way back).
/// Main thread only; the bus is read without blocking in `takeRestoreRequest`.
class TrayLayer
{
public:
    TrayLayer();
    TrayLayer(const TrayLayer&) = delete;
    TrayLayer& operator=(const TrayLayer&) = delete;
    ~TrayLayer();

    /// Whether a session bus is named at all (DBUS_SESSION_BUS_ADDRESS).
    bool ready() const;
    /// Shows the icon with its tooltip and a first balloon; false when no icon can be shown. Waits for the
    /// bus's answers, at most a second each.
    bool addIcon(std::string_view tooltip, std::string_view balloonTitle, std::string_view balloonText);
    /// Removes the icon and closes its balloon when the icon is shown.
    void removeIcon();
    /// Shows a balloon notice on the shown icon; false (and the notice dropped) without an icon. A notice
    /// the desktop cannot show is dropped as well.
    bool showBalloon(std::string_view title, std::string_view text);
    /// Reads what the bus delivered without waiting, then tells whether the icon or its balloon was clicked
    /// since the last call, or the icon lost its way back (the watcher or the bus went away); the request is
    /// consumed.
    bool takeRestoreRequest();

private:
    struct Connection;

    std::unique_ptr<Connection> mConnection;
    bool mRestoreRequested = false;
};

} // namespace zq::platform
