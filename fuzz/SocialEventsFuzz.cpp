// Random social events (trade, party, guild and the money total) with random payloads, item move answers while
// moves are pending, request box answers, social chat and macro commands, the social windows' mouse and keys,
// ticks and frames, fed into a world scene on the demo map with players around the hero: nothing crashes or reads
// out of bounds, guild names stay cut, the party stays within five members and macros within 255 bytes.
#include "core/FrameInfo.hpp"
#include "core/Input.hpp"
#include "fuzz/WorldSceneFuzzKit.hpp"
#include "scenes/world/WorldScene.hpp"
#include "scenes/world/WorldSceneMacros.hpp"
#include "scenes/world/WorldScenePartyWindow.hpp"
#include "ui/UiMouse.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Kind = zq::SessionEventKind;
using Environment = zq::fuzzkit::WorldSceneEnvironment;

using zq::fuzzkit::check;

// Keeps the name in one place, so the scene builder and the run ask for the same environment.
Environment& environment()
{
    return zq::fuzzkit::environment("zq-social-events-fuzz");
}

// The range is kept small so that events often hit players who are there: playersAround gives out
// 1 to 12, and 0 is an id it never uses.
std::uint16_t someId(FuzzedDataProvider& in)
{
    return in.ConsumeIntegralInRange<std::uint16_t>(0, 12);
}

// Fills every field whatever the kind, so a handler also meets payloads that do not belong to its
// event. Several sizes go past what the scene may keep, which is what the checks in the run rely
// on.
zq::SocialEvent randomSocial(FuzzedDataProvider& in)
{
    zq::SocialEvent social;
    social.kind = static_cast<zq::SocialEventKind>(in.ConsumeIntegralInRange<int>(0, 26));
    social.value = in.ConsumeIntegral<std::uint8_t>();
    social.id = someId(in);
    // Up to 12 characters, two more than the 10 that ServerMessagesFuzz allows in a parsed event,
    // so the scene cannot lean on the parser having cut the name.
    social.name = in.ConsumeRandomLengthString(12);
    social.value16 = in.ConsumeIntegral<std::uint16_t>();
    // Once the input has run out, ConsumeIntegral gives the smallest value of its type. For these
    // amounts that is the lowest int, not zero.
    social.amount = in.ConsumeIntegral<int>();
    social.amount2 = in.ConsumeIntegral<int>();
    // Up to seven members, two more than a party holds, so the window has to cut the list.
    social.partyMembers.resize(in.ConsumeIntegralInRange<std::size_t>(0, 7));
    for (zq::PartyMemberEntry& member : social.partyMembers)
    {
        // The fixed name makes duplicates within one list likely, which random strings would
        // seldom give.
        member.name = in.ConsumeBool() ? std::string("Fuzzer") : in.ConsumeRandomLengthString(10);
        member.byte10 = in.ConsumeIntegral<std::uint8_t>();
        member.byte11 = in.ConsumeIntegral<std::uint8_t>();
        member.value1 = in.ConsumeIntegral<int>();
        member.value2 = in.ConsumeIntegral<int>();
    }
    // ConsumeBytes returns fewer bytes than asked when the input is nearly used up, so the length
    // drawn here is only an upper bound.
    social.bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 90));
    social.guildMembers.resize(in.ConsumeIntegralInRange<std::size_t>(0, 45));
    for (zq::GuildMemberEntry& member : social.guildMembers)
    {
        member.name = in.ConsumeRandomLengthString(10);
        member.byte10 = in.ConsumeIntegral<std::uint8_t>();
        member.server = in.ConsumeIntegral<std::uint8_t>();
    }
    social.guilds.resize(in.ConsumeIntegralInRange<std::size_t>(0, 4));
    for (zq::GuildEntry& guild : social.guilds)
    {
        guild.id = in.ConsumeIntegralInRange<std::uint16_t>(0, 6);
        guild.name = in.ConsumeRandomLengthString(12);
        for (std::uint8_t& byte : guild.mark)
        {
            byte = in.ConsumeIntegral<std::uint8_t>();
        }
    }
    const std::size_t pairs = in.ConsumeIntegralInRange<std::size_t>(0, 6);
    for (std::size_t i = 0; i < pairs; ++i)
    {
        // The second number runs from 0 to 8 while guild ids above stop at 6, so 7 and 8 match no
        // guild sent by these events.
        social.idPairs.emplace_back(someId(in), in.ConsumeIntegralInRange<std::uint16_t>(0, 8));
    }
    return social;
}

// Any bytes at all, with no regard to whether they describe an existing item.
zq::ItemBytes itemBytes(FuzzedDataProvider& in)
{
    zq::ItemBytes bytes{};
    for (std::uint8_t& byte : bytes)
    {
        byte = in.ConsumeIntegral<std::uint8_t>();
    }
    return bytes;
}

