// A world scene on the demo map with a hero body standing outside the town, the session's hero values set and
// the requests, sounds and interface calls recorded: the stage of the skill bar and skill casting tests.
#pragma once

#include "tests/net/SessionTestAccess.hpp"
#include "tests/scenes/WorldSceneFixture.hpp"
#include "world/PlayerModels.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zq::test
{

inline constexpr std::uint16_t kOwnIndex = 77;
inline constexpr int kHeroCellX = 170; // outside the town square and the walled yard
inline constexpr int kHeroCellY = 170;

/// One recorded request: the opcode (and sub-code for F3 frames), the bytes after it, and the cipher flag.
struct SentRequest
{
    int code = 0;
    std::vector<std::uint8_t> body;
    bool encrypt = false;
};

struct SkillScene
{
    SceneKit kit{false};
    std::unique_ptr<WorldScene> scene;

    explicit SkillScene(int bodyKind = 0, int map = 0) : scene(makeScene(kit))
    {
        World loaded = kit.demoWorld();
        loaded.mapNumber = map;
        scene->adoptWorld(std::move(loaded));
        scene->testState().heroMovement.place(CharacterMovement::groundOf(*scene->testState().world), kHeroCellX,
                                              kHeroCellY, 0.0f);
        scene->refreshAttributeCopy();
        setBody(bodyKind);
        scene->testState().sceneTime = 100.0;
        SessionTestAccess::setObjectIndex(kit.session, kOwnIndex);
        HeroStats stats;
        stats.mana = 500;
        stats.ag = 500;
        stats.attackSpeed = 250;
        stats.magicSpeed = 500;
        SessionTestAccess::setHeroStats(kit.session, stats);
        kit.session.takeRecordedRequests();
        kit.audio.takeRecorded();
    }

    /// A fresh hero body of a kind (its class), standing idle.
    void setBody(int bodyKind)
    {
        scene->testState().hero =
            std::make_unique<Hero>(scene->testState().playerModels, bodyKind,
                                   Vec3{scene->testState().heroMovement.x, scene->testState().heroMovement.y, 0.0f},
                                   Vec3{}, playerScale(bodyKind), 0);
    }

    /// The skills in slots 0, 1, ... with the first selected.
    void learn(std::vector<int> skills)
    {
        SkillListUpdate update;
        for (std::size_t i = 0; i < skills.size(); ++i)
        {
            update.skills.push_back(SkillEntry{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(skills[i]), 0});
        }
        scene->testState().skillList.apply(update);
    }

    /// A character standing on a cell: kind 0 a player, 1 a monster.
    WorldCharacter& addCharacter(std::uint16_t id, int kind, int cellX, int cellY, std::string name = {})
    {
        auto character = std::make_unique<WorldCharacter>();
        character->id = id;
        character->kind = kind;
        character->type = kind == CharacterPlayer ? 0 : 1;
        character->name = std::move(name);
        character->movement.place(CharacterMovement::groundOf(*scene->testState().world), cellX, cellY, 0.0f);
        scene->testState().characters.characters.push_back(std::move(character));
        return *scene->testState().characters.characters.back();
    }

    void setMana(int mana)
    {
        HeroStats stats = kit.session.heroStats();
        stats.mana = mana;
        SessionTestAccess::setHeroStats(kit.session, stats);
    }

    std::vector<SentRequest> sent()
    {
        std::vector<SentRequest> out;
        for (ServerSession::RecordedRequest& request : kit.session.takeRecordedRequests())
        {
            const std::vector<std::uint8_t>& b = request.bytes;
            const std::size_t head = b.at(0) == 0xC2 ? 3 : 2;
            SentRequest one;
            one.code = b.at(head);
            std::size_t from = head + 1;
            if (one.code == 0xF3)
            {
                one.code = 0xF300 | b.at(head + 1);
                ++from;
            }
            one.body.assign(b.begin() + static_cast<std::ptrdiff_t>(from), b.end());
            one.encrypt = request.encrypt;
            out.push_back(std::move(one));
        }
        return out;
    }

    /// The requests of one code among those sent since the last look.
    static std::vector<SentRequest> only(const std::vector<SentRequest>& all, int code)
    {
        std::vector<SentRequest> out;
        for (const SentRequest& one : all)
        {
            if (one.code == code)
            {
                out.push_back(one);
            }
        }
        return out;
    }
};

} // namespace zq::test
