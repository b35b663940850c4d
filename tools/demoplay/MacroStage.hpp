// The road's stage of the chat macros: a macro set in the world, for the demo check to find in "Macro.txt" once the
// game has ended by its window's close or a signal.
#pragma once

#include "tools/demoplay/DemoTour.hpp"

#include <string>

namespace zq::demo
{

class Road;

/// Types `line` ("/<digit> text") into the chat line and waits until the macro holds the text.
TourStep macroStage(Road& road, std::string line);

} // namespace zq::demo