/// Players around the hero's cell, some facing it.
zq::SessionEvent playersAround(FuzzedDataProvider& in)
{
    zq::SessionEvent event(Kind::CharactersInView, 0, {});
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(1, 4);
    for (std::size_t i = 0; i < count; ++i)
    {
        zq::ViewportEntry entry;
        entry.kind = in.ConsumeBool() ? zq::kViewportPlayer : in.ConsumeIntegralInRange<int>(0, 3);
        // Ids are drawn one by one, so the same id can appear twice in one event.
        entry.id = in.ConsumeIntegralInRange<std::uint16_t>(1, 12);
        // Two cells either way: x falls in 123 to 127 and y in 125 to 129. The target below equals
        // the position, so nobody arrives already walking.
        entry.x = static_cast<std::uint8_t>(125 + in.ConsumeIntegralInRange<int>(-2, 2));
        entry.y = static_cast<std::uint8_t>(127 + in.ConsumeIntegralInRange<int>(-2, 2));
        entry.targetX = entry.x;
        entry.targetY = entry.y;
        entry.direction = in.ConsumeIntegral<std::uint8_t>();
        entry.name = in.ConsumeBool() ? std::string("Other") : in.ConsumeRandomLengthString(10);
        event.viewport.push_back(entry);
    }
    return event;
}

// Reaches ten units past each edge of the 640 by 480 screen, so hit tests also see points outside
// it. Held and clicked are drawn apart, so a click may come without a held button.
zq::UiMouse randomMouse(FuzzedDataProvider& in)
{
    zq::UiMouse mouse;
    mouse.x = in.ConsumeFloatingPointInRange<float>(-10.0f, 650.0f);
    mouse.y = in.ConsumeFloatingPointInRange<float>(-10.0f, 490.0f);
    mouse.held = in.ConsumeBool();
    mouse.clicked = in.ConsumeBool();
    return mouse;
}

zq::Input randomKeys(FuzzedDataProvider& in)
{
    zq::Input input;
    for (std::size_t key : {10u, 19u, 30u, 32u, 39u, 40u, 41u, 75u, 78u, 226u, 230u})
    {
        input.pressed[key] = in.ConsumeBool();
        // A pressed key also counts as held, while a held key need not be newly pressed. The other
        // mix, pressed but not held, is not produced.
        input.held[key] = input.pressed[key] || in.ConsumeBool();
    }
    input.buttonHeld[2] = in.ConsumeBool();
    input.text = in.ConsumeRandomLengthString(12);
    input.wheel = in.ConsumeFloatingPointInRange<float>(-3.0f, 3.0f);
    return input;
}

// Starts from words close to real commands, because random text would rarely begin with one.
std::string commandLine(FuzzedDataProvider& in)
{
    static const char* const kWords[] = {"/trade", "/TRADE x",  "/party",          "/pt", "/guild", "/party ",
                                         "/1 ",    "/0 /trade", "/5 /Short Sword", "/9",  "hello"};
    std::string line = kWords[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kWords) - 1)];
    if (in.ConsumeBool())
    {
        // Up to 300 more characters, enough to push a line past the 255 bytes that a macro may
        // keep.
        line += in.ConsumeRandomLengthString(300);
    }
    return line;
}

// The flag is unused because the run asks only for the scene with a map.
std::unique_ptr<zq::WorldScene> newScene(bool /*withMap*/)
{
    Environment& env = environment();
    zq::WorldSceneSeams seams;
    // A fixed seed, so a scene that has to be rebuilt starts from the same seed as the one before.
    seams.seed = 5;
    seams.settingsFolder = (env.scratch / "settings").string() + "/";
    return zq::fuzzkit::newWorldScene(env, std::move(seams), 12, true);
}

} // namespace

