// Particle-effect files: which files are refused, and how every value is defaulted, clamped and sorted.
#include "graphics/ParticleEffects.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using zq::ParticleEmitterDef;
using zq::readParticleEffects;

// The reader takes raw bytes, so the text is viewed in place through a span that is needed only
// for the length of the call. An answer without a value means the whole file was refused; an empty
// list means it was accepted with no emitters to keep.
std::optional<std::vector<ParticleEmitterDef>> parse(const std::string& text)
{
    return readParticleEffects(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

/// A file of one emitter with a valid texture, position and rate, plus the given members.
std::string oneEmitter(const std::string& members)
{
    // The emitter object stays open here so that further members can follow after a comma; the
    // return line closes it.
    std::string e = R"({"texture":"spark.jpg","position":[1,2,3],"rate":5)";
    if (!members.empty())
    {
        e += "," + members;
    }
    // The tail closes the emitter, the emitter array and the root object, in that order.
    return R"({"version":1,"emitters":[)" + e + "}]}";
}

/// The single emitter of oneEmitter(members); fails the test when there is none.
ParticleEmitterDef emitterWith(const std::string& members)
{
    const auto result = parse(oneEmitter(members));
    // The size is read only when there is a result. ADD_FAILURE is used because the ASSERT macros
    // return without a value and cannot stand in a function that answers an emitter.
    if (!result || result->size() != 1)
    {
        ADD_FAILURE() << "no single emitter for " << members;
        return {};
    }
    return result->front();
}

// Builds a file that holds the same element `count` times: 2 gives [e,e] and 0 gives an empty
// array. The element goes in unchecked, so it has to be complete JSON.
std::string emitters(int count, const std::string& element)
{
    std::string list;
    for (int i = 0; i < count; ++i)
    {
        list += (i == 0 ? "" : ",") + element;
    }
    return R"({"version":1,"emitters":[)" + list + "]}";
}

TEST(ParticleEffectsTest, refusesWholeFilesThatBreakTheFormat)
{
    // A sound emitter, so that in the 257 case only the count breaks the format, and in the slash
    // case one bad texture after a good emitter is enough to refuse the whole file.
    const std::string valid = R"({"texture":"a.jpg","position":[0,0,0],"rate":1})";
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "{version:1}"},
        {"comment", "{\"version\":1,/*x*/\"emitters\":[]}"},
        {"array root", "[1]"},
        {"version 2", R"({"version":2,"emitters":[]})"},
        {"no version", R"({"emitters":[]})"},
        {"version as text", R"({"version":"1","emitters":[]})"},
        {"version as true", R"({"version":true,"emitters":[]})"},
        {"no emitters", R"({"version":1})"},
        {"emitters not an array", R"({"version":1,"emitters":{}})"},
        {"257 emitters", emitters(257, valid)},
        {"element not an object", R"({"version":1,"emitters":[3]})"},
        {"texture missing", R"({"version":1,"emitters":[{"position":[0,0,0],"rate":1}]})"},
        {"texture a number", R"({"version":1,"emitters":[{"texture":5,"position":[0,0,0],"rate":1}]})"},
        {"position missing", R"({"version":1,"emitters":[{"texture":"a.jpg","rate":1}]})"},
        {"slash in texture after a valid one",
         R"({"version":1,"emitters":[)" + valid + R"(,{"texture":"fx/a.jpg","position":0,"rate":1}]})"},
        {"backslash in texture", R"({"version":1,"emitters":[{"texture":"fx\\a.jpg","position":0}]})"},
        {"colon in texture", R"({"version":1,"emitters":[{"texture":"c:a.jpg","position":0}]})"},
        {"mixed-case extension", R"({"version":1,"emitters":[{"texture":"a.Jpg","position":0}]})"},
        {"other extension", R"({"version":1,"emitters":[{"texture":"a.png","position":0}]})"},
        {"32 characters",
         R"({"version":1,"emitters":[{"texture":")" + std::string(28, 'x') + R"(.tga","position":0}]})"},
        {"empty texture", R"({"version":1,"emitters":[{"texture":"","position":0}]})"},
    };
    for (const auto& c : cases)
    {
        // Every row shares this one expectation, so the name is the only thing that tells which
        // case was accepted by mistake.
        EXPECT_FALSE(parse(c.text).has_value()) << c.name;
    }
}

