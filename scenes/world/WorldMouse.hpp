// Who owns the mouse buttons at the end of the world scene's input step: the 3D view or the interface.
#pragma once

namespace zq
{

/// What the routing left for the world view in one frame.
struct WorldMouseInput
{
    bool inWorld = false;       ///< the routing reached its world step: no modal box or widget ended it
    bool overInterface = false; ///< the pointer-over-interface flag as the routing set it
    bool leftPressed = false;
    bool leftHeld = false;
    bool rightPressed = false;
    bool rightHeld = false;
    bool worldClick = false; ///< a left click on the world, as the routing set it
    bool worldHeld = false;
    bool rightClick = false;
    bool rightHold = false;
};

/// Kept between frames: a press that began away from the world, until its button is released.
struct WorldMouseLatches
{
    bool left = false;
    bool right = false;
};

struct WorldMouseResult
{
    bool overInterface = false;
    bool worldClick = false;
    bool worldHeld = false;
    bool rightClick = false;
    bool rightHold = false;
    bool resetOrders = false; ///< a stray left press: the hero's order pacing starts again
};

/// A press that begins over the interface never becomes a world hold until it is released; a left press that
/// is not a world click is stray, and so is a right press over the interface.
WorldMouseResult arbitrateWorldMouse(const WorldMouseInput& input, WorldMouseLatches& latches);

} // namespace zq
