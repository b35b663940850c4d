// The tray icon's object on the bus: the StatusNotifierItem that a desktop's watcher and host read and click.
#pragma once

#include <string>

struct sd_bus;
struct sd_bus_slot;

namespace zq::platform
{

/// What the item shows and where its clicks go; must outlive the exported object.
struct StatusNotifierItemState
{
    std::string title;                ///< Title and tooltip, already cut to the tooltip's length
    bool* restoreRequested = nullptr; ///< set by Activate and SecondaryActivate
};

/// The object path every item uses.
inline constexpr const char* kStatusNotifierItemPath = "/StatusNotifierItem";

/// Exports the item at /StatusNotifierItem on `bus` (properties Category, Id, Title, Status, IconName,
/// IconPixmap, ToolTip, ItemIsMenu; methods Activate, SecondaryActivate, ContextMenu, Scroll). The object lives
/// as long as `*slot`. Calls with wrong argument types get an InvalidArgs error answer and change nothing;
/// properties are read-only. Negative errno on failure.
int exportStatusNotifierItem(sd_bus* bus, sd_bus_slot** slot, StatusNotifierItemState& state);

} // namespace zq::platform
