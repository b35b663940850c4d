// The reconnect machine on an injected clock: whole reconnects, retries, refusals, time-outs, give-up, the
// switches that stop it, and a clock that wraps in the middle.
#include "net/ReconnectState.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zq
{
namespace
{

// Replays scripted events through a ReconnectState and compares its answer, activity and phase
// after each one. A scenario is a time limit and a list of rows; run() feeds the rows in order to
// one machine, so a row depends on those before it. The machine never reads a clock itself: the
// time is passed in, which lets the same script run from an ordinary start and again from one
// shortly before the 32-bit wrap. A separate test covers the progress value.
enum class Op
{
    // A non-zero `arg` says the world had been entered. True means the machine has taken the loss
    // over and is now running; with a limit of 0, or once stopped, it returns false and stays as
    // it is.
    Lost,      ///< onDisconnected(now, arg != 0); expects the bool
    LostNever, ///< onDisconnected(now, false)
    // Moves a running machine to the login phase and starts that phase's clock. An idle machine
    // ignores it.
    Connected, ///< onConnected(now)
    // True means the failure belongs to the running reconnect, which will try again. False leaves
    // the news to the scenes.
    Failed,    ///< onConnectFailed(); expects the bool
    // Counts only after the login has been sent again in this phase; an earlier answer gives None.
    // Then 1 asks for the character list, 3 waits for another resend and 0 gives up.
    Login,     ///< onLoginResult(arg, now); expects the step
    // Selects the character only in the list phase; a list that arrives while logging in gives
    // None.
    List,      ///< onCharacterList(now); expects the step
    // The way back to Idle, both from a finished reconnect and from Stopped. After it a new loss
    // can start a reconnect again.
    World,     ///< onWorldEntered()
    // Reasons 0 and 2 turn an idle machine to Stopped, so that the loss that follows is not
    // answered with a reconnect. Reason 1 does not, and a running machine is not stopped.
    Close,     ///< onServerClose(arg)
    Logout,    ///< onLogout()
    // Advances the time-driven part: it may ask for a connection attempt or a login resend, or
    // give up. A step is handed out once, and later calls return None until something else falls
    // due.
    Step,      ///< step(now); expects the step
};

// Tells run() to skip the check of the result. It differs from the 0 and 1 of a bool, so a row
// cannot pass by mixing them up.
constexpr int kNoResult = -1;
using A = ReconnectActivity;
using P = ReconnectPhase;
using S = ReconnectStep;

struct Row
{
    // Relative, so that the same rows can be replayed from several starts.
    std::uint32_t at; ///< milliseconds after the scenario's start
    Op op;
    // The world-entered flag for Lost, the answer code for Login, the reason for Close; the other
    // operations ignore it.
    int arg;
    int expect; ///< step code, 0/1 for a bool, or kNoResult
    A active;
    P phase;
};

int s(S step)
{
    return static_cast<int>(step);
}

struct Scenario
{
    const char* name;
    // Limits the time from the loss until a connection stands; the later phases have a fixed limit
    // of their own. 0 switches the machine off.
    std::uint32_t timeoutMs;
    std::vector<Row> rows;
};

void run(const Scenario& scenario, std::uint32_t start)
{
    ReconnectState machine(scenario.timeoutMs);
    for (std::size_t i = 0; i < scenario.rows.size(); ++i)
    {
        const Row& row = scenario.rows[i];
        // Unsigned addition wraps without error: from a start of 0xFFFF0000 the row at 65536 gets
        // the time 0.
        const std::uint32_t now = start + row.at;
        int result = kNoResult;
        switch (row.op)
        {
        case Op::Lost:
            result = machine.onDisconnected(now, row.arg != 0) ? 1 : 0;
            break;
        case Op::LostNever:
            result = machine.onDisconnected(now, false) ? 1 : 0;
            break;
        case Op::Connected:
            machine.onConnected(now);
            break;
        case Op::Failed:
            result = machine.onConnectFailed() ? 1 : 0;
            break;
        case Op::Login:
            result = s(machine.onLoginResult(static_cast<std::uint8_t>(row.arg), now));
            break;
        case Op::List:
            result = s(machine.onCharacterList(now));
            break;
        case Op::World:
            machine.onWorldEntered();
            break;
        case Op::Close:
            machine.onServerClose(static_cast<std::uint8_t>(row.arg));
            break;
        case Op::Logout:
            machine.onLogout();
            break;
        case Op::Step:
            result = s(machine.step(now));
            break;
        }
        const std::string where = std::string(scenario.name) + ", row " + std::to_string(i) + " at +" +
                                  std::to_string(row.at) + ", start " + std::to_string(start);
        if (row.expect != kNoResult)
        {
            EXPECT_EQ(result, row.expect) << where;
        }
        // Checked for every row, also those without a result, so an operation that should change
        // nothing is tested too.
        EXPECT_EQ(machine.active, row.active) << where;
        EXPECT_EQ(machine.phase, row.phase) << where;
    }
}

TEST(ReconnectStateTest, transitionsFollowTheClock)
{
    // Unlike kNoResult this is a checked value: the row demands that the machine asked for
    // nothing.
    const int none = s(S::None);
    // Waits end on their exact millisecond, limits one later: the attempt comes at 30000 and the
    // resend 10000 after connecting, but a 45000 limit ends at 45001. Retries are spaced from the
    // last attempt, not from its failure: 30000, failed at 30100, again at 60000. Login answer 3
    // restarts the phase's clock, which is why the resend at 61000 is allowed although the phase
    // began at 30000. A new loss restarts the limit: lost at 45000 with 120000 allowed, it gives
    // up at 165001.
    const Scenario scenarios[] = {
        {"a whole reconnect",
         120000,
         {
             {0, Op::Lost, 1, 1, A::Running, P::WaitingToConnect},
             {29999, Op::Step, 0, none, A::Running, P::WaitingToConnect},
             {30000, Op::Step, 0, s(S::Reconnect), A::Running, P::WaitingToConnect},
             {60000, Op::Step, 0, none, A::Running, P::WaitingToConnect}, // the attempt is outstanding
             {60500, Op::Connected, 0, kNoResult, A::Running, P::LoggingIn},
             {70499, Op::Step, 0, none, A::Running, P::LoggingIn},
             {70500, Op::Step, 0, s(S::ResendLogin), A::Running, P::LoggingIn},
             {80500, Op::Step, 0, none, A::Running, P::LoggingIn}, // sent once per phase
             {81000, Op::Login, 1, s(S::RequestCharacterList), A::Running, P::WaitingForCharacterList},
             {82000, Op::List, 0, s(S::SelectCharacter), A::Running, P::WaitingForWorld},
             {83000, Op::World, 0, kNoResult, A::Idle, P::WaitingToConnect},
             {500000, Op::Step, 0, none, A::Idle, P::WaitingToConnect},
         }},
        {"unreachable server, 45 s limit",
         45000,
         {
             {0, Op::Lost, 1, 1, A::Running, P::WaitingToConnect},
             {30000, Op::Step, 0, s(S::Reconnect), A::Running, P::WaitingToConnect},
             {35000, Op::Failed, 0, 1, A::Running, P::WaitingToConnect},
             {45000, Op::Step, 0, none, A::Running, P::WaitingToConnect},
             {45001, Op::Step, 0, s(S::GiveUp), A::Stopped, P::WaitingToConnect},
             {46000, Op::Failed, 0, 0, A::Stopped, P::WaitingToConnect}, // news for the scenes again
             {47000, Op::Lost, 1, 0, A::Stopped, P::WaitingToConnect},   // stopped until the next world entry
             {48000, Op::World, 0, kNoResult, A::Idle, P::WaitingToConnect},
             {49000, Op::Lost, 1, 1, A::Running, P::WaitingToConnect},
         }},
        {"an attempt every 30 s after a failed one",
         100000,
         {
             {0, Op::Lost, 1, 1, A::Running, P::WaitingToConnect},
             {30000, Op::Step, 0, s(S::Reconnect), A::Running, P::WaitingToConnect},
             {30100, Op::Failed, 0, 1, A::Running, P::WaitingToConnect},
             {59999, Op::Step, 0, none, A::Running, P::WaitingToConnect},
             {60000, Op::Step, 0, s(S::Reconnect), A::Running, P::WaitingToConnect},
             {60100, Op::Failed, 0, 1, A::Running, P::WaitingToConnect},
             {90000, Op::Step, 0, s(S::Reconnect), A::Running, P::WaitingToConnect},
             {90100, Op::Failed, 0, 1, A::Running, P::WaitingToConnect},
             {100001, Op::Step, 0, s(S::GiveUp), A::Stopped, P::WaitingToConnect},
         }},
        {"login answer 3 logs in again 10 s later, twice",
         120000,
         {
             {0, Op::Lost, 1, 1, A::Running, P::WaitingToConnect},
             {30000, Op::Step, 0, s(S::Reconnect), A::Running, P::WaitingToConnect},
             {30000, Op::Connected, 0, kNoResult, A::Running, P::LoggingIn},
             {40000, Op::Step, 0, s(S::ResendLogin), A::Running, P::LoggingIn},
             {40500, Op::Login, 3, none, A::Running, P::LoggingIn},
             {50499, Op::Step, 0, none, A::Running, P::LoggingIn},
             {50500, Op::Step, 0, s(S::ResendLogin), A::Running, P::LoggingIn},
             {51000, Op::Login, 3, none, A::Running, P::LoggingIn},
             {61000, Op::Step, 0, s(S::ResendLogin), A::Running, P::LoggingIn},
             {61000, Op::Login, 1, s(S::RequestCharacterList), A::Running, P::WaitingForCharacterList},
         }},
        {"a login answer before the resend is not the machine's",
         120000,
         {
             {0, Op::Lost, 1, 1, A::Running, P::WaitingToConnect},
             {30000, Op::Step, 0, s(S::Reconnect), A::Running, P::WaitingToConnect},
             {30000, Op::Connected, 0, kNoResult, A::Running, P::LoggingIn},
             {31000, Op::Login, 1, none, A::Running, P::LoggingIn},
             {32000, Op::List, 0, none, A::Running, P::LoggingIn},
         }},
        {"a refused login gives up at once",
         120000,
         {
             {0, Op::Lost, 1, 1, A::Running, P::WaitingToConnect},
             {30000, Op::Step, 0, s(S::Reconnect), A::Running, P::WaitingToConnect},
             {30000, Op::Connected, 0, kNoResult, A::Running, P::LoggingIn},
             {40000, Op::Step, 0, s(S::ResendLogin), A::Running, P::LoggingIn},
             {40100, Op::Login, 0, s(S::GiveUp), A::Stopped, P::WaitingToConnect},
             {90000, Op::Step, 0, none, A::Stopped, P::WaitingToConnect},
         }},
        {"each later phase gives up after 30 s",
         120000,
         {
             {0, Op::Lost, 1, 1, A::Running, P::WaitingToConnect},
             {30000, Op::Step, 0, s(S::Reconnect), A::Running, P::WaitingToConnect},
             {30000, Op::Connected, 0, kNoResult, A::Running, P::LoggingIn},
             {40000, Op::Step, 0, s(S::ResendLogin), A::Running, P::LoggingIn},
             {60000, Op::Step, 0, none, A::Running, P::LoggingIn},
             {60001, Op::Step, 0, s(S::GiveUp), A::Stopped, P::WaitingToConnect},
         }},
        {"a loss during the list phase starts over with the full limit",
         120000,
         {
             {0, Op::Lost, 1, 1, A::Running, P::WaitingToConnect},
             {30000, Op::Step, 0, s(S::Reconnect), A::Running, P::WaitingToConnect},
             {30000, Op::Connected, 0, kNoResult, A::Running, P::LoggingIn},
             {40000, Op::Step, 0, s(S::ResendLogin), A::Running, P::LoggingIn},
             {40000, Op::Login, 1, s(S::RequestCharacterList), A::Running, P::WaitingForCharacterList},
             {45000, Op::Lost, 1, 1, A::Running, P::WaitingToConnect},
             {75000, Op::Step, 0, s(S::Reconnect), A::Running, P::WaitingToConnect},
             {165000, Op::Step, 0, none, A::Running, P::WaitingToConnect},
             {165001, Op::Step, 0, s(S::GiveUp), A::Stopped, P::WaitingToConnect},
         }},
        {"switched off by a limit of 0",
         0,
         {
             {0, Op::Lost, 1, 0, A::Idle, P::WaitingToConnect},
             {30000, Op::Step, 0, none, A::Idle, P::WaitingToConnect},
             {30000, Op::Connected, 0, kNoResult, A::Idle, P::WaitingToConnect},
             {31000, Op::Failed, 0, 0, A::Idle, P::WaitingToConnect},
             {32000, Op::Logout, 0, kNoResult, A::Idle, P::WaitingToConnect},
             {33000, Op::Close, 0, kNoResult, A::Idle, P::WaitingToConnect},
         }},
        {"no reconnect before the world was entered",
         120000,
         {
             {0, Op::LostNever, 0, 0, A::Idle, P::WaitingToConnect},
             {30000, Op::Step, 0, none, A::Idle, P::WaitingToConnect},
         }},
        {"leaving for the login screen stops it, but not a reconnect under way",
         120000,
         {
             {0, Op::Logout, 0, kNoResult, A::Stopped, P::WaitingToConnect},
             {1000, Op::Lost, 1, 0, A::Stopped, P::WaitingToConnect},
             {2000, Op::World, 0, kNoResult, A::Idle, P::WaitingToConnect},
             {3000, Op::Lost, 1, 1, A::Running, P::WaitingToConnect},
             {4000, Op::Logout, 0, kNoResult, A::Running, P::WaitingToConnect},
         }},
        {"the server's close notice stops it for reasons 0 and 2 only",
         120000,
         {
             {0, Op::Close, 1, kNoResult, A::Idle, P::WaitingToConnect},
             {1000, Op::Close, 2, kNoResult, A::Stopped, P::WaitingToConnect},
             {2000, Op::World, 0, kNoResult, A::Idle, P::WaitingToConnect},
             {3000, Op::Close, 0, kNoResult, A::Stopped, P::WaitingToConnect},
             {4000, Op::World, 0, kNoResult, A::Idle, P::WaitingToConnect},
             {5000, Op::Lost, 1, 1, A::Running, P::WaitingToConnect},
             {6000, Op::Close, 0, kNoResult, A::Running, P::WaitingToConnect}, // not while it runs
         }},
    };
    // The second start puts the whole run across the wrap of the 32-bit clock.
    for (const std::uint32_t start : {std::uint32_t{5000}, std::uint32_t{0xFFFF0000u}})
    {
        for (const Scenario& scenario : scenarios)
        {
            // From 0xFFFF0000 the clock passes zero after 65536 ms. In the first scenario the
            // login phase starts at 60500, before the wrap, and the resend falls due at 70500,
            // after it; comparing times directly instead of their difference would miss it.
            run(scenario, start);
        }
    }
}

TEST(ReconnectStateTest, progressRunsFromZeroToOneOverThePhase)
{
    ReconnectState machine(60000);
    EXPECT_EQ(machine.progress(1000), 0.0f); // idle: no time-out
    // The wrap comes 256 ms after this start, so the later readings all have a smaller clock value
    // than the start.
    const std::uint32_t start = 0xFFFFFF00u;
    ASSERT_TRUE(machine.onDisconnected(start, true));
    EXPECT_EQ(machine.progress(start), 0.0f);
    // 15000 of 60000 ms have passed, a quarter.
    EXPECT_FLOAT_EQ(machine.progress(start + 15000), 0.25f);
    EXPECT_FLOAT_EQ(machine.progress(start + 60000), 1.0f);
    // 90000 / 60000 would be 1.5, but the value is held at 1. Nothing has called step(), so the
    // machine is still running past its limit.
    EXPECT_FLOAT_EQ(machine.progress(start + 90000), 1.0f);
    machine.onWorldEntered();
    // The same instant that gave 1 now gives 0, because entering the world made the machine idle.
    EXPECT_EQ(machine.progress(start + 90000), 0.0f);
}

} // namespace
} // namespace zq
