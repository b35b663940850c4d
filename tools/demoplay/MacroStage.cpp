// The chat macros' stage of the road.
#include "tools/demoplay/MacroStage.hpp"

#include "core/Input.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneMacros.hpp"
#include "tools/demoplay/RoadKit.hpp"

namespace zq::demo
{

// Builds a stage that enters a macro command through the chat line as a player would, then checks
// the macro the world scene stores. The body owns its copy of the line but only refers to the
// road.
TourStep macroStage(Road& road, std::string line)
{
    return {
        "macro",
        [&road, line = std::move(line)]() -> std::string
        {
            auto* view = road.run().sceneAs<WorldScene>();
            // A line without a leading slash and a second character gives -1, which fails the
            // stage before a key is pressed.
            const int slot = line.size() >= 2 && line[0] == '/' ? macroOfDigit(line[1]) : -1;
            if (view == nullptr || slot < 0)
            {
                return view == nullptr ? "the world scene is gone" : "\"" + line + "\" sets no macro";
            }
            // Skips slash, digit and space: "/1 hello" expects "hello", while "/1" expects an
            // empty macro.
            const std::string text = line.size() > 3 ? line.substr(3) : std::string();
            road.run().press(keys::kReturn);
            road.run().type(line);
            // Read before the second Return sends the line, so a failure message can show what was
            // really typed.
            const std::string typed = view->testState().chatInput.message.text;
            road.run().press(keys::kReturn);
            if (!road.waitFor(
                    [&] { return view->testState().chatMacros->texts[static_cast<std::size_t>(slot)] == text; }, 120))
            {
                return "the chat line \"" + line + "\" did not set the macro (the line held \"" + typed +
                       "\", the macro holds \"" + view->testState().chatMacros->texts[static_cast<std::size_t>(slot)] +
                       "\")";
            }
            road.log().line("macro set: " + line);
            return std::string();
        }};
}

} // namespace zq::demo
