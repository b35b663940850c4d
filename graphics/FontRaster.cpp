// Font atlases packed and rasterised by stb_truetype after a bounds check of the file; UTF-8 decoding.
#include "graphics/FontRaster.hpp"

#include "core/Constants.hpp"
#include "graphics/FontCheck.hpp"

// The packer's rectangles, which the glyph boxes are measured into and packed as.
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace zq
{
namespace
{

struct CodeRange
{
    std::int32_t first;
    std::int32_t count;
};

constexpr std::array<CodeRange, 6> kRanges{{
    {0x0020, 95},
    {0x00A0, 224},
    {0x0400, 96},
    {0x2010, 23},
    {0x20AC, 1},
    {0xFFFD, 1},
}};

const std::vector<std::int32_t>& codePointList()
{
    static const std::vector<std::int32_t> list = []
    {
        std::vector<std::int32_t> all;
        for (const CodeRange& range : kRanges)
        {
            for (std::int32_t i = 0; i < range.count; ++i)
            {
                all.push_back(range.first + i);
            }
        }
        return all;
    }();
    return list;
}

constexpr std::int32_t kReplacement = 0xFFFD;
constexpr int kFirstSide = 256;
constexpr int kLastSide = 4096;

// A range as packed: the atlas's code points at the face's size, and the mask star at its own.
struct PackRange
{
    std::int32_t first;
    std::int32_t count;
    float size;
};

// Where the mask star goes, in font units: how much larger than the face's '*' it is drawn (its ink as tall as
// the 'x'), and the middle of the 'x' above the baseline. Absent when either glyph has no outline.
struct StarFit
{
    float scale = 1.0f;
    float middle = 0.0f;
};

std::optional<StarFit> fitStar(const stbtt_fontinfo& info)
{
    int sx0 = 0;
    int sy0 = 0;
    int sx1 = 0;
    int sy1 = 0;
    int xx0 = 0;
    int xy0 = 0;
    int xx1 = 0;
    int xy1 = 0;
    if (stbtt_GetCodepointBox(&info, '*', &sx0, &sy0, &sx1, &sy1) == 0 ||
        stbtt_GetCodepointBox(&info, 'x', &xx0, &xy0, &xx1, &xy1) == 0 || sy1 <= sy0 || xy1 <= xy0)
    {
        return std::nullopt;
    }
    StarFit fit;
    fit.scale = std::clamp(static_cast<float>(xy1 - xy0) / static_cast<float>(sy1 - sy0), constants::kMaskStarSmallest,
                           constants::kMaskStarLargest);
    fit.middle = static_cast<float>(xy0 + xy1) * 0.5f;
    return fit;
}

} // namespace

std::int32_t decodeUtf8(std::string_view text, std::size_t& position)
{
    if (position >= text.size())
    {
        ++position;
        return kReplacement;
    }
    const auto lead = static_cast<std::uint8_t>(text[position++]);
    if (lead < 0x80)
    {
        return lead;
    }
    int following = 0;
    std::int32_t value = 0;
    if ((lead & 0xE0) == 0xC0)
    {
        following = 1;
        value = lead & 0x1F;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        following = 2;
        value = lead & 0x0F;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        following = 3;
        value = lead & 0x07;
    }
    else
    {
        return kReplacement;
    }
    for (int i = 0; i < following; ++i)
    {
        if (position >= text.size())
        {
            return kReplacement;
        }
        const auto next = static_cast<std::uint8_t>(text[position]);
        if ((next & 0xC0) != 0x80)
        {
            return kReplacement;
        }
        value = (value << 6) | (next & 0x3F);
        ++position;
    }
    return value;
}

FontRaster rasteriseFont(std::span<const std::uint8_t> bytes, float pixelHeight)
{
    if (!(pixelHeight > 0.0f) || !std::isfinite(pixelHeight) || !isReadableFont(bytes, codePointList()))
    {
        throw std::runtime_error("The font file cannot be read");
    }
    // Far past anything the largest atlas could hold, and large enough to overflow the glyph box arithmetic.
    if (pixelHeight > static_cast<float>(kLastSide))
    {
        throw std::runtime_error("The font is too large for its texture");
    }
    // The rasteriser takes a mutable pointer but only reads.
    auto* data = const_cast<unsigned char*>(bytes.data());
    stbtt_fontinfo info{};
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || stbtt_InitFont(&info, data, offset) == 0)
    {
        throw std::runtime_error("The font file cannot be read");
    }
    FontRaster raster;
    raster.pixelHeight = pixelHeight;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    raster.ascent = std::round(static_cast<float>(ascent) * scale);
    raster.lineHeight = std::round(static_cast<float>(ascent - descent + lineGap) * scale);

    std::vector<PackRange> packRanges;
    for (const CodeRange& range : kRanges)
    {
        packRanges.push_back({range.first, range.count, pixelHeight});
    }
    const std::optional<StarFit> star = fitStar(info);
    if (star)
    {
        packRanges.push_back({'*', 1, pixelHeight * star->scale});
    }

    // Every glyph cell must fit the largest atlas before the packer sees it: its cell sizes are narrow integers.
    const auto checkCell = [&](std::int32_t codePoint, float cellScale)
    {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        stbtt_GetGlyphBitmapBox(&info, stbtt_FindGlyphIndex(&info, codePoint), cellScale, cellScale, &x0, &y0, &x1,
                                &y1);
        if (x1 < x0 || y1 < y0)
        {
            throw std::runtime_error("The font file cannot be read");
        }
        if (x1 - x0 >= kLastSide || y1 - y0 >= kLastSide)
        {
            throw std::runtime_error("The font is too large for its texture");
        }
    };
    for (const std::int32_t codePoint : codePointList())
    {
        checkCell(codePoint, scale);
    }
    if (star)
    {
        checkCell('*', scale * star->scale);
    }

    // Glyph boxes are measured once; each atlas side then only packs them, and the glyphs are drawn once, into the
    // side that holds them all; drawing into every side tried drew a large font several times over. Each range is
    // measured, packed and drawn on its own, so the layout is the one a range-by-range pack gives.
    std::vector<stbtt_packedchar> packed(codePointList().size() + (star ? 1 : 0));
    std::vector<stbtt_pack_range> ranges(packRanges.size());
    std::vector<stbrp_rect> boxes(packed.size());
    std::vector<stbrp_rect> rects;
    bool measured = false;
    for (int side = kFirstSide; side <= kLastSide; side *= 2)
    {
        const auto sideSize = static_cast<std::size_t>(side);
        raster.coverage.assign(sideSize * sideSize, 0);
        stbtt_pack_context context;
        if (stbtt_PackBegin(&context, raster.coverage.data(), side, side, side, 1, nullptr) == 0)
        {
            throw std::runtime_error("The font is too large for its texture");
        }
        stbtt_PackSetOversampling(&context, 1, 1);
        if (!measured)
        {
            measured = true;
            std::size_t at = 0;
            for (std::size_t r = 0; r < packRanges.size(); ++r)
            {
                ranges[r].font_size = packRanges[r].size;
                ranges[r].first_unicode_codepoint_in_range = packRanges[r].first;
                ranges[r].num_chars = packRanges[r].count;
                ranges[r].chardata_for_range = packed.data() + at;
                stbtt_PackFontRangesGatherRects(&context, &info, &ranges[r], 1, boxes.data() + at);
                at += static_cast<std::size_t>(packRanges[r].count);
            }
        }
        // Drawing moves the boxes by the padding, so every side starts from the measured ones.
        rects = boxes;
        bool fitted = true;
        std::size_t at = 0;
        for (std::size_t r = 0; fitted && r < packRanges.size(); ++r)
        {
            stbrp_rect* first = rects.data() + at;
            stbtt_PackFontRangesPackRects(&context, first, packRanges[r].count);
            fitted =
                std::all_of(first, first + packRanges[r].count, [](const stbrp_rect& rect) { return rect.was_packed; });
            at += static_cast<std::size_t>(packRanges[r].count);
        }
        at = 0;
        for (std::size_t r = 0; fitted && r < packRanges.size(); ++r)
        {
            fitted = stbtt_PackFontRangesRenderIntoRects(&context, &info, &ranges[r], 1, rects.data() + at) != 0;
            at += static_cast<std::size_t>(packRanges[r].count);
        }
        stbtt_PackEnd(&context);
        if (!fitted)
        {
            continue;
        }
        raster.side = side;
        raster.codePoints = codePointList();
        const auto glyphOf = [](const stbtt_packedchar& c) -> FontGlyph
        {
            return {static_cast<float>(c.x0),
                    static_cast<float>(c.y0),
                    static_cast<float>(c.x1),
                    static_cast<float>(c.y1),
                    c.xoff,
                    c.yoff,
                    c.xadvance};
        };
        raster.glyphs.reserve(codePointList().size());
        for (std::size_t i = 0; i < codePointList().size(); ++i)
        {
            raster.glyphs.push_back(glyphOf(packed[i]));
        }
        if (star)
        {
            // Whole pixels from the pen and the baseline keep the star as sharp as the letters around it.
            FontGlyph mask = glyphOf(packed.back());
            const float inkWidth = mask.x1 - mask.x0;
            const float inkHeight = mask.y1 - mask.y0;
            const float gap = std::max(1.0f, std::round(inkHeight * constants::kMaskStarGap));
            mask.xoff = std::floor(gap * 0.5f);
            mask.yoff = std::round(-star->middle * scale - inkHeight * 0.5f);
            mask.xadvance = inkWidth + gap;
            raster.maskStar = mask;
        }
        return raster;
    }
    throw std::runtime_error("The font is too large for its texture");
}

} // namespace zq