// Building a scene costs far more than a run, so one scene lives across runs and is set back after each to what
// it was when built. It is built again if an event took its map.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Environment& env = environment();
    // Only the kept scene with a map is used.
    static zq::fuzzkit::KeptScenes scenes(newScene, zq::fuzzkit::SetBack::AfterEachRun,
                                          [](const zq::WorldScene& kept, bool) { return !kept.mapLoaded(); });
    zq::WorldScene* scene = &scenes.get(true);
    FuzzedDataProvider in(data, size);
    // Set anew for each input, so level conditions are tried on both sides.
    scene->testState().character.level = in.ConsumeIntegralInRange<int>(0, 400);
    int steps = 0;
    // A frame's prepare lights the whole map and is the dearest step by far, so it comes least often and a run
    // draws one frame at most.
    bool framed = false;
    // Ends at 40 steps even if bytes are left, which bounds the time of a long input.
    while (in.remaining_bytes() > 0 && steps++ < 40)
    {
        // Repeated labels act as weights: social events and simulation each take three of the
        // twelve values, a frame only one.
        switch (in.ConsumeIntegralInRange<int>(0, 11))
        {
        case 0:
        case 1:
        case 2:
        {
            zq::SessionEvent event(Kind::SocialEvent, 0, {});
            event.social = randomSocial(in);
            // The event goes through the session's queue and is handled at once, so the checks
            // below run before the next step adds another.
            env.session.pushEvent(std::move(event));
            scene->handleSessionEvents();
            break;
        }
        case 3:
        {
            // A move on its way, maybe from the trade box, and its answer.
            if (in.ConsumeBool())
            {
                // When this is skipped, the answer meets whatever the hand holds from earlier
                // steps, perhaps nothing. The slot runs from -2 to 70, so it can also be negative.
                scene->testState().inventory.hand =
                    zq::HeldItem{itemBytes(in), in.ConsumeIntegralInRange<int>(-2, 70),
                                 static_cast<zq::ItemBoxKind>(in.ConsumeIntegralInRange<int>(0, 3))};
                // Drawn apart from the held item, so an answer can also come when no move is
                // waiting.
                scene->testState().inventory.waiting = in.ConsumeBool();
            }
            zq::SessionEvent event(Kind::ItemMoved, 0, {});
            event.itemMoved = {in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(), itemBytes(in)};
            env.session.pushEvent(std::move(event));
            scene->handleSessionEvents();
            break;
        }
        case 4:
        {
            env.session.pushEvent(playersAround(in));
            scene->handleSessionEvents();
            for (const auto& character : scene->testState().characters.characters)
            {
                // Visibility and heading are written straight into the characters, as a run may
                // never prepare a frame. Headings span two full turns either way, so angles
                // outside 0 to 360 are met too.
                character->visible = in.ConsumeBool();
                character->movement.heading = in.ConsumeFloatingPointInRange<float>(-720.0f, 720.0f);
            }
            break;
        }
        case 5:
        {
            zq::UiMouse mouse = randomMouse(in);
            scene->answerSocialBox(mouse, randomKeys(in));
            break;
        }
        case 6:
        {
            const std::string line = commandLine(in);
            // The macro handler sees only lines that the social commands did not take.
            if (!scene->socialCommand(line))
            {
                scene->macroCommand(zq::OutgoingChat{line, {}});
            }
            // Turned after the command, so the new heading counts for the steps that follow.
            scene->testState().heroMovement.heading = in.ConsumeFloatingPointInRange<float>(0.0f, 360.0f);
            break;
        }
        case 7:
        {
            zq::UiMouse mouse = randomMouse(in);
            const zq::Input keys = randomKeys(in);
            // The same keys go to the windows, their shortcuts and the macros in one step. The
            // toggle sits between them, so macros fire with the window already opened or closed.
            scene->socialWindowsInput(mouse, keys);
            scene->socialWindowKeys(keys);
            scene->toggleSocialWindow(in.ConsumeIntegralInRange<int>(0, 5));
            scene->fireMacro(keys);
            break;
        }
        case 8:
        case 9:
        case 10:
            // The step length may be zero, so the simulation also has to stand a step in which no
            // time passes.
            scene->simulate(in.ConsumeFloatingPointInRange<float>(0.0f, 0.1f));
            break;
        default:
        {
            // The exchange returns the old value and sets the flag: the first visit gets false and
            // draws, later ones get true and leave the switch, still reaching the checks below.
            if (std::exchange(framed, true))
            {
                break;
            }
            zq::FrameInfo frame = zq::fuzzkit::sceneFrame(in.ConsumeFloatingPointInRange<float>(0.0f, 1.0f));
            frame.mouseX = in.ConsumeFloatingPointInRange<float>(0.0f, 640.0f);
            frame.mouseY = in.ConsumeFloatingPointInRange<float>(0.0f, 480.0f);
            env.canvas.beginFrame(640, 480);
            scene->prepare(frame);
            break;
        }
        }
        // Checked after every step, so a failure points at the step that caused it and a later
        // event cannot hide it.
        check(scene->testState().partyWindow->window.memberCount <= zq::PartyWindow::kMaxMembers);
        for (const std::string& macro : scene->testState().chatMacros->texts)
        {
            check(macro.size() <= zq::kMacroBytes);
        }
    }
    // Has to come before setBack, which returns the scene to its built state and would take the
    // names to be checked with it.
    for (int slot = 0; slot < zq::GuildRegistry::kSlotCount; ++slot)
    {
        check(scene->testState().guildRegistry.slot(slot).name.size() <= zq::GuildRegistry::kNameBytes);
    }
    // Nothing above returns early, so every finished run gets here. A new early exit would have to
    // do these two calls as well, or the next input would start from a used scene.
    scenes.setBack(true);
    env.endInput();
    return 0;
}
