// The tray icon on a private session bus with a stand-in desktop: hiding registers an item and shows the first
// notice, clicks restore, balloons only while hidden, texts cut by code points, every missing piece of the desktop
// leaves the window visible, and a desktop that goes away while hidden gives the window back.
#include "core/TrayIcon.hpp"

#include "tests/support/FakeDesktop.hpp"
#include "tests/support/PrivateBus.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <optional>

namespace
{

using zq::test::FakeDesktop;
using zq::test::FakeDesktopOptions;
using zq::test::PrivateBus;

// Code points of valid UTF-8; nothing when the bytes are not valid UTF-8.
std::optional<std::size_t> codePoints(const std::string& text)
{
    // Two counters move apart: i walks bytes and count walks characters. For the two bytes C3 A9
    // the lead gives length 2, A9 passes the continuation check, and i ends at 2 with count at 1.
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte in lead position, such as 0xA9, matches no row (its shifts give 5, 10
        // and 21) and falls to 0.
        const std::size_t length = lead < 0x80         ? 1
                                   : (lead >> 5) == 6  ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 0;
        // Both halves are needed before the inner loop: length 0 would never advance i, and a
        // sequence cut off at the end of the text would make the loop read past it.
        if (length == 0 || i + length > text.size())
        {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k)
        {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            {
                return std::nullopt;
            }
        }
        i += length;
        ++count;
    }
    return count;
}

// Fixture that owns SDL, one window and, when a test asks for it, a bus with a desktop on it. The
// bus is started by the test and not by SetUp, because some tests need it missing. Each test
// builds its TrayIcon as a local after that, so the tray is gone before TearDown takes the window,
// desktop and bus away.
class TrayIconTest : public ::testing::Test
{
protected:
    // The driver is set without overwriting, so a value already in the environment wins. It has to
    // be set before SDL_Init, which picks the video driver.
    void SetUp() override
    {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Created without SDL_WINDOW_HIDDEN, so every test starts from a shown window and
        // visible() is true until the tray hides it.
        window = SDL_CreateWindow("tray", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 200, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        // The desktop lives on the bus, so it goes first and the bus last. Resetting an empty
        // optional does nothing, which covers tests that never started either of them.
        desktop.reset();
        // Null when SetUp stopped early: GoogleTest runs TearDown even after a fatal failure
        // there.
        if (window)
        {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
        bus.reset();
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // Starts the private bus and the desktop on it, and names the bus as the session bus. False: skip.
    bool startDesktop(FakeDesktopOptions options = {})
    {
        bus.emplace();
        // An empty address is how a bus that did not start shows itself here. The desktop then
        // stays empty, and the skip message takes its reason from the bus.
        if (bus->address().empty())
        {
            return false;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
        // The options decide which parts of the desktop exist. The environment variable is already
        // set at this point, so a TrayIcon built after this call finds the same bus.
        desktop.emplace(bus->address(), options);
        return desktop->started();
    }

    // Asks SDL and not the tray, so that tests can check the tray's own hidden() against what
    // really happened to the window.
    bool visible() const { return (SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) == 0; }

    // Hides and waits until the watcher read the item's properties and the first notice was answered.
    void hideAndSettle(zq::TrayIcon& tray, std::string_view title)
    {
        // toggle() hides only a window that is shown; called while hidden it would restore it, and
        // the next assertion would fail. Call this helper with the window visible.
        tray.toggle(title);
        ASSERT_TRUE(tray.hidden());
        // The tray does its bus work inside poll(), so the wait has to keep polling while it
        // checks. The test for an empty list comes first because items()[0] does not exist before
        // registration.
        ASSERT_TRUE(FakeDesktop::waitFor(
            [&] { return !desktop->items().empty() && desktop->items()[0].propertiesRead; }, [&] { tray.poll(); }));
    }

    // Owned by the fixture: made in SetUp, destroyed in TearDown. A TrayIcon is handed this
    // pointer and must leave the window alive.
    SDL_Window* window = nullptr;
    std::optional<PrivateBus> bus;
    // Empty until startDesktop() and again after a test resets it to play a vanished desktop, so
    // shared checks have to test it before use.
    std::optional<FakeDesktop> desktop;
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the helper and the test would run on. The variadic form also lets a braced option list
// through, whose commas the preprocessor would otherwise take as separators between arguments.
#define START_DESKTOP(...)                                                                                             \
    if (!startDesktop(__VA_ARGS__))                                                                                    \
    {                                                                                                                  \
        GTEST_SKIP() << "no private bus: " << (bus ? bus->failure() : std::string());                                  \
    }

TEST_F(TrayIconTest, hideRegistersOneItemTitledAfterTheWindowAndShowsTheFirstNotice)
{
    START_DESKTOP();
    zq::TrayIcon tray(window);
    hideAndSettle(tray, "VO Vovivi - 60 fps");
    EXPECT_FALSE(visible());
    // One copy for all the checks below, so they look at the same moment of the desktop.
    const auto items = desktop->items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "VO Vovivi - 60 fps");
    EXPECT_EQ(items[0].tooltipTitle, "VO Vovivi - 60 fps");
    EXPECT_EQ(items[0].category, "ApplicationStatus");
    EXPECT_EQ(items[0].status, "Active");
    EXPECT_EQ(items[0].id, "VO Vovivi");
    EXPECT_EQ(items[0].iconWidth, 32);
    EXPECT_EQ(items[0].iconHeight, 32);
    // Four bytes for each pixel of the 32 by 32 icon, 4096 in all.
    EXPECT_EQ(items[0].iconBytes, 32u * 32u * 4u);

    // The notice travels apart from the item registration, so it can arrive after hideAndSettle()
    // has returned and needs its own wait.
    ASSERT_TRUE(FakeDesktop::waitFor([&] { return desktop->notifications().size() == 1; }, [&] { tray.poll(); }));
    const auto notice = desktop->notifications()[0];
    EXPECT_EQ(notice.summary, "VO Vovivi - 60 fps");
    EXPECT_EQ(notice.body, "I'm Here");
    EXPECT_EQ(notice.actions, (std::vector<std::string>{"default", ""}));
    EXPECT_EQ(notice.timeoutMs, 5000);
    EXPECT_TRUE(notice.hasImage);
    EXPECT_TRUE(tray.hidden());
}

// How the player asks for the window back: the item's two activations and a click on the notice.
class TrayIconRestoreTest : public TrayIconTest, public ::testing::WithParamInterface<const char*>
{
};

// The parameter is both the case name and, for the two item clicks, the method called on the item.
// All three ways must end alike: window shown, item gone, notice closed.
TEST_P(TrayIconRestoreTest, aClickRestoresOnTheNextPollAndDropsItemAndNotice)
{
    START_DESKTOP();
    zq::TrayIcon tray(window);
    hideAndSettle(tray, "title");
    ASSERT_TRUE(FakeDesktop::waitFor([&] { return desktop->notifications().size() == 1; }, [&] { tray.poll(); }));
    // Held as std::string so that the comparison below is of text and not of pointers.
    const std::string click = GetParam();
    // Stays without a shared state for the notice click, which is a signal and has no reply. That
    // is why valid() is asked before get().
    std::future<std::string> answer;
    if (click == "notice")
    {
        desktop->invokeAction(desktop->notifications()[0].id);
    }
    else
    {
        answer = desktop->activateItem(click);
    }
    // The click only arrives over the bus; the window comes back when a poll reads it, not at the
    // moment of the click.
    ASSERT_TRUE(FakeDesktop::waitFor([&] { return !tray.hidden(); }, [&] { tray.poll(); }));
    EXPECT_TRUE(visible());
    if (answer.valid())
    {
        EXPECT_EQ(answer.get(), "");
    }
    // These two waits pass no poll callback, so the item and the notice must go away through the
    // restore itself and not through later frames.
    EXPECT_TRUE(FakeDesktop::waitFor([&] { return desktop->items().empty(); }));
    EXPECT_TRUE(FakeDesktop::waitFor([&] { return desktop->notifications()[0].closed; }));
}

INSTANTIATE_TEST_SUITE_P(Clicks, TrayIconRestoreTest, ::testing::Values("Activate", "SecondaryActivate", "notice"));

TEST_F(TrayIconTest, f12AgainRestoresAndRemovesTheItemAndAClickBeforeHidingDoesNotCount)
{
    START_DESKTOP();
    zq::TrayIcon tray(window);
    hideAndSettle(tray, "title");
    // The title counts only when toggle() hides. Here it restores, and the text is not used.
    tray.toggle("ignored");
    EXPECT_FALSE(tray.hidden());
    EXPECT_TRUE(visible());
    EXPECT_TRUE(FakeDesktop::waitFor([&] { return desktop->items().empty(); }));
    // Hidden again: a new item, and nothing left over from the first one restores it.
    hideAndSettle(tray, "again");
    EXPECT_EQ(desktop->items()[0].title, "again");
    // A window that must stay hidden gives nothing to wait for, so a few frames are run to let a
    // leftover click show itself.
    for (int frame = 0; frame < 5; ++frame)
    {
        tray.poll();
    }
    EXPECT_TRUE(tray.hidden());
}

TEST_F(TrayIconTest, balloonsOnlyWhileHiddenOneNoticeWithTheGivenTexts)
{
    START_DESKTOP();
    zq::TrayIcon tray(window);
    // The window is shown, so this notice must be dropped and not kept for later. The poll after
    // it gives a wrongly queued one the chance to go out, where it would take the place of "title"
    // as the first notification.
    tray.balloon("shown", "nothing");
    tray.poll();
    hideAndSettle(tray, "title");
    ASSERT_TRUE(FakeDesktop::waitFor([&] { return desktop->notifications().size() == 1; }, [&] { tray.poll(); }));
    tray.balloon("Fallen", "Your character has fallen. Click here to return to the game.");
    // The first notice was waited for before the second was asked for, so the order in the list is
    // fixed: index 0 is the hide notice, index 1 the balloon.
    ASSERT_TRUE(FakeDesktop::waitFor([&] { return desktop->notifications().size() == 2; }, [&] { tray.poll(); }));
    const auto notices = desktop->notifications();
    EXPECT_EQ(notices[0].summary, "title") << "the notice asked while shown was dropped";
    EXPECT_EQ(notices[1].summary, "Fallen");
    EXPECT_EQ(notices[1].body, "Your character has fallen. Click here to return to the game.");
    // It takes the place of the first notice, as the one balloon of an icon does.
    EXPECT_EQ(notices[1].replacesId, notices[0].id);
    EXPECT_TRUE(tray.hidden());
}

TEST_F(TrayIconTest, aLongTitleIsCutByCodePointsWithoutABrokenCharacter)
{
    START_DESKTOP();
    zq::TrayIcon tray(window);
    // 200 characters, each two bytes: a byte count would cut inside one.
    std::string title;
    for (int i = 0; i < 200; ++i)
    {
        title += "\xC3\xA9";
    }
    hideAndSettle(tray, title);
    ASSERT_TRUE(FakeDesktop::waitFor([&] { return desktop->notifications().size() == 1; }, [&] { tray.poll(); }));
    // The result is an optional, and an empty one never equals a number, so a title cut inside a
    // character fails here as well as one of the wrong length.
    EXPECT_EQ(codePoints(desktop->items()[0].title), 127u);
    // substr counts bytes: 127 characters of two bytes are 254. The notice summary has its own
    // lower limit of 63 characters, so 126 bytes.
    EXPECT_EQ(desktop->items()[0].title, title.substr(0, 254));
    EXPECT_EQ(codePoints(desktop->notifications()[0].summary), 63u);
    EXPECT_EQ(desktop->notifications()[0].summary, title.substr(0, 126));
}

// Every missing piece of the desktop: hide fails, the window stays visible, F12 does nothing.
struct MissingPiece
{
    // Becomes the suffix of the test's name, so it has to be unique and made of letters and
    // digits.
    const char* name;
    FakeDesktopOptions options;
    // The bus and desktop start and are then stopped, which leaves the environment variable naming
    // an address where nobody listens.
    bool busGone;
    // No bus is started and the variable is removed, so options plays no part in this case.
    bool noBus;
};

class TrayIconWithoutTrayTest : public TrayIconTest, public ::testing::WithParamInterface<MissingPiece>
{
};

TEST_P(TrayIconWithoutTrayTest, hideFailsAndTheWindowStaysVisible)
{
    const MissingPiece& piece = GetParam();
    if (piece.noBus)
    {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    else
    {
        START_DESKTOP(piece.options);
        if (piece.busGone)
        {
            desktop.reset();
            bus->stop();
        }
    }
    zq::TrayIcon tray(window);
    // hide() is called directly first because its result reports the failure, which toggle() does
    // not show to the caller.
    EXPECT_FALSE(tray.hide("title"));
    // The second press matters: had the first left the tray half hidden, this one would act as a
    // restore and not as another failed hide.
    for (int press = 0; press < 2; ++press)
    {
        tray.toggle("title");
        EXPECT_FALSE(tray.hidden());
        EXPECT_TRUE(visible());
        tray.balloon("notice", "text");
        tray.poll();
        EXPECT_FALSE(tray.hidden());
        EXPECT_TRUE(visible());
    }
    // Set only in the two watcher cases. There the notification server does run, so an empty list
    // shows that the balloon was dropped because the window is visible, and not for want of a
    // server.
    if (desktop)
    {
        EXPECT_TRUE(desktop->items().empty());
        EXPECT_TRUE(desktop->notifications().empty());
    }
}

// The three options are, in order, the watcher, its host and the notification server. The last two
// flags of a row are busGone and noBus, so the watcher rows leave both false.
INSTANTIATE_TEST_SUITE_P(Desktops, TrayIconWithoutTrayTest,
                         ::testing::Values(MissingPiece{"noBus", {}, false, true},
                                           MissingPiece{"busGone", {}, true, false},
                                           MissingPiece{"noWatcher", {false, true, true}, false, false},
                                           MissingPiece{"watcherWithoutHost", {true, false, true}, false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// A missing notification server is treated apart from a missing watcher or host: the item alone is
// a way back, so hiding may still succeed.
TEST_F(TrayIconTest, withoutANotificationServerTheIconStillHidesAndNoticesAreDropped)
{
    START_DESKTOP(FakeDesktopOptions{true, true, false});
    zq::TrayIcon tray(window);
    hideAndSettle(tray, "title");
    tray.balloon("Fallen", "text");
    for (int frame = 0; frame < 5; ++frame)
    {
        tray.poll();
    }
    EXPECT_TRUE(tray.hidden());
    EXPECT_TRUE(desktop->notifications().empty());
    // With no notice to click, the item has to be enough to bring the window back.
    desktop->activateItem();
    EXPECT_TRUE(FakeDesktop::waitFor([&] { return !tray.hidden(); }, [&] { tray.poll(); }));
}

// One round trip through the item: what the desktop sent before it has been read by the tray.
void roundTrip(FakeDesktop& desktop, zq::TrayIcon& tray)
{
    // Any call the item answers would do; only the arrival of the answer counts, so its content is
    // never looked at.
    std::future<std::string> answer = desktop.call(
        "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
        [](sd_bus_message* m) { return sd_bus_message_append(m, "ss", "org.kde.StatusNotifierItem", "Title"); });
    // wait_for with zero seconds only asks whether the answer is there. A blocking get() would
    // stop the polls that the item needs in order to reply.
    ASSERT_TRUE(FakeDesktop::waitFor(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, [&] { tray.poll(); }));
}

// The Windows shell cannot lose the icon; a desktop can. The window then comes back rather than stay hidden
// without a way back.
TEST_F(TrayIconTest, aWatcherHostOrBusThatGoesAwayWhileHiddenGivesTheWindowBack)
{
    START_DESKTOP();
    {
        // Each block has its own tray, destroyed at the closing brace, so the next block starts
        // without an item or bus connection from the one before. The window is shared and must be
        // visible again by then.
        zq::TrayIcon tray(window);
        hideAndSettle(tray, "title");
        desktop->dropWatcher();
        ASSERT_TRUE(FakeDesktop::waitFor([&] { return !tray.hidden(); }, [&] { tray.poll(); }));
        EXPECT_TRUE(visible());
    }
    {
        // Replaces the desktop that lost its watcher with a complete one on the same bus.
        desktop.emplace(bus->address());
        zq::TrayIcon tray(window);
        hideAndSettle(tray, "title");
        // One host of two goes: the other still draws the icon.
        desktop->dropHost(false);
        // The window is expected to stay hidden, which cannot be waited for. Two full exchanges
        // give the tray time to read the loss of one host and act on it before the check.
        roundTrip(*desktop, tray);
        roundTrip(*desktop, tray);
        EXPECT_TRUE(tray.hidden());
        desktop->dropHost(true);
        ASSERT_TRUE(FakeDesktop::waitFor([&] { return !tray.hidden(); }, [&] { tray.poll(); }));
        EXPECT_TRUE(visible());
    }
    {
        desktop.emplace(bus->address());
        zq::TrayIcon tray(window);
        hideAndSettle(tray, "title");
        // Here the whole connection dies, so no message can tell the tray that its item is lost;
        // it has to notice the broken bus while polling.
        desktop.reset();
        bus->stop();
        ASSERT_TRUE(FakeDesktop::waitFor([&] { return !tray.hidden(); }, [&] { tray.poll(); }));
        EXPECT_TRUE(visible());
    }
}

TEST_F(TrayIconTest, destructionWhileHiddenRemovesTheItemAndLeavesTheWindowAlone)
{
    START_DESKTOP();
    {
        zq::TrayIcon tray(window);
        hideAndSettle(tray, "title");
        // The notice must exist before the tray is destroyed, or there would be none to find
        // closed below.
        ASSERT_TRUE(FakeDesktop::waitFor([&] { return desktop->notifications().size() == 1; }, [&] { tray.poll(); }));
    }
    // The tray is gone and nobody polls any more, so its destructor must already have sent both
    // the removal and the close.
    EXPECT_TRUE(FakeDesktop::waitFor([&] { return desktop->items().empty(); }));
    EXPECT_TRUE(FakeDesktop::waitFor([&] { return desktop->notifications()[0].closed; }));
    EXPECT_FALSE(visible());
}

// Calls a host (or anyone on the bus) might make with wrong argument types: each gets an error answer, nothing
// crashes, and the icon stays as it was.
struct BadCall
{
    const char* name;
    const char* interface;
    const char* member;
    // Writes the call's arguments into the message; one that returns 0 without appending makes a
    // call with no arguments.
    std::function<int(sd_bus_message*)> append;
    // The D-Bus error name the caller must receive.
    const char* error;
};

TEST_F(TrayIconTest, wrongArgumentTypesGetAnErrorAnswerAndChangeNothing)
{
    START_DESKTOP();
    zq::TrayIcon tray(window);
    hideAndSettle(tray, "title");
    const char* item = "org.kde.StatusNotifierItem";
    const char* properties = "org.freedesktop.DBus.Properties";
    // For a variant, append takes the inner signature and then the value; for an array, the
    // element count comes first. The two Set rows expect the same error, so being read-only
    // outranks a wrong value type. The lambdas copy the item pointer, which names a string literal
    // and stays valid.
    const std::vector<BadCall> calls = {
        {"activateWithText", item, "Activate", [](sd_bus_message* m) { return sd_bus_message_append(m, "s", "x"); },
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"activateWithoutArguments", item, "Activate", [](sd_bus_message*) { return 0; },
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"secondaryActivateWithOneInteger", item, "SecondaryActivate",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "i", 1); }, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"scrollWithSwappedTypes", item, "Scroll",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "si", "vertical", 3); },
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"getWithIntegers", properties, "Get", [](sd_bus_message* m) { return sd_bus_message_append(m, "ii", 1, 2); },
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"getUnknownProperty", properties, "Get",
         [=](sd_bus_message* m) { return sd_bus_message_append(m, "ss", item, "Nope"); },
         "org.freedesktop.DBus.Error.UnknownProperty"},
        {"setTitle", properties, "Set",
         [=](sd_bus_message* m) { return sd_bus_message_append(m, "ssv", item, "Title", "s", "evil"); },
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {"setTitleWithAnInteger", properties, "Set",
         [=](sd_bus_message* m) { return sd_bus_message_append(m, "ssv", item, "Title", "i", 7); },
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {"getAllWithAnArray", properties, "GetAll",
         [](sd_bus_message* m) { return sd_bus_message_append(m, "as", 1, "x"); },
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"unknownMethod", item, "Explode", [](sd_bus_message*) { return 0; },
         "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    for (const BadCall& call : calls)
    {
        std::future<std::string> answer =
            desktop->call("/StatusNotifierItem", call.interface, call.member, call.append);
        ASSERT_TRUE(
            FakeDesktop::waitFor([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                 [&] { tray.poll(); }))
            << call.name;
        // The wait above has seen the answer ready, so get() returns at once.
        EXPECT_EQ(answer.get(), call.error) << call.name;
        EXPECT_TRUE(tray.hidden()) << call.name;
    }
    // A notice click from a stranger, or for another notice, does not restore either.
    ASSERT_TRUE(FakeDesktop::waitFor([&] { return desktop->notifications().size() == 1; }, [&] { tray.poll(); }));
    // An id that the server has not given to this tray's notice.
    desktop->invokeAction(desktop->notifications()[0].id + 1);
    // A second connection with watcher, host and notifications all off. It sends the right notice
    // id from the wrong sender, so the tray has to check who sent the signal and not just the id.
    FakeDesktop stranger(bus->address(), {false, false, false});
    stranger.invokeAction(desktop->notifications()[0].id);
    for (int frame = 0; frame < 20; ++frame)
    {
        tray.poll();
    }
    EXPECT_TRUE(tray.hidden());
    // The item still answers properly.
    std::future<std::string> title =
        desktop->call("/StatusNotifierItem", properties, "Get",
                      [=](sd_bus_message* m) { return sd_bus_message_append(m, "ss", item, "Title"); });
    ASSERT_TRUE(FakeDesktop::waitFor(
        [&] { return title.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, [&] { tray.poll(); }));
    EXPECT_EQ(title.get(), "");
}

} // namespace