TEST(ParticleEffectsTest, acceptsTheLimitsAndDropsEmittersWithoutRate)
{
    // The version counts as a number, so 1.0 passes where the text "1" and true are refused above.
    // Unknown root members do no harm, and an empty emitter array is a valid file.
    EXPECT_EQ(parse(R"({"version":1.0,"emitters":[],"other":"ignored"})").value().size(), 0u);
    const std::string valid = R"({"texture":"a.jpg","position":[0,0,0],"rate":1})";
    // The limit is inclusive: 256 emitters pass here, while 257 are refused in the test above.
    EXPECT_EQ(parse(emitters(256, valid)).value().size(), 256u);

    // The first name has 27 + 4 = 31 characters, one fewer than the refused name of 32. Extensions
    // all in capitals pass, unlike the mixed "a.Jpg". A position of 0 is no vector, but its
    // presence is enough for the file to be accepted.
    const auto longName =
        parse(R"({"version":1,"emitters":[{"texture":")" + std::string(27, 'x') +
              R"(.tga","position":0,"rate":1},{"texture":"b.TGA","position":0},)" +
              R"({"texture":"c.JPG","position":0,"rate":0},{"texture":"d.jpg","position":0,"rate":-5},)" +
              R"({"texture":"e.jpg","position":0,"rate":250}]})");
    ASSERT_TRUE(longName.has_value());
    // Three of the five emitters go: b has no rate, c has rate 0 and d has rate -5. They are left
    // out one by one without refusing the file.
    ASSERT_EQ(longName->size(), 2u);
    EXPECT_EQ((*longName)[0].texture.size(), 31u);
    // The fifth emitter of the file moves up to index 1, so the kept ones stay in file order. Its
    // rate of 250 is cut to 100.
    EXPECT_EQ((*longName)[1].texture, "e.jpg");
    EXPECT_EQ((*longName)[1].rate, 100.0f);
}

