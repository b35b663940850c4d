// The world scene's skill bar: whether its row of icons is open, and the option block's way through a reconnect.
// Only the skill bar's files, the construction and the tests that reach it include this header, so a change here
// rebuilds those alone.
#pragma once

#include "scenes/world/SkillList.hpp"
#include "scenes/world/WorldSceneState.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace zq
{

struct WorldSceneState::SkillBarState
{
    /// Set by a reconnect once the server's option block had come: the block the server sends on re-entry is its
    /// copy from before the loss, older than the keys the player set since, so the scene keeps its own and sends
    /// it back in its place.
    bool resendOptionBlock = false;
    /// The option block as the server holds it, as far as the scene knows: the one it sent, or the last save.
    std::optional<std::array<std::uint8_t, SkillList::kOptionBlockBytes>> serverOptionBlock;
    /// Ticks left, once the hero is back in the world after a reconnect, for the option block that entry brings;
    /// the mark above ends when they run out, so that a server that brings none on re-entry has a later block of its
    /// own taken as such.
    int reentryBlockTicks = 0;
    bool open = false; ///< the row of icons above the bar is open
};

} // namespace zq
