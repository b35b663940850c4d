// Reading of particle-effect files: strict JSON without exceptions, every number defaulted and clamped.
#include "graphics/ParticleEffects.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace zq
{

namespace
{

using Json = nlohmann::json;

// Bounds track numbers and vector elements on both sides of zero: trackNumber clamps to it, while
// readVector rejects what lies beyond it.
constexpr double kTrackLimit = 100000.0;

/// The member's finite number, or nothing when it is missing or not one.
std::optional<double> finiteNumber(const Json* value)
{
    // Accepting null lets callers pass the result of member() straight in. Booleans and numeric
    // strings are not numbers here, so "5" counts as missing.
    if (value == nullptr || !value->is_number())
    {
        return std::nullopt;
    }
    const double number = value->get<double>();
    // A NaN would pass through std::clamp unchanged, since both its comparisons are false, and
    // readInt's cast of it would be undefined.
    if (!std::isfinite(number))
    {
        return std::nullopt;
    }
    return number;
}

// The pointer refers into the parsed document and must not outlive it. A member whose value is
// JSON null still gives a non-null pointer, so present and usable are separate questions.
const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The fallback is returned as given, without clamping, so each caller must pass one inside its own
// range.
float readFloat(const Json& object, const char* key, double fallback, double low, double high)
{
    const std::optional<double> number = finiteNumber(member(object, key));
    return static_cast<float>(number ? std::clamp(*number, low, high) : fallback);
}

std::int32_t readInt(const Json& object, const char* key, std::int32_t fallback, double low, double high)
{
    const std::optional<double> number = finiteNumber(member(object, key));
    // Clamping comes before the cast so that a huge number cannot overflow the integer. With the
    // range 1 to 64, 1e12 gives 64, 2.9 gives 2 and 0.5 gives 1.
    return number ? static_cast<std::int32_t>(std::trunc(std::clamp(*number, low, high))) : fallback;
}

float trackNumber(const Json* value, float fallback)
{
    const std::optional<double> number = finiteNumber(value);
    return number ? static_cast<float>(std::clamp(*number, -kTrackLimit, kTrackLimit)) : fallback;
}

/// Position and colours: the first three elements, each a finite number within the track limit, or the
/// fallback as a whole.
Vec3 readVector(const Json* value, Vec3 fallback)
{
    if (value == nullptr || !value->is_array() || value->size() < 3)
    {
        return fallback;
    }
    float parts[3] = {};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const std::optional<double> number = finiteNumber(&(*value)[i]);
        // Unlike trackNumber, an element out of range is not clamped: [1, 200000, 3] gives the
        // whole fallback, not (1, 100000, 3). Elements after the third are ignored.
        if (!number || std::fabs(*number) > kTrackLimit)
        {
            return fallback;
        }
        parts[i] = static_cast<float>(*number);
    }
    return {parts[0], parts[1], parts[2]};
}

// A pair with a non-numeric half is replaced whole, but range is handled per component: [3, "x"]
// gives (6, 6), and [3, 200000] gives (3, 100000).
Vec2 readScale(const Json* value)
{
    constexpr float kDefault = 6.0f;
    if (value == nullptr || !value->is_array() || value->size() < 2 || !(*value)[0].is_number() ||
        !(*value)[1].is_number())
    {
        return {kDefault, kDefault};
    }
    return {trackNumber(&(*value)[0], kDefault), trackNumber(&(*value)[1], kDefault)};
}

/// Reads up to the first usable keys of a track; a track without any gives its single default key. The keys
/// end sorted by time, equal times in file order.
template <typename Key, typename ReadValue>
std::vector<Key> readTrack(const Json& object, const char* name, Key fallback, ReadValue readValue)
{
    std::vector<Key> keys;
    const Json* track = member(object, name);
    if (track != nullptr && track->is_array())
    {
        for (const Json& element : *track)
        {
            // Skipped elements do not count towards the limit. The cut is made in file order,
            // before sorting, so an early key written late in a long track is lost.
            if (keys.size() == kMaxParticleTrackKeys)
            {
                break;
            }
            if (!element.is_object())
            {
                continue;
            }
            const Json* value = member(element, "value");
            // Only an absent value skips the element. One of the wrong type keeps its key and
            // takes readValue's default: an alpha value of "x" at time 0.5 becomes 1 at 0.5.
            if (value == nullptr)
            {
                continue;
            }
            Key key;
            const std::optional<double> time = finiteNumber(member(element, "time"));
            key.time = static_cast<float>(time ? std::clamp(*time, 0.0, 1.0) : 0.0);
            key.value = readValue(value);
            keys.push_back(key);
        }
    }
    // Guarantees that a returned track has at least one key.
    if (keys.empty())
    {
        keys.push_back(fallback);
    }
    // Clamping can make times equal: 1.2 and 1.5 both become 1, and the stable sort then keeps
    // them in file order.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    return keys;
}

// Requires that `e` is an object with a string "texture": the const operator[] must not be used on
// a missing key, and get would throw on another type. readParticleEffects checks both first.
ParticleEmitterDef readEmitter(const Json& e)
{
    ParticleEmitterDef d;
    d.texture = e["texture"].get<std::string>();
    d.position = readVector(member(e, "position"), Vec3{});
    d.upAxis = readInt(e, "upAxis", 2, 1, 2);
    d.bone = readInt(e, "bone", 0, 0, 65535);
    d.emitterType = readInt(e, "emitterType", 1, 1, 2);
    d.particleType = readInt(e, "particleType", 0, 0, 255);
    d.blending = readInt(e, "blending", 4, 0, 7);
    d.columns = readInt(e, "columns", 1, 1, 64);
    d.rows = readInt(e, "rows", 1, 1, 64);
    // A missing, unusable or negative rate ends as 0, which makes readParticleEffects leave the
    // emitter out.
    d.rate = readFloat(e, "rate", 0.0, 0.0, 100.0);
    d.rateVariation = readFloat(e, "rateVariation", 0.0, -1.0, 1.0);
    // The lower bound keeps the lifespan above zero even when the file says 0 or less.
    d.lifespan = readFloat(e, "lifespan", 1.0, 0.05, 30.0);
    d.lifespanVariation = readFloat(e, "lifespanVariation", 0.0, -0.95, 5.0);
    d.speed = readFloat(e, "speed", 0.0, -2400.0, 2400.0);
    d.speedVariation = readFloat(e, "speedVariation", 0.0, -1.0, 1.0);
    d.horizontalRange = readFloat(e, "horizontalRange", 0.0, -3.142, 3.142);
    d.verticalRange = readFloat(e, "verticalRange", 0.0, -3.142, 3.142);
    d.gravity = readFloat(e, "gravity", 0.0, -6000.0, 6000.0);
    d.areaLength = readFloat(e, "areaLength", 0.0, 0.0, 2400.0);
    d.areaWidth = readFloat(e, "areaWidth", 0.0, 0.0, 2400.0);
    d.color = readTrack(e, "color", ParticleColorKey{0.0f, Vec3{1, 1, 1}},
                        [](const Json* v) {
                            return readVector(v, Vec3{1, 1, 1});
                        });
    // The default appears twice for two cases: the key stands in for a track without usable keys,
    // the reader's 1 for a single unusable value.
    d.alpha = readTrack(e, "alpha", ParticleFloatKey{0.0f, 1.0f}, [](const Json* v) { return trackNumber(v, 1.0f); });
    d.scale = readTrack(e, "scale", ParticleScaleKey{0.0f, Vec2{6, 6}}, readScale);
    d.cell = readTrack(e, "cell", ParticleFloatKey{0.0f, 0.0f}, [](const Json* v) { return trackNumber(v, 0.0f); });
    return d;
}

} // namespace

