// Random session events (server lists with odd codes, loads and names, login results, failures), ticks, clicks,
// keys and typed text into the login interface: its state stays one of the four, the selected group exists,
// the fields keep their limits, group 12 stays last, and no button leaves the 640x480 screen.
#include "core/Audio.hpp"
#include "core/DataFolder.hpp"
#include "core/Input.hpp"
#include "core/Settings.hpp"
#include "data/ClientInfo.hpp"
#include "data/GameData.hpp"
#include "fuzz/FuzzInput.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/TextureCache.hpp"
#include "graphics/UiCanvas.hpp"
#include "net/ServerSession.hpp"
#include "scenes/login/LoginInterface.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "ui/UiMouse.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Holds what the login interface needs, built once and shared by all inputs. The graphics backend
// is a dummy, the data folder doesn't exist and the audio loader returns nothing for any name.
// Members are built in the order they are declared, so data must stay above textures, which is
// constructed from it.
struct Environment
{
    Environment()
    {
        // Gives the indexes 0 to 699 a text that names its own number.
        gameData.texts.resize(700);
        for (std::size_t i = 0; i < gameData.texts.size(); ++i)
        {
            gameData.texts[i] = "Text " + std::to_string(i);
        }
        // This entry carries a placeholder for one integer, unlike the plain numbered texts around
        // it.
        gameData.texts[380] = "in %d";
        gameData.texts[545] = "";
        info = zq::test::testClientInfo(zq::test::kTestClientVersion);
        info.connectPort = 1; // refused at once
        // Made here and not in a member initializer, because it takes info, which is only filled
        // in just above.
        session = std::make_unique<zq::ServerSession>(info, keys, keys, 0, "machine", zq::test::noPing);
        session->setRequestRecording(true);
        canvas.beginFrame(640, 480);
    }

    zq::GraphicsContext context{zq::gpu::Environment{}, zq::gpu::Backend::Dummy};
    zq::DataFolder data{std::filesystem::path("/nonexistent-fuzz-data")};
    zq::TextureCache textures{data};
    zq::UiCanvas canvas{{}, 12.0f};
    zq::Audio audio{[](std::string_view) { return std::optional<std::vector<std::uint8_t>>{}; }};
    zq::GameData gameData;
    zq::ClientInfo info;
    zq::SimpleModulusKeys keys = zq::test::testKeys(0);
    std::unique_ptr<zq::ServerSession> session;
    zq::Settings settings;
};

// Built on the first call and never deleted, so its destructor doesn't run at exit. Whatever one
// input changes in it is still there for the next.
Environment& environment()
{
    static Environment* env = new Environment();
    return *env;
}

using zq::fuzzkit::check;

// Runs after each step of an input, so a broken rule is caught at the step that caused it.
void checkInvariants(const zq::LoginInterface& ui)
{
    check(ui.state >= 0 && ui.state <= 3);
    // -1 stands for no selection and is the only value that passes while there are no groups. The
    // cast matters: compared with an unsigned size, -1 would turn into a huge number and fail.
    check(ui.selectedGroup >= -1 && ui.selectedGroup < static_cast<int>(ui.groups.size()));
    check(ui.accountField.length <= zq::LoginInterface::kNameChars);
    check(ui.passwordField.length <= zq::LoginInterface::kNameChars);
    check(ui.focus == 0 || ui.focus == 1);
    check(ui.exitCountdown >= 0 && ui.exitCountdown <= zq::LoginInterface::kExitTicks);
    for (std::size_t i = 0; i < ui.groups.size(); ++i)
    {
        const zq::ServerGroup& group = ui.groups[i];
        check(!group.servers.empty() && group.code >= 0 && group.code < 24);
        // Group 12 may be missing, but if present it must be last: among three groups it passes
        // only at index 2.
        check(group.code != 12 || i + 1 == ui.groups.size());
        const zq::UiRect r = ui.groupRect(i);
        check(std::isfinite(r.x) && std::isfinite(r.y));
    }
    if (ui.selectedGroup >= 0)
    {
        const auto& servers = ui.groups[static_cast<std::size_t>(ui.selectedGroup)].servers;
        for (std::size_t i = 0; i < servers.size(); ++i)
        {
            // A server button needs 20 units below its top edge, so y may be at most 460.
            check(ui.serverRect(i).y + 20.0f <= 480.0f);
        }
    }
}

