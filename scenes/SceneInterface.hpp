// Interface values that more than one scene uses: the windows' text colour and the Escape menus' items.
#pragma once

#include "data/TextIds.hpp"
#include "windows/WindowStyle.hpp"
