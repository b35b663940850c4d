/*
 * Runs the whole set of map effects on kit maps and checks what exists after ticking and what each
 * draw switch lets through. The rig loads a map, gives it to the effects, ticks them with a steady
 * animation step, and draws into a renderer, a sprite list and a batch that are emptied first.
 * Helpers then count items by mesh, sprites by texture and beams by type. Loading has to come
 * before ticking or drawing, since it chooses the models and resets the slots.
 */
#include "effects/MapEffects.hpp"

#include "graphics/ModelLibrary.hpp"
#include "graphics/SpriteBatch.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/KitMapEffects.hpp"
#include "world/World.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace zq
{
namespace
{

// The kit's creature and cloud models and its small maps 8, 10 and 12, loaded as the world scene loads them.
struct EffectsRig
{
    test::DummyGraphics graphics{[](const std::filesystem::path& root)
                                 {
                                     testkit::writeMapEffectsKit(root);
                                     testkit::writeMapEffectsMaps(root);
                                 }};
    ModelLibrary library{*graphics.data, *graphics.cache};
    MapEffects effects{library, *graphics.cache};
    World world;
    std::vector<std::uint8_t> attributes; // the scene's working copy of the grid
    MapEffectsTick input;
    std::mt19937 engine{31};
    std::vector<std::string_view> sounds;
    std::vector<Matrix3x4> bones;
    std::vector<Sprite> sprites;
    SpriteBatch batch{8192, true, "effects"};

    /// A kit map from its files, every object near enough to be active, the hero on its centre; any other map
    /// as an empty world of that number.
    void load(std::int32_t map)
    {
        if (map == 8 || map == 10 || map == 12)
        {
            std::string failing;
            std::optional<World> loaded = World::load(*graphics.data, library, *graphics.cache, map, &failing);
            ASSERT_TRUE(loaded) << failing;
            world = std::move(*loaded);
            for (WorldObject& object : world.objects)
            {
                // The effects act on active objects, such as the ones a flash strikes.
                object.active = true;
            }
        }
        else
        {
            world = World{};
            world.mapNumber = map;
            world.currentLight.assign(kMapCells, Vec3{});
        }
        // An empty world may bring no cells, so the copy is brought to full size; added cells are
        // zero, which is free ground.
        attributes = world.attributes.cells;
        attributes.resize(kMapCells);
        input.heroPosition = {12800.0f, 12800.0f, world.heightAt(12800.0f, 12800.0f)};
        // Comes after the world is complete. It drops the creatures, beams and sky effects of the
        // map before, even if the number is the same.
        effects.setWorld(world);
        effects.setEventState(false);
    }

    void tick(int ticks = 1)
    {
        // Handed over again on each call, because load() replaces the contents of the vector.
        input.attributes = attributes;
        for (int i = 0; i < ticks; ++i)
        {
            effects.tick(world, input, engine, sounds);
            effects.animate(0.04f);
            ++input.tickCounter;
        }
    }

    /// Draws one frame from scratch; answers the model items submitted.
    std::size_t draw(bool shadows, bool skills, bool dynamic)
    {
        // Without these resets the counts would include what the last draw left behind.
        graphics.renderer->beginFrame();
        sprites.clear();
        batch.clear();
        effects.draw(*graphics.renderer, *graphics.body, world, 1.0f, 1.0f, 1000.0f, true, shadows, skills, dynamic, {},
                     bones, sprites, batch);
        return graphics.renderer->items().size();
    }

    /// Items of the last draw made from `model`, and of those the shadows.
    int itemsOf(const Model* model, bool shadowsOnly = false) const
    {
        int n = 0;
        for (const ModelRenderer::Item& item : graphics.renderer->items())
        {
            const bool shadow = item.draw.shading == static_cast<std::int32_t>(ShadingKind::Shadow);
            // A shadow is drawn from the same mesh as its model and differs in shading, so the
            // plain count includes both. A model that is not loaded counts as 0 instead of being
            // dereferenced.
            n += model != nullptr && item.draw.mesh == model->mesh.get() && (shadow || !shadowsOnly) ? 1 : 0;
        }
        return n;
    }

    std::size_t spritesOf(const Texture* texture) const
    {
        std::size_t n = 0;
        for (const Sprite& sprite : sprites)
        {
            n += sprite.texture == texture ? 1 : 0;
        }
        return n;
    }

    // A beam with one section draws nothing, so tests that need a visible one ask for two.
    bool hasBeam(MapBeamType type, std::size_t sections = 1) const
    {
        for (const MapBeam& beam : effects.beams)
        {
            if (beam.type == type && beam.sections.size() >= sections)
            {
                return true;
            }
        }
        return false;
    }

    int activeCreatures() const
    {
        int n = 0;
        // Five flying slots, then ten crawling ones.
        for (int i = 0; i < 15; ++i)
        {
            n += effects.creatures.slotPosition(i).has_value() ? 1 : 0;
        }
        return n;
    }
};

TEST(MapEffects, OtherMapsStayEmptyAndDrawNothing)
{
    EffectsRig rig;
    // One rig serves all four maps, so anything left over from the map before would show up too.
    for (const std::int32_t map : {0, 7, 9, 17})
    {
        SCOPED_TRACE(map);
        rig.load(map);
        rig.tick(60);
        EXPECT_EQ(rig.activeCreatures(), 0);
        EXPECT_TRUE(rig.effects.beams.empty());
        EXPECT_TRUE(rig.effects.sky.comets.empty());
        EXPECT_TRUE(rig.effects.sky.puffs.empty());
        EXPECT_TRUE(rig.sounds.empty());
        EXPECT_EQ(rig.draw(true, true, true), 0u);
        EXPECT_TRUE(rig.sprites.empty());
        EXPECT_EQ(rig.batch.quadCount(), 0);
    }
}

TEST(MapEffects, LoadingTheSameMapAgainRestartsSlotsAndDropsBeams)
{
    for (const std::int32_t map : {8, 10, 12})
    {
        SCOPED_TRACE(map);
        EffectsRig rig;
        rig.load(map);
        rig.tick(200);
        EXPECT_GT(rig.activeCreatures(), 0);
        // Bugs, flyer maps' spirits and sky bolts bring beams on maps 8 and 10, while map 12 must
        // have none.
        EXPECT_EQ(rig.effects.beams.empty(), map == 12); // crows drag nothing
        rig.load(map);
        EXPECT_EQ(rig.activeCreatures(), 0);
        EXPECT_TRUE(rig.effects.beams.empty());
        EXPECT_TRUE(rig.effects.sky.comets.empty());
        EXPECT_TRUE(rig.effects.sky.puffs.empty());
        EXPECT_TRUE(rig.effects.sky.glows.empty());
        EXPECT_EQ(rig.effects.sky.flashTimer, 0);
    }
}

TEST(MapEffects, WithoutSkillsNoBeamsCloudOrGlowsButCreaturesAndPuffs)
{
    EffectsRig rig;
    rig.load(10);
    const Model* cloud = rig.effects.sky.cloudModel;
    const Model* flyer = rig.effects.creatures.flyerModel;
    ASSERT_NE(cloud, nullptr);
    ASSERT_NE(flyer, nullptr);
    // Run until a flash strikes one of the map's objects and shows the cloud while sky bolts are alive.
    bool found = false;
    // The four things have to be present at the same moment, and they start by chance, so the loop
    // ticks until they coincide, for 5000 ticks at most.
    for (int i = 0; i < 5000 && !found; ++i)
    {
        rig.tick();
        // Asks for two sections because the quad count below must be above zero.
        found = rig.hasBeam(MapBeamType::SkyBolt, 2) && !rig.effects.sky.glows.empty() &&
                rig.effects.sky.flashTimer > 0 && !rig.effects.sky.puffs.empty();
    }
    ASSERT_TRUE(found);
    EXPECT_TRUE(rig.hasBeam(MapBeamType::ObjectBolt)); // the struck object's bolts, shown once they regrow

    rig.draw(false, true, true);
    EXPECT_GT(rig.batch.quadCount(), 0);
    EXPECT_EQ(rig.itemsOf(cloud), 1);
    EXPECT_EQ(rig.itemsOf(flyer), 3);
    // One sprite per glow and per puff, counted by texture since both kinds share the list.
    EXPECT_EQ(rig.spritesOf(rig.effects.sky.glow), rig.effects.sky.glows.size());
    EXPECT_EQ(rig.spritesOf(rig.effects.sky.puff), rig.effects.sky.puffs.size());

    rig.draw(false, false, true);
    EXPECT_EQ(rig.batch.quadCount(), 0);
    EXPECT_EQ(rig.itemsOf(cloud), 0);
    EXPECT_EQ(rig.itemsOf(flyer), 3);
    EXPECT_EQ(rig.spritesOf(rig.effects.sky.glow), 0u);
    // The total, not the count by texture, so that no other sprite can slip through when skills
    // are hidden.
    EXPECT_EQ(rig.sprites.size(), rig.effects.sky.puffs.size());

    // Puffs hang on the last switch and go with it, while the three flyers are drawn whatever the
    // switches say.
    rig.draw(false, false, false);
    EXPECT_TRUE(rig.sprites.empty());
    EXPECT_EQ(rig.itemsOf(flyer), 3);

    // Once the flash is over the cloud is gone even with skills shown.
    rig.effects.sky.flashTimer = 0;
    rig.draw(false, true, false);
    EXPECT_EQ(rig.itemsOf(cloud), 0);
}

TEST(MapEffects, StormMapCreaturesCastNoShadow)
{
    EffectsRig rig;
    rig.load(10);
    // Three ticks bring the three flyers; the spirits would follow on the fourth.
    rig.tick(3);
    rig.draw(true, false, false);
    const Model* flyer = rig.effects.creatures.flyerModel;
    // Shadows are asked for, so flyers that cast them would count 6 here.
    EXPECT_EQ(rig.itemsOf(flyer), 3);
    EXPECT_EQ(rig.itemsOf(flyer, true), 0);

    // On the castle map's hill every crow casts one, on the ground under it.
    rig.load(12);
    rig.tick(5);
    ASSERT_GT(rig.activeCreatures(), 0);
    rig.draw(true, false, false);
    const Model* crow = rig.effects.creatures.crowModel;
    EXPECT_EQ(rig.itemsOf(crow, true), rig.activeCreatures());
    for (const ModelRenderer::Item& item : rig.graphics.renderer->items())
    {
        if (item.draw.shading == static_cast<std::int32_t>(ShadingKind::Shadow))
        {
            EXPECT_FLOAT_EQ(item.draw.position.z, rig.world.heightAt(item.draw.position.x, item.draw.position.y));
            // On flat ground at height 0 the comparison above would hold even for shadows left at
            // zero; the hill rules that out.
            EXPECT_GT(item.draw.position.z, 0.0f);
        }
    }
}

} // namespace
} // namespace zq
