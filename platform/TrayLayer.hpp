// The operating system's notification-area icon with its balloon notices, behind one narrow interface.
#pragma once

#include <string_view>

namespace zq::platform
{

/// One notification-area icon of the program. On Linux no tray exists that the program can drive, so this
/// layer has no icon: `ready` is false and `addIcon` fails, which callers treat as "the window stays
/// visible" (it is never hidden without a way back). Main thread only.
class TrayLayer
{
public:
    TrayLayer() = default;
    TrayLayer(const TrayLayer&) = delete;
    TrayLayer& operator=(const TrayLayer&) = delete;
    ~TrayLayer();

    /// Whether the layer could set up what it needs to show an icon at all.
    bool ready() const { return false; }
    /// Shows the icon with its tooltip and a first balloon; false when no icon can be shown.
    bool addIcon(std::string_view tooltip, std::string_view balloonTitle, std::string_view balloonText);
    /// Removes the icon when it is shown.
    void removeIcon();
    /// Shows a balloon notice on the shown icon; false (and the notice dropped) without an icon.
    bool showBalloon(std::string_view title, std::string_view text);
    /// Whether the icon or its balloon was clicked since the last call; the request is consumed.
    bool takeRestoreRequest();
};

} // namespace zq::platform