TEST(ParticleEffectsTest, numbersTakeDefaultsClampsAndTruncation)
{
    // Only texture, position and rate are given, so each value checked below comes from the
    // reader's defaults.
    const ParticleEmitterDef defaults = emitterWith("");
    EXPECT_EQ(defaults.upAxis, 2);
    EXPECT_EQ(defaults.bone, 0);
    EXPECT_EQ(defaults.emitterType, 1);
    EXPECT_EQ(defaults.blending, 4);
    EXPECT_EQ(defaults.columns, 1);
    EXPECT_EQ(defaults.rows, 1);
    EXPECT_FLOAT_EQ(defaults.lifespan, 1.0f);

    // Each row is parsed in a file of its own with one extra member. Numbers outside the range
    // move to the nearest bound, so a lifespan of 0 becomes 0.05, and 1e300, which no float can
    // hold, has to end at 30. A wrong type is not converted: the text "3" leaves the lifespan at
    // its default of 1.
    const struct
    {
        const char* member;
        // A pointer to member lets a row name the field that its JSON member must reach.
        float ParticleEmitterDef::*field;
        float expected;
    } floats[] = {
        {R"("lifespan":0)", &ParticleEmitterDef::lifespan, 0.05f},
        {R"("lifespan":1e300)", &ParticleEmitterDef::lifespan, 30.0f},
        {R"("lifespan":"3")", &ParticleEmitterDef::lifespan, 1.0f},
        {R"("lifespanVariation":-2)", &ParticleEmitterDef::lifespanVariation, -0.95f},
        {R"("speed":-5000)", &ParticleEmitterDef::speed, -2400.0f},
        {R"("speedVariation":0.5)", &ParticleEmitterDef::speedVariation, 0.5f},
        {R"("rateVariation":3)", &ParticleEmitterDef::rateVariation, 1.0f},
        {R"("horizontalRange":4)", &ParticleEmitterDef::horizontalRange, 3.142f},
        {R"("verticalRange":-4)", &ParticleEmitterDef::verticalRange, -3.142f},
        {R"("gravity":7000)", &ParticleEmitterDef::gravity, 6000.0f},
        {R"("areaLength":-1)", &ParticleEmitterDef::areaLength, 0.0f},
        {R"("areaWidth":null)", &ParticleEmitterDef::areaWidth, 0.0f},
    };
    for (const auto& c : floats)
    {
        EXPECT_FLOAT_EQ(emitterWith(c.member).*c.field, c.expected) << c.member;
    }

    // Fractions are cut, not rounded: 3.9 gives 3 and 7.9 gives 7. Bounds apply as for the floats,
    // so columns stay within 1 to 64 and bone within 0 to 65535. False is not read as 0:
    // emitterType keeps its default of 1.
    const struct
    {
        const char* member;
        std::int32_t ParticleEmitterDef::*field;
        std::int32_t expected;
    } ints[] = {
        {R"("columns":0)", &ParticleEmitterDef::columns, 1},
        {R"("columns":100)", &ParticleEmitterDef::columns, 64},
        {R"("rows":3.9)", &ParticleEmitterDef::rows, 3},
        {R"("blending":7.9)", &ParticleEmitterDef::blending, 7},
        {R"("bone":-1)", &ParticleEmitterDef::bone, 0},
        {R"("bone":70000)", &ParticleEmitterDef::bone, 65535},
        {R"("upAxis":"1")", &ParticleEmitterDef::upAxis, 2},
        {R"("upAxis":1)", &ParticleEmitterDef::upAxis, 1},
        {R"("emitterType":false)", &ParticleEmitterDef::emitterType, 1},
        {R"("particleType":300)", &ParticleEmitterDef::particleType, 255},
    };
    for (const auto& c : ints)
    {
        EXPECT_EQ(emitterWith(c.member).*c.field, c.expected) << c.member;
    }
}

