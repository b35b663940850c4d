// The ownership rule of the mouse buttons between the world view and the interface.
#include "scenes/world/WorldMouse.hpp"

namespace zq
{

// Splits one frame's mouse input between world and interface: stray presses are found first, then
// latched, and the updated latches block world holds.
WorldMouseResult arbitrateWorldMouse(const WorldMouseInput& input, WorldMouseLatches& latches)
{
    WorldMouseResult result;
    result.overInterface = !input.inWorld || input.overInterface;
    result.worldClick = input.inWorld && !input.overInterface && input.leftPressed && input.worldClick;
    const bool strayLeft = input.leftPressed && !result.worldClick;
    const bool strayRight = input.rightPressed && result.overInterface;
    // The latch lasts while the button is held, so dragging a stray press onto the world gives no
    // hold; release clears it.
    latches.left = (latches.left || strayLeft) && input.leftHeld;
    latches.right = (latches.right || strayRight) && input.rightHeld;
    result.worldHeld = input.inWorld && input.worldHeld && !latches.left;
    result.rightClick = input.inWorld && input.rightClick && !strayRight;
    result.rightHold = input.inWorld && input.rightHold && !latches.right;
    result.resetOrders = strayLeft;
    return result;
}

} // namespace zq