// Builds a list of 0 to 40 entries, used both for session events and for direct calls. Codes may
// repeat and names may be empty.
std::vector<zq::ServerListEntry> serverList(FuzzedDataProvider& in)
{
    std::vector<zq::ServerListEntry> servers(in.ConsumeIntegralInRange<std::size_t>(0, 40));
    for (zq::ServerListEntry& server : servers)
    {
        server.code = in.ConsumeIntegral<std::uint16_t>();
        if (in.ConsumeBool())
        {
            // Folds about half of the codes below 500, for example 1234 to 234; the others keep
            // the full 16-bit range.
            server.code = static_cast<std::uint16_t>(server.code % 500);
        }
        server.load = in.ConsumeIntegral<std::uint8_t>();
        server.name = in.ConsumeRandomLengthString(40);
    }
    return servers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Environment& env = environment();
    FuzzedDataProvider in(data, size);
    // Set before the interface is built, since its constructor is given these settings; it also
    // replaces the account left by the previous input.
    env.settings.account = in.ConsumeRandomLengthString(16);
    zq::LoginInterface ui(env.textures, env.gameData, *env.session, env.audio, env.settings);
    // Only ever grows, by up to 20 in each input step, and drawing and login requests get the same
    // clock.
    double time = 1.0;
    int steps = 0;
    // Each step spends at least a byte on its choice, so the input runs down. If it ends in the
    // middle of a step, the remaining values come out as the lowest of their range or as empty
    // strings.
    while (in.remaining_bytes() > 0 && steps++ < 200 && !ui.quit())
    {
        switch (in.ConsumeIntegralInRange<int>(0, 5))
        {
        case 0:
        {
            zq::SessionEvent event(static_cast<zq::SessionEventKind>(in.ConsumeIntegralInRange<int>(0, 60)),
                                   in.ConsumeIntegral<int>(), in.ConsumeRandomLengthString(20));
            // A random int seldom lands between 0 and 255, so about half of the login results are
            // narrowed to one byte.
            if (event.kind == zq::SessionEventKind::LoginResult && in.ConsumeBool())
            {
                event.code = in.ConsumeIntegralInRange<int>(0, 255);
            }
            if (event.kind == zq::SessionEventKind::ServerList)
            {
                event.servers = serverList(in);
            }
            env.session->pushEvent(std::move(event));
            break;
        }
        case 1:
            ui.tick(in.ConsumeFloatingPointInRange<float>(0.0f, 0.5f));
            break;
        case 2:
        {
            zq::Input input;
            input.pressed[zq::keys::kReturn] = in.ConsumeBool();
            input.pressed[zq::keys::kEscape] = in.ConsumeBool();
            input.pressed[zq::keys::kTab] = in.ConsumeBool();
            input.repeated[zq::keys::kBackspace] = in.ConsumeBool();
            input.text = in.ConsumeRandomLengthString(16);
            zq::UiMouse mouse;
            // Reaches 10 units past each edge of the screen, so clicks outside it are tried as
            // well.
            mouse.x = in.ConsumeFloatingPointInRange<float>(-10.0f, 650.0f);
            mouse.y = in.ConsumeFloatingPointInRange<float>(-10.0f, 490.0f);
            mouse.clicked = in.ConsumeBool();
            time += in.ConsumeFloatingPointInRange<double>(0.0, 20.0);
            ui.handleInput(input, mouse, time);
            break;
        }
        case 3:
        {
            zq::UiMouse mouse;
            mouse.x = in.ConsumeFloatingPointInRange<float>(0.0f, 640.0f);
            mouse.y = in.ConsumeFloatingPointInRange<float>(0.0f, 480.0f);
            env.canvas.beginFrame(640, 480);
            ui.draw(env.canvas, mouse, in.ConsumeFloatingPointInRange<float>(0.0f, 1.0f), time);
            break;
        }
        case 4:
            // Hands a list straight to the interface, without going through the session's event
            // queue.
            ui.setServerList(serverList(in));
            break;
        default:
            // Submits at any moment, whatever the state and whatever the two fields hold.
            ui.submitLogin(time);
            break;
        }
        checkInvariants(ui);
    }
    // The session outlives this input, so its recorded requests and leftover events are taken out
    // and dropped. Otherwise the next input would start with them, and a failure could not be
    // repeated from its own bytes alone.
    env.session->takeRecordedRequests();
    env.session->takeEvents();
    return 0;
}