TEST(ParticleEffectsTest, positionsAndColoursAreWholeVectorsOrTheDefault)
{
    // The file is written out here because oneEmitter() already holds a position, and a second one
    // would make the result depend on how duplicate keys are treated. The rate of 1 keeps the
    // emitter from being dropped, which front() relies on.
    const auto positionOf = [](const std::string& value)
    {
        const auto result =
            parse(R"({"version":1,"emitters":[{"texture":"a.jpg","rate":1,"position":)" + value + "}]}");
        return result.value().front().position;
    };
    // Elements after the third are ignored, whereas too few, or one of the wrong type, put the
    // whole vector back to its default.
    EXPECT_EQ(positionOf("[1,2,3,4]"), (zq::Vec3{1, 2, 3}));
    EXPECT_EQ(positionOf("[1,2]"), zq::Vec3{});
    EXPECT_EQ(positionOf(R"([1,2,"3"])"), zq::Vec3{});
    // A component that is too large is not clamped as single numbers are: 1e6 discards the 1 and
    // the 2 as well, while -100000 is still accepted.
    EXPECT_EQ(positionOf("[1,2,1e6]"), zq::Vec3{});
    EXPECT_EQ(positionOf("[-100000,2,3]"), (zq::Vec3{-100000, 2, 3}));
    EXPECT_EQ(positionOf("{}"), zq::Vec3{});

    // The keys are given in the order 0.5, 0.1 and come back sorted by time. The two-element value
    // therefore ends up at index 1, where it has become the default white instead of removing its
    // key.
    const ParticleEmitterDef colour =
        emitterWith(R"("color":[{"time":0.5,"value":[0.2,0.4]},{"time":0.1,"value":[0.1,0.2,0.3]}])");
    ASSERT_EQ(colour.color.size(), 2u);
    EXPECT_EQ(colour.color[0].value, (zq::Vec3{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(colour.color[1].value, (zq::Vec3{1, 1, 1}));
}

TEST(ParticleEffectsTest, tracksAreCappedClampedAndStablySorted)
{
    // Of the seven entries, the bare 7 and the one without a value are dropped, which leaves five.
    // Time 1.5 is clamped to 1 and -1 to 0, so the last entry of the file sorts to the front.
    const ParticleEmitterDef sorted = emitterWith(
        R"("alpha":[{"time":0.8,"value":0.5},{"time":0.2,"value":0.1},7,{"time":0.3},{"time":0.2,"value":0.2},)"
        R"({"time":1.5,"value":1e9},{"time":-1,"value":"x"}])");
    ASSERT_EQ(sorted.alpha.size(), 5u);
    const float times[] = {0.0f, 0.2f, 0.2f, 0.8f, 1.0f};
    // The two keys at time 0.2 must keep their file order, 0.1 before 0.2; a sort that is not
    // stable could swap them. The text "x" gives the default of 1, and 1e9 is clamped to 100000.
    const float values[] = {1.0f, 0.1f, 0.2f, 0.5f, 100000.0f};
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(sorted.alpha[i].time, times[i]) << i;
        EXPECT_FLOAT_EQ(sorted.alpha[i].value, values[i]) << i;
    }

    // All 40 keys share time 0 and carry their index as value, so the values show which keys were
    // kept.
    std::string many = R"("cell":[)";
    for (int i = 0; i < 40; ++i)
    {
        many += (i == 0 ? "" : ",") + std::string(R"({"time":0,"value":)") + std::to_string(i) + "}";
    }
    const ParticleEmitterDef capped = emitterWith(many + "]");
    ASSERT_EQ(capped.cell.size(), 32u);
    // A last value of 31 means that the first 32 keys stay and the later ones are cut.
    EXPECT_EQ(capped.cell.back().value, 31.0f);

    // A track without a usable entry, one that is not an array and one that is absent all end as a
    // single default key, not as an empty track.
    const ParticleEmitterDef defaults = emitterWith(R"("alpha":[1,2],"cell":"x")");
    ASSERT_EQ(defaults.alpha.size(), 1u);
    EXPECT_EQ(defaults.alpha[0].value, 1.0f);
    ASSERT_EQ(defaults.cell.size(), 1u);
    EXPECT_EQ(defaults.cell[0].value, 0.0f);
    ASSERT_EQ(defaults.scale.size(), 1u);
    EXPECT_EQ(defaults.scale[0].value, (zq::Vec2{6, 6}));
    ASSERT_EQ(defaults.color.size(), 1u);
    EXPECT_EQ(defaults.color[0].value, (zq::Vec3{1, 1, 1}));

    // A key without a time is kept, but a value must be there. A short or mistyped pair becomes
    // the default 6, 6 as a whole, while in [2,3e9,0] the third number is ignored and the second
    // is clamped.
    const ParticleEmitterDef scale =
        emitterWith(R"("scale":[{"value":[1]},{"value":[2,"3"]},{"value":[2,3e9,0]},{"value":[2,null]}])");
    ASSERT_EQ(scale.scale.size(), 4u);
    EXPECT_EQ(scale.scale[0].value, (zq::Vec2{6, 6}));
    EXPECT_EQ(scale.scale[1].value, (zq::Vec2{6, 6}));
    EXPECT_EQ(scale.scale[2].value, (zq::Vec2{2, 100000}));
    EXPECT_EQ(scale.scale[3].value, (zq::Vec2{6, 6}));
}

TEST(ParticleEffectsTest, sizeCapAppliesBeforeParsing)
{
    // Spaces after the root object are still valid JSON, so the padding changes nothing but the
    // size. The subtraction is unsigned, which requires the cap to be no smaller than the unpadded
    // text.
    std::string atLimit = oneEmitter("");
    atLimit.append(zq::kMaxParticleEffectsFileBytes - atLimit.size(), ' ');
    EXPECT_TRUE(parse(atLimit).has_value());
    // Over the limit the file is refused even though it is valid JSON.
    EXPECT_FALSE(parse(atLimit + " ").has_value());
    std::string big = oneEmitter("");
    big.append(600 * 1024, ' ');
    EXPECT_FALSE(parse(big).has_value());
}

} // namespace
