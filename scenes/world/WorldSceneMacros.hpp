// The world scene's chat macros: the texts, whether they were read and written, and the cooldown between two. Only
// the macros' files, the construction and the tests that reach them include this header, so a change here rebuilds
// those alone.
#pragma once

#include "scenes/world/MacroFile.hpp"
#include "scenes/world/WorldSceneState.hpp"

#include <cstdint>

namespace zq
{

struct WorldSceneState::MacroState
{
    std::int32_t cooldown = 0;
    MacroTexts texts;
    bool loaded = false;
    bool written = false; ///< the file was written with the macros as they stand
};

} // namespace zq
