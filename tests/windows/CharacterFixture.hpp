// The character panels over the recording canvas and audio, with a session that has a loopback game
// connection so that requests needing one are recorded too.
#pragma once

#include "data/ClientInfo.hpp"
#include "net/ServerSession.hpp"
#include "tests/support/TestClientInfo.hpp"
#include "tests/ui/UiTestCanvas.hpp"
#include "tools/testkit/TableBuilders.hpp"
#include "tools/testserver/ServerProtocol.hpp"
#include "tools/testserver/TestServer.hpp"
#include "ui/UiMouse.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zq::test
{

using Frame = std::vector<std::uint8_t>;

/// The canvas side: helpers over the recorded calls and the tables.
class PanelDrawTest : public UiTest
{
protected:
    static UiMouse mouseAt(float x, float y, bool clicked, bool held = false)
    {
        UiMouse mouse;
        mouse.x = x;
        mouse.y = y;
        mouse.clicked = clicked;
        mouse.held = held;
        return mouse;
    }

    /// The image calls that used a texture.
    std::vector<UiCall> imagesOf(const Texture* texture) const
    {
        std::vector<UiCall> found;
        for (const UiCall& call : callsOf(UiCall::Kind::Image))
        {
            if (call.texture == texture)
            {
                found.push_back(call);
            }
        }
        return found;
    }

    /// The first text call that drew the text, or an empty call.
    UiCall textCall(std::string_view text) const
    {
        for (const UiCall& call : callsOf(UiCall::Kind::Text))
        {
            if (call.text == text)
            {
                return call;
            }
        }
        ADD_FAILURE() << "no text " << text;
        return {};
    }

    testkit::GameTablesBuilder tables;
};

/// With a session whose game connection goes to a loopback test server.
class PanelTest : public PanelDrawTest
{
protected:
    PanelTest()
    {
        session.connectToGameServer({"127.0.0.1", server.port()});
        EXPECT_TRUE(server.acceptClient());
        session.setRequestRecording(true);
    }

    /// The request frames sent since the last call.
    std::vector<Frame> sent()
    {
        std::vector<Frame> frames;
        for (ServerSession::RecordedRequest& request : session.takeRecordedRequests())
        {
            frames.push_back(std::move(request.bytes));
        }
        return frames;
    }

    ClientInfo info = testClientInfo();
    testserver::TestServer server{testserver::Role::GameServer,
                                  {testKeys(0), testKeys(1), testserver::streamKeyFor(info.keyText, info.serial)}};
    ServerSession session{info, testKeys(0), testKeys(1), 1, "machine"};
};

} // namespace zq::test
