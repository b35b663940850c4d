// The interface canvas: virtual-screen scaling, face choice and rebuilding, clipping and quad building.
#include "graphics/UiCanvas.hpp"

#include "graphics/FontFiles.hpp"
#include "graphics/Samplers.hpp"
#include "graphics/Texture.hpp"
#include "platform/Log.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace zq
{
namespace
{

// Turns interface draw calls given in virtual-screen units into pixel quads in one sprite batch. A
// frame starts with beginFrame, which empties the batch and, after a change of window size or
// font, recomputes the scales and rebuilds stale faces; then come the draw calls, upload and
// render. Measuring and drawing pick their face through the same choice functions, so widths agree
// with what is drawn. While recording is on, draw calls are also logged in virtual units, before
// any clipping.
constexpr float kItalicShear = 0.2f;
// Below this a face is not worth building; the fallback sizes stop here.
constexpr float kSmallestFallbackSize = 6.0f;

SpriteVertex corner(float x, float y, float u, float v, std::uint32_t colour)
{
    return SpriteVertex{x, y, 0.0f, u, v, colour};
}

} // namespace

UiCanvas::UiCanvas(std::vector<std::uint8_t> regularFont, float fontHeight)
    : batch(16384, false, "interface"), mRegularBytes(std::move(regularFont)), mFontHeight(fontHeight)
{
}

// The faces dropped here are built by the next beginFrame: a stored size of 0 by 0 makes its
// unchanged-size test fail. Until then render draws nothing. The large face goes too, since it may
// have been made from these bytes.
void UiCanvas::setFont(std::vector<std::uint8_t> bytes, float fontHeight, bool bold, bool italic)
{
    mRegularBytes = std::move(bytes);
    mFontHeight = fontHeight;
    mBoldSetting = bold;
    mItalic = italic;
    mRegular.reset();
    mBold.reset();
    mLarge.reset();
    mWidth = 0;
    mHeight = 0;
}

// The large face is made from the bold bytes when no brand font is set, so it has to be rebuilt
// with the bold one.
void UiCanvas::setBoldFont(std::vector<std::uint8_t> bytes)
{
    mBoldBytes = std::move(bytes);
    mBold.reset();
    mLarge.reset();
    mWidth = 0;
    mHeight = 0;
}

void UiCanvas::setBrandFont(std::vector<std::uint8_t> bytes, float brandFactor, float largeFactor)
{
    mBrandBytes = std::move(bytes);
    mBrandFactor = brandFactor;
    mLargeFactor = largeFactor;
    mLarge.reset();
    mBrand.reset();
    mWidth = 0;
    mHeight = 0;
}

// Grows with the window but never falls below the size at 768 rows, and is rounded to whole
// pixels. A font height of 12 gives 17 at 1080 rows (12 * 1.40625 = 16.875) and 12 at 600.
float UiCanvas::textSize(std::int32_t windowHeight, float fontHeight)
{
    return std::round(std::max(static_cast<float>(windowHeight) / 768.0f, 1.0f) * fontHeight);
}

// Uses the height the face was really built at, which can be less than asked after a fallback in
// rebuild. The negated comparison also turns away a NaN height.
float UiCanvas::fontFactor() const
{
    if (mRegular == nullptr || !(mFontHeight > 0.0f))
    {
        return 1.0f;
    }
    return mRegular->pixelHeight() / mFontHeight;
}

void UiCanvas::beginFrame(std::int32_t width, std::int32_t height)
{
    batch.clear();
    calls.clear();
    if (width == mWidth && height == mHeight)
    {
        return;
    }
    // Stored before the faces are built, so a face that fails is tried again at the next size or
    // font change and not on each frame.
    mWidth = width;
    mHeight = height;
    // At least 1 pixel, so the scales stay above zero; measured widths and heights are divided by
    // them later.
    scaleX = static_cast<float>(std::max(width, 1)) / kVirtualWidth;
    scaleY = static_cast<float>(std::max(height, 1)) / kVirtualHeight;

    const float size = textSize(height, mFontHeight);
    const auto stale = [](const std::unique_ptr<Font>& face, float wanted)
    { return face == nullptr || face->pixelHeight() != wanted; };
    if (!mRegularBytes.empty() && stale(mRegular, size))
    {
        rebuild(mRegular, mRegularBytes, size, "regular");
    }
    if (!mBoldBytes.empty() && stale(mBold, size))
    {
        rebuild(mBold, mBoldBytes, size, "bold");
    }
    // Order of choice for the large face: brand, bold, regular. largeTextFace relies on it to
    // decide about synthetic bold.
    const std::vector<std::uint8_t>& largeBytes =
        !mBrandBytes.empty() ? mBrandBytes : (!mBoldBytes.empty() ? mBoldBytes : mRegularBytes);
    const float largeSize = std::round(size * mLargeFactor);
    if (!largeBytes.empty() && stale(mLarge, largeSize))
    {
        rebuild(mLarge, largeBytes, largeSize, "large");
    }
    const float brandSize = std::round(size * mBrandFactor);
    if (!mBrandBytes.empty() && stale(mBrand, brandSize))
    {
        rebuild(mBrand, mBrandBytes, brandSize, "brand");
    }
}

// A face is replaced only once its new atlas exists. When it cannot be built the previous face stays; without
// one, smaller sizes are tried, and last the default font carried in the program.
void UiCanvas::rebuild(std::unique_ptr<Font>& face, const std::vector<std::uint8_t>& bytes, float size,
                       const char* name)
{
    try
    {
        face = std::make_unique<Font>(bytes, size);
        return;
    }
    catch (const std::exception& error)
    {
        platform::logRenderWarning("The %s font at %g px: %s", name, static_cast<double>(size), error.what());
    }
    if (face != nullptr)
    {
        platform::logRenderWarning("Keeping the %s font at %g px", name, static_cast<double>(face->pixelHeight()));
        return;
    }
    // Each try halves the size and rounds down: from 40 px it tries 20 and 10, then stops because
    // 5 is under the limit.
    for (float smaller = std::floor(size * 0.5f); smaller >= kSmallestFallbackSize;
         smaller = std::floor(smaller * 0.5f))
    {
        try
        {
            face = std::make_unique<Font>(bytes, smaller);
            platform::logRenderWarning("The %s font is drawn at %g px", name, static_cast<double>(smaller));
            return;
        }
        catch (const std::exception&)
        {
        }
    }
    // The default font is tried at the full size again. If that fails too, face stays null, which
    // the drawing and measuring methods accept.
    try
    {
        const std::vector<std::uint8_t> fallback = defaultFont();
        face = std::make_unique<Font>(fallback, size);
        platform::logRenderWarning("The %s font falls back to the default font", name);
    }
    catch (const std::exception& error)
    {
        platform::logRenderWarning("The %s font is left out: %s", name, error.what());
    }
}

// With the bold setting on but no bold face, the regular one carries the synthetic flag, which
// makes drawWith draw it twice, one pixel apart.
UiCanvas::FaceChoice UiCanvas::textFace() const
{
    if (mBoldSetting && mBold != nullptr)
    {
        return {mBold.get(), false};
    }
    return {mRegular.get(), mBoldSetting};
}

UiCanvas::FaceChoice UiCanvas::boldTextFace() const
{
    if (mBold != nullptr)
    {
        return {mBold.get(), false};
    }
    return {mRegular.get(), true};
}

// Thickened only when the face was made from the regular bytes. No other face stands in for it: a
// null one draws nothing.
UiCanvas::FaceChoice UiCanvas::largeTextFace() const
{
    return {mLarge.get(), mBoldBytes.empty() && mBrandBytes.empty()};
}

UiCanvas::FaceChoice UiCanvas::brandTextFace() const
{
    if (mBrand != nullptr)
    {
        return {mBrand.get(), false};
    }
    if (mBold != nullptr)
    {
        return {mBold.get(), false};
    }
    return {mRegular.get(), true};
}

// The face measures in pixels; dividing by scaleX gives virtual units. The extra pixel is the
// offset of the second synthetic-bold pass.
float UiCanvas::widthWith(FaceChoice choice, std::string_view text) const
{
    if (choice.face == nullptr)
    {
        return 0.0f;
    }
    return (choice.face->textWidth(text) + (choice.syntheticBold ? 1.0f : 0.0f)) / scaleX;
}

void UiCanvas::drawWith(FaceChoice choice, float x, float y, std::string_view text, std::uint32_t colour,
                        std::uint32_t background)
{
    if (choice.face == nullptr)
    {
        return;
    }
    const float px = std::round(x * scaleX);
    const float py = std::round(y * scaleY);
    // A background with a zero alpha byte is skipped. The rectangle is added before the glyphs so
    // that it lies under them, and straight through addRect, so it is neither clipped nor logged
    // on its own.
    if ((background >> 24) != 0)
    {
        addRect(px, py, px + choice.face->textWidth(text), py + choice.face->lineHeight(), background);
    }
    const float shear = mItalic ? kItalicShear : 0.0f;
    choice.face->draw(batch, px, py, text, colour, shear);
    if (choice.syntheticBold)
    {
        choice.face->draw(batch, px + 1.0f, py, text, colour, shear);
    }
}

// Stores the measured box in virtual units, with the position as given, not rounded. Without a
// face the call is still logged, with a width and height of 0.
void UiCanvas::recordText(UiCall::Face face, FaceChoice choice, float x, float y, std::string_view text,
                          std::uint32_t colour, std::uint32_t background)
{
    if (!recording)
    {
        return;
    }
    UiCall call;
    call.kind = UiCall::Kind::Text;
    const float height = choice.face != nullptr ? choice.face->lineHeight() / scaleY : 0.0f;
    call.rect = {x, y, widthWith(choice, text), height};
    call.colour = colour;
    call.background = background;
    call.text.assign(text);
    call.face = face;
    calls.push_back(std::move(call));
}

void UiCanvas::drawText(float x, float y, std::string_view text, std::uint32_t colour, std::uint32_t background)
{
    recordText(UiCall::Face::Text, textFace(), x, y, text, colour, background);
    drawWith(textFace(), x, y, text, colour, background);
}

void UiCanvas::drawBoldText(float x, float y, std::string_view text, std::uint32_t colour, std::uint32_t background)
{
    recordText(UiCall::Face::Bold, boldTextFace(), x, y, text, colour, background);
    drawWith(boldTextFace(), x, y, text, colour, background);
}

void UiCanvas::drawLargeText(float x, float y, std::string_view text, std::uint32_t colour)
{
    recordText(UiCall::Face::Large, largeTextFace(), x, y, text, colour, 0);
    drawWith(largeTextFace(), x, y, text, colour, 0);
}

void UiCanvas::drawBrandText(float x, float y, std::string_view text, std::uint32_t colour)
{
    recordText(UiCall::Face::Brand, brandTextFace(), x, y, text, colour, 0);
    drawWith(brandTextFace(), x, y, text, colour, 0);
}

void UiCanvas::drawStars(float x, float y, std::size_t count, std::uint32_t colour)
{
    const FaceChoice choice = textFace();
    if (recording)
    {
        recordText(UiCall::Face::Text, choice, x, y, std::string(count, '*'), colour, 0);
        // recordText measured the text as ordinary asterisks, but stars have their own width, so
        // the log entry just added is corrected. A last entry surely exists here because recording
        // was tested above.
        calls.back().rect.width = starsWidth(count);
    }
    if (choice.face == nullptr)
    {
        return;
    }
    const float px = std::round(x * scaleX);
    const float py = std::round(y * scaleY);
    const float shear = mItalic ? kItalicShear : 0.0f;
    choice.face->drawStars(batch, px, py, count, colour, shear);
    if (choice.syntheticBold)
    {
        choice.face->drawStars(batch, px + 1.0f, py, count, colour, shear);
    }
}

float UiCanvas::starsWidth(std::size_t count) const
{
    const FaceChoice choice = textFace();
    if (choice.face == nullptr)
    {
        return 0.0f;
    }
    return (choice.face->starsWidth(count) + (choice.syntheticBold ? 1.0f : 0.0f)) / scaleX;
}

float UiCanvas::textWidth(std::string_view text) const
{
    return widthWith(textFace(), text);
}

float UiCanvas::boldTextWidth(std::string_view text) const
{
    return widthWith(boldTextFace(), text);
}

float UiCanvas::largeTextWidth(std::string_view text) const
{
    return widthWith(largeTextFace(), text);
}

float UiCanvas::brandTextWidth(std::string_view text) const
{
    return widthWith(brandTextFace(), text);
}

float UiCanvas::lineHeight() const
{
    return mRegular != nullptr ? mRegular->lineHeight() / scaleY : 0.0f;
}

float UiCanvas::largeLineHeight() const
{
    return mLarge != nullptr ? mLarge->lineHeight() / scaleY : 0.0f;
}

float UiCanvas::brandLineHeight() const
{
    const Font* face = mBrand != nullptr ? mBrand.get() : mRegular.get();
    return face != nullptr ? face->lineHeight() / scaleY : 0.0f;
}

// An untextured quad in pixels: world-clamp sampling, alpha blending, no alpha test.
void UiCanvas::addRect(float left, float top, float right, float bottom, std::uint32_t colour)
{
    SpriteQuad quad;
    quad.samplerKind = 1;
    quad.blend = 1;
    quad.vertices = {corner(left, top, 0.0f, 0.0f, colour), corner(right, top, 1.0f, 0.0f, colour),
                     corner(right, bottom, 1.0f, 1.0f, colour), corner(left, bottom, 0.0f, 1.0f, colour)};
    batch.add(quad);
}

void UiCanvas::fillRect(float x, float y, float width, float height, std::uint32_t colour)
{
    if (recording)
    {
        UiCall call;
        call.kind = UiCall::Kind::FillRect;
        call.rect = {x, y, width, height};
        call.colour = colour;
        calls.push_back(std::move(call));
    }
    float x0 = x;
    float y0 = y;
    float x1 = x + width;
    float y1 = y + height;
    // Clipped in virtual units before scaling. A rectangle outside the screen, or one without a
    // positive width and height, is dropped here.
    if (clip)
    {
        x0 = std::max(x0, 0.0f);
        y0 = std::max(y0, 0.0f);
        x1 = std::min(x1, kVirtualWidth);
        y1 = std::min(y1, kVirtualHeight);
        if (x0 >= x1 || y0 >= y1)
        {
            return;
        }
    }
    // The edges are rounded, not the width, so rectangles that share an edge meet without a gap or
    // overlap.
    addRect(std::round(scaleX * x0), std::round(scaleY * y0), std::round(scaleX * x1), std::round(scaleY * y1), colour);
}

void UiCanvas::drawImage(const Texture* texture, float x, float y, float width, float height, std::uint32_t colour,
                         UiRect& source, std::int32_t blend)
{
    if (recording)
    {
        UiCall call;
        call.kind = UiCall::Kind::Image;
        call.rect = {x, y, width, height};
        call.source = source;
        call.texture = texture;
        call.colour = colour;
        call.blend = blend;
        calls.push_back(std::move(call));
    }
    if (texture == nullptr)
    {
        return;
    }
    // Source rectangles are given in nominal texels, the texture size divided by its scale. A
    // texture 512 texels wide with scale 2 counts as 256; source x 64 and width 128 then give u
    // from 0.25 to 0.75.
    const std::int32_t scale = std::max(texture->scale, 1);
    const std::int32_t nominalWidth = texture->width / scale;
    const std::int32_t nominalHeight = texture->height / scale;
    if (nominalWidth < 1 || nominalHeight < 1)
    {
        return;
    }
    // A zero width or height means the whole picture, and the full rectangle is written back to
    // the caller's source. The log above holds the source as it was passed.
    if (source.width == 0.0f || source.height == 0.0f)
    {
        source = {0.0f, 0.0f, static_cast<float>(nominalWidth), static_cast<float>(nominalHeight)};
    }
    float u0 = source.x / static_cast<float>(nominalWidth);
    float u1 = (source.x + source.width) / static_cast<float>(nominalWidth);
    float v0 = source.y / static_cast<float>(nominalHeight);
    float v1 = (source.y + source.height) / static_cast<float>(nominalHeight);
    float x0 = x;
    float y0 = y;
    float x1 = x + width;
    float y1 = y + height;
    // Images with a negative width or height pass unclipped; a zero size must stay out too,
    // because the steps below divide by it.
    if (clip && width > 0.0f && height > 0.0f)
    {
        const float cx0 = std::max(x0, 0.0f);
        const float cy0 = std::max(y0, 0.0f);
        const float cx1 = std::min(x1, kVirtualWidth);
        const float cy1 = std::min(y1, kVirtualHeight);
        if (cx0 >= cx1 || cy0 >= cy1)
        {
            return;
        }
        // Texture coordinates per virtual unit, used to cut the picture where the rectangle was
        // cut. With x -10, width 40 and u from 0 to 1, the left edge moves to 0 and u0 becomes 10
        // * 0.025 = 0.25.
        const float du = (u1 - u0) / width;
        const float dv = (v1 - v0) / height;
        const float nu0 = u0 + (cx0 - x0) * du;
        const float nu1 = u0 + (cx1 - x0) * du;
        const float nv0 = v0 + (cy0 - y0) * dv;
        const float nv1 = v0 + (cy1 - y0) * dv;
        u0 = nu0;
        u1 = nu1;
        v0 = nv0;
        v1 = nv1;
        x0 = cx0;
        y0 = cy0;
        x1 = cx1;
        y1 = cy1;
    }
    const float left = std::round(scaleX * x0);
    const float top = std::round(scaleY * y0);
    const float right = std::round(scaleX * x1);
    const float bottom = std::round(scaleY * y1);
    SpriteQuad quad;
    quad.texture = texture;
    quad.samplerKind = 2;
    quad.blend = blend;
    quad.alphaTest = blend == 1;
    quad.vertices = {corner(left, top, u0, v0, colour), corner(right, top, u1, v0, colour),
                     corner(right, bottom, u1, v1, colour), corner(left, bottom, u0, v1, colour)};
    batch.add(quad);
}

// The angle is in degrees, and a positive one turns the picture counter-clockwise on screen. The
// clip setting is not consulted. The log keeps the box before rotation, without the angle.
void UiCanvas::drawRotatedImage(const Texture* texture, float centreX, float centreY, float width, float height,
                                float angle, std::uint32_t colour)
{
    if (recording)
    {
        UiCall call;
        call.kind = UiCall::Kind::RotatedImage;
        call.rect = {centreX - width * 0.5f, centreY - height * 0.5f, width, height};
        call.texture = texture;
        call.colour = colour;
        call.blend = 1;
        calls.push_back(std::move(call));
    }
    const float cx = scaleX * centreX;
    const float cy = scaleY * centreY;
    // Scaled to pixels before the rotation, so the picture stays a true rectangle even when scaleX
    // and scaleY differ.
    const float hw = width * 0.5f * scaleX;
    const float hh = height * 0.5f * scaleY;
    const float a = angle * 3.1415927f / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    // These offsets have y pointing up and run clockwise from the top left corner; the subtraction
    // from cy below turns them to the screen's downward y. At 90 degrees the middle of the right
    // edge, (hw, 0), lands at (cx, cy - hw), above the centre.
    const std::array<Vec2, 4> offsets{Vec2{-hw, hh}, Vec2{hw, hh}, Vec2{hw, -hh}, Vec2{-hw, -hh}};
    const std::array<Vec2, 4> uvs{Vec2{0.0f, 0.0f}, Vec2{1.0f, 0.0f}, Vec2{1.0f, 1.0f}, Vec2{0.0f, 1.0f}};
    SpriteQuad quad;
    quad.texture = texture;
    quad.samplerKind = 2;
    quad.blend = 1;
    quad.alphaTest = true;
    for (std::size_t i = 0; i < 4; ++i)
    {
        const Vec2 d = offsets[i];
        quad.vertices[i] = corner(cx + d.x * c - d.y * s, cy - (d.x * s + d.y * c), uvs[i].x, uvs[i].y, colour);
    }
    batch.add(quad);
}

// Corners are scaled but neither rounded nor clipped, and each takes the texture coordinate of the
// same index. A null texture is accepted and switches the alpha test off.
void UiCanvas::drawQuad(const Texture* texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uvs,
                        std::uint32_t colour, std::int32_t blend, bool pixelSampling)
{
    if (recording)
    {
        UiCall call;
        call.kind = UiCall::Kind::Quad;
        float left = corners[0].x;
        float top = corners[0].y;
        float right = left;
        float bottom = top;
        for (const Vec2& point : corners)
        {
            left = std::min(left, point.x);
            top = std::min(top, point.y);
            right = std::max(right, point.x);
            bottom = std::max(bottom, point.y);
        }
        call.rect = {left, top, right - left, bottom - top};
        call.texture = texture;
        call.colour = colour;
        call.blend = blend;
        calls.push_back(std::move(call));
    }
    SpriteQuad quad;
    quad.texture = texture;
    quad.samplerKind = pixelSampling ? 3 : 2;
    quad.blend = blend;
    quad.alphaTest = blend == 1 && texture != nullptr;
    for (std::size_t i = 0; i < 4; ++i)
    {
        quad.vertices[i] = corner(corners[i].x * scaleX, corners[i].y * scaleY, uvs[i].x, uvs[i].y, colour);
    }
    batch.add(quad);
}

void UiCanvas::drawImageSkewed(const Texture* texture, float x, float y, float width, float height, UiRect uv,
                               std::uint32_t colour, std::int32_t blend)
{
    if (recording)
    {
        UiCall call;
        call.kind = UiCall::Kind::SkewedImage;
        call.rect = {x, y, width, height};
        call.source = uv;
        call.texture = texture;
        call.colour = colour;
        call.blend = blend;
        calls.push_back(std::move(call));
    }
    const float left = std::round(scaleX * x);
    const float top = std::round(scaleY * y);
    const float right = std::round(scaleX * (x + width));
    const float bottom = std::round(scaleY * (y + height));
    // The screen rectangle stays upright; only the texture coordinates, which uv gives directly
    // and not in texels, are slanted. With uv.y 0 and height 1, the left edge samples v from 0.25
    // to 0.75 and the right edge from 0 to 1, so the picture looks taller towards the left.
    const float quarter = uv.height * 0.25f;
    SpriteQuad quad;
    quad.texture = texture;
    quad.samplerKind = 0;
    quad.blend = blend;
    quad.alphaTest = blend == 1;
    quad.vertices = {corner(left, top, uv.x, uv.y + quarter, colour), corner(right, top, uv.x + uv.width, uv.y, colour),
                     corner(right, bottom, uv.x + uv.width, uv.y + uv.height, colour),
                     corner(left, bottom, uv.x, uv.y + uv.height - quarter, colour)};
    batch.add(quad);
}

void UiCanvas::upload()
{
    batch.upload();
}

void UiCanvas::render(const Samplers& samplers, const Texture& fallback, int layer)
{
    // Nothing is drawn before the first beginFrame, after a font change without one, or for a
    // window with no area.
    if (mWidth < 1 || mHeight < 1)
    {
        return;
    }
    // Maps pixels to clip space with y downwards: (0, 0) goes to (-1, 1) and (mWidth, mHeight) to
    // (1, -1). The vertices are already in pixels, so scaleX and scaleY play no part here.
    Matrix4x4 projection;
    projection.m[0] = 2.0f / static_cast<float>(mWidth);
    projection.m[5] = -2.0f / static_cast<float>(mHeight);
    projection.m[12] = -1.0f;
    projection.m[13] = 1.0f;
    batch.render(projection, 0, 0, mWidth, mHeight, samplers, fallback, layer);
}

} // namespace zq
