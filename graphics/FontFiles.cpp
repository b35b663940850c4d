// Font lookup by family through fontconfig (its only caller), whole-file reads and the carried fonts.
#include "graphics/FontFiles.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

namespace zq::fonts
{
// Turns a family name into font bytes. Lookups by name end in findFace, which takes fontconfig's
// best match and drops it unless it really is the family and weight wanted. settledFamily runs
// that over the wanted name and then the fallbacks; the bold face is looked up under the name it
// settled on, so regular and bold don't come from different families. With nothing installed,
// interfaceFonts hands out copies of the carried fonts declared here. No results are kept between
// calls, so each one matches and reads again.
extern const std::span<const unsigned char> cinzelSemiBold;
extern const std::span<const unsigned char> ralewayMedium;
extern const std::span<const unsigned char> ralewayBold;
} // namespace zq::fonts

namespace zq
{
namespace
{

struct PatternDeleter
{
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The result points into text, so the string must outlive every use of it.
const FcChar8* fcText(const std::string& text)
{
    return reinterpret_cast<const FcChar8*>(text.c_str());
}

// Matches a pattern built field by field: the family is one string value, never parsed as pattern syntax.
std::optional<FontBytes> findFace(std::string_view family, bool bold)
{
    if (family.empty() || FcInit() == FcFalse)
    {
        return std::nullopt;
    }
    // fontconfig needs a terminated string, which a string_view does not promise.
    const std::string wanted(family);
    Pattern pattern(FcPatternCreate());
    if (!pattern)
    {
        return std::nullopt;
    }
    FcPatternAddString(pattern.get(), FC_FAMILY, fcText(wanted));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // Order matters: the configuration's rules, then the defaults, complete the pattern, and
    // FcFontMatch expects both to have run.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch)
    {
        return std::nullopt;
    }
    // fontconfig always answers with some font; only the family asked for counts.
    bool sameFamily = false;
    FcChar8* name = nullptr;
    // A face can carry several family names, such as localised ones, so each is tried until
    // fontconfig reports no more.
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i)
    {
        if (FcStrCmpIgnoreCase(name, fcText(wanted)) == 0)
        {
            sameFamily = true;
            break;
        }
    }
    if (!sameFamily)
    {
        return std::nullopt;
    }
    // Stays regular when the match states no weight, which refuses a bold request. Demibold (180)
    // passes as bold, medium (100) does not.
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &weight);
    FcBool embolden = FcFalse;
    FcPatternGetBool(match.get(), FC_EMBOLDEN, 0, &embolden);
    // A family without a bold face answers with its regular one, often marked for synthetic emboldening and
    // given a bold weight: that is no bold file, and the canvas emboldens the regular face itself.
    if (bold && (weight < FC_WEIGHT_DEMIBOLD || embolden == FcTrue))
    {
        return std::nullopt;
    }
    // The string belongs to match, which must stay alive until the path is built.
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
    {
        return std::nullopt;
    }
    return readWholeFile(std::filesystem::path(reinterpret_cast<const char*>(file)));
}

// The family the interface settles on, the wanted one or else the first installed fallback, with its regular file.
struct SettledFamily
{
    std::string family;
    FontBytes regular;
};

// With the wanted family and Verdana missing but Tahoma installed, this gives "Tahoma" and its
// regular bytes. An empty name goes straight to the fallbacks, since findFace refuses it.
std::optional<SettledFamily> settledFamily(std::string_view family)
{
    if (auto found = findFace(family, false))
    {
        return SettledFamily{std::string(family), std::move(*found)};
    }
    for (const std::string_view fallback : kFallbackFontFamilies)
    {
        if (auto found = findFace(fallback, false))
        {
            return SettledFamily{std::string(fallback), std::move(*found)};
        }
    }
    return std::nullopt;
}

FontBytes copyOf(std::span<const unsigned char> bytes)
{
    return FontBytes(bytes.begin(), bytes.end());
}

} // namespace

std::optional<FontBytes> findFontFile(std::string_view family)
{
    return findFace(family, false);
}

std::optional<FontBytes> findBoldFontFile(std::string_view family)
{
    return findFace(family, true);
}

std::optional<FontBytes> loadFontFile(std::string_view family)
{
    std::optional<SettledFamily> settled = settledFamily(family);
    if (!settled)
    {
        return std::nullopt;
    }
    return std::move(settled->regular);
}

std::optional<FontBytes> loadBoldFontFile(std::string_view family)
{
    // The regular file is read here only to settle the name, then dropped.
    const std::optional<SettledFamily> settled = settledFamily(family);
    if (!settled)
    {
        return std::nullopt;
    }
    return findFace(settled->family, true);
}

InterfaceFonts interfaceFonts(std::string_view family)
{
    std::optional<SettledFamily> settled = settledFamily(family);
    if (!settled)
    {
        // Both carried faces are used together; an installed regular is never paired with the
        // carried bold.
        return {embeddedFont(1), embeddedFont(2)};
    }
    // Braces evaluate left to right, and moving the bytes out leaves the family name intact for
    // the bold lookup.
    return {std::move(settled->regular), findFace(settled->family, true).value_or(FontBytes{})};
}

std::vector<std::string> installedFontFamilies()
{
    std::vector<std::string> families;
    if (FcInit() == FcFalse)
    {
        return families;
    }
    // An empty pattern matches every installed font.
    Pattern pattern(FcPatternCreate());
    // Listed fonts carry only the properties named here, so whatever the loop reads must be in
    // this set.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
    if (!pattern || objects == nullptr)
    {
        if (objects != nullptr)
        {
            FcObjectSetDestroy(objects);
        }
        return families;
    }
    FcFontSet* set = FcFontList(nullptr, pattern.get(), objects);
    FcObjectSetDestroy(objects);
    if (set == nullptr)
    {
        return families;
    }
    for (int i = 0; i < set->nfont; ++i)
    {
        FcChar8* format = nullptr;
        FcChar8* family = nullptr;
        // Leaves out formats such as CFF, whose PostScript outlines isReadableFont refuses. Only a
        // font's first family name is listed.
        if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
            FcStrCmp(format, reinterpret_cast<const FcChar8*>("TrueType")) != 0 ||
            FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
        {
            continue;
        }
        // Copies the name, which the set owns and frees below.
        families.emplace_back(reinterpret_cast<const char*>(family));
    }
    FcFontSetDestroy(set);
    // unique removes only neighbouring duplicates, so the sort must come first.
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

FontBytes embeddedFont(int index)
{
    switch (index)
    {
    case 0:
        return copyOf(fonts::cinzelSemiBold);
    case 1:
        return copyOf(fonts::ralewayMedium);
    case 2:
        return copyOf(fonts::ralewayBold);
    default:
        return {};
    }
}

FontBytes defaultFont()
{
    return embeddedFont(1);
}

} // namespace zq
