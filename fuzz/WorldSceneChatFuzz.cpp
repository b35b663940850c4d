// Random Windows-1252 bytes as typed chat lines (public and whispered, through every local command) and as the
// session's chat events (public chat, whispers, whisper failures, notices of any type), fed into one world scene
// over the demo Data folder: nothing crashes, throws or reads out of bounds.
#include "core/Audio.hpp"
#include "core/DataFolder.hpp"
#include "core/SceneServices.hpp"
#include "core/Settings.hpp"
#include "core/Text.hpp"
#include "core/Window.hpp"
#include "core/WorkerPool.hpp"
#include "data/GameData.hpp"
#include "fuzz/WorldSceneFuzzKit.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/FontFiles.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/ModelLibrary.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/SpriteBatch.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "platform/SdlShim.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneChat.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace
{

using Kind = zq::SessionEventKind;

// The kit's services with the local commands and texts the lines reach, a forbidden word, and one scene.
struct Environment : zq::fuzzkit::WorldSceneEnvironment
{
    Environment() : WorldSceneEnvironment("zq-world-chat-fuzz", zq::fuzzkit::DemoWorld::None)
    {
        gameData.texts[260] = "/dead";
        gameData.texts[264] = "/refuse on";
        gameData.texts[265] = "/refuse off";
        gameData.texts[483] = "Guild: %s";
        gameData.texts[486] = "Number %d";
        gameData.filterWords.push_back("bad");
        zq::CharacterListEntry hero;
        hero.name = "Tester";
        hero.level = 3;
        zq::WorldSceneSeams seams;
        seams.seed = 1;
        scene = std::make_unique<zq::WorldScene>(services, hero, std::move(seams));
    }

    std::unique_ptr<zq::WorldScene> scene;
};

Environment& environment()
{
    static Environment* env = new Environment();
    return *env;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    Environment& env = environment();
    zq::WorldScene& scene = *env.scene;
    FuzzedDataProvider in(bytes, size);
    for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step)
    {
        scene.testState().chatLine->floodGuard = in.ConsumeIntegralInRange<std::int32_t>(0, 80);
        scene.testState().heroDeathState = in.ConsumeIntegralInRange<std::int32_t>(0, 1);
        if (in.ConsumeBool())
        {
            // What the chat entry hands over is UTF-8: the random code-page bytes converted.
            zq::OutgoingChat line;
            line.text = zq::codePageToUtf8(in.ConsumeRandomLengthString(80));
            if (in.ConsumeBool())
            {
                line.whisperTarget = zq::codePageToUtf8(in.ConsumeRandomLengthString(12));
            }
            scene.submitChatLine(line);
        }
        else
        {
            zq::SessionEvent event(static_cast<Kind>(in.ConsumeIntegralInRange<int>(19, 22)), 0, {});
            event.chatName = in.ConsumeRandomLengthString(12);
            event.chatText = in.ConsumeRandomLengthString(80);
            event.noticeType = in.ConsumeIntegral<std::uint8_t>() % 5;
            event.noticeText = in.ConsumeRandomLengthString(40);
            scene.handleChatEvent(event);
        }
    }
    env.endInput();
    return 0;
}
