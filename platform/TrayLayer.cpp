// Linux tray layer: no icon can be created, so every call takes the failure path.
#include "platform/TrayLayer.hpp"

namespace zq::platform
{

TrayLayer::~TrayLayer() = default;

bool TrayLayer::addIcon(std::string_view, std::string_view, std::string_view)
{
    return false;
}

void TrayLayer::removeIcon() {}

bool TrayLayer::showBalloon(std::string_view, std::string_view)
{
    return false;
}

bool TrayLayer::takeRestoreRequest()
{
    return false;
}

} // namespace zq::platform