bool isParticleTextureName(std::string_view name)
{
    // Refusing separators and the colon keeps directories and drive prefixes out of the name. The
    // 31 bytes include the extension.
    if (name.empty() || name.size() > 31 || name.find_first_of("/\\:") != std::string_view::npos)
    {
        return false;
    }
    // Extensions match in all lower or all upper case only, so "a.Tga" is refused.
    for (const std::string_view extension : {".tga", ".TGA", ".jpg", ".JPG"})
    {
        if (name.ends_with(extension))
        {
            return true;
        }
    }
    return false;
}

// Nothing means the file was rejected, and one malformed emitter is enough for that. An empty list
// is a valid result: no emitter had a rate above 0.
std::optional<std::vector<ParticleEmitterDef>> readParticleEffects(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty() || bytes.size() > kMaxParticleEffectsFileBytes)
    {
        return std::nullopt;
    }
    // The last two arguments turn off exceptions and comments, so a syntax error comes back as a
    // discarded value, tested next.
    const Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, false, false);
    if (root.is_discarded() || !root.is_object())
    {
        return std::nullopt;
    }
    const Json* version = member(root, "version");
    // Compared as a double, so 1 and 1.0 both pass; the type test must come first because get
    // throws on a non-number.
    if (version == nullptr || !version->is_number() || version->get<double>() != 1.0)
    {
        return std::nullopt;
    }
    const Json* emitters = member(root, "emitters");
    if (emitters == nullptr || !emitters->is_array() || emitters->size() > kMaxParticleEmitters)
    {
        return std::nullopt;
    }
    std::vector<ParticleEmitterDef> result;
    for (const Json& element : *emitters)
    {
        if (!element.is_object())
        {
            return std::nullopt;
        }
        const Json* texture = member(element, "texture");
        // The string test must precede get_ref, which throws on another type. Position only has to
        // be present: an unusable one, even null, is read as the zero vector.
        if (texture == nullptr || !texture->is_string() || member(element, "position") == nullptr ||
            !isParticleTextureName(texture->get_ref<const std::string&>()))
        {
            return std::nullopt;
        }
        ParticleEmitterDef definition = readEmitter(element);
        // Tested after validation, so a malformed emitter rejects the file even if its rate is 0.
        if (definition.rate > 0.0f)
        {
            result.push_back(std::move(definition));
        }
    }
    return result;
}

} // namespace zq
