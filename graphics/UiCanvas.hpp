// The interface's drawing surface: images, rectangles and text laid out in a 640x480 virtual screen.
#pragma once

#include "core/Math.hpp"
#include "graphics/Font.hpp"
#include "graphics/SpriteBatch.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class Samplers;
class Texture;

/// A rectangle in virtual units (or texels for an image's source part).
struct UiRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    friend bool operator==(const UiRect&, const UiRect&) = default;
};

/// Whether two rectangles share some area; edges that only touch do not.
inline bool overlap(const UiRect& a, const UiRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/// One drawing call as the canvas received it: kept in `UiCanvas::calls` while `UiCanvas::recording` is set, so
/// that interface code can be checked without reading pixels.
struct UiCall
{
    enum class Kind : std::uint8_t
    {
        Text,
        FillRect,
        Image,
        RotatedImage,
        Quad,
        SkewedImage,
    };
    /// The face a text call asked for; None for every other kind.
    enum class Face : std::uint8_t
    {
        None,
        Text,
        Bold,
        Large,
        Brand,
    };

    Kind kind = Kind::FillRect;
    /// Text: (x, y, width, line height) in that face; images: the target rectangle; quads: the corners' bounds.
    UiRect rect;
    /// Images: the source as given (an empty width or height asks for the whole texture); skewed images: uv.
    UiRect source;
    const Texture* texture = nullptr;
    std::uint32_t colour = 0;
    std::uint32_t background = 0; ///< text only
    std::int32_t blend = 0;
    std::string text;
    Face face = Face::None;
};

/// Scales the 640x480 virtual screen (origin top left) to the window's pixels and keeps four text faces
/// (regular, bold, large, brand) at a pixel size that follows the window height. Colours are packed RGBA with red
/// in the lowest byte. Per frame: beginFrame, drawing calls, upload, render inside the pass (once per layer).
///
/// A face that cannot be built (bytes that are not a font, or glyphs too large for the biggest atlas) never
/// ends the program: the face keeps its previous atlas, or else is built at a smaller size, or else from the
/// default font carried in the program; each such case is logged. Main thread only.
class UiCanvas
{
public:
    static constexpr float kVirtualWidth = 640.0f;
    static constexpr float kVirtualHeight = 480.0f;

    /// Takes the regular font's bytes (may be empty: no text) and the pixel height at a window 768 pixels high.
    UiCanvas(std::vector<std::uint8_t> regularFont, float fontHeight);

    /// Replaces the regular bytes and the settings; the next beginFrame rebuilds the regular, bold and large faces.
    void setFont(std::vector<std::uint8_t> bytes, float fontHeight, bool bold, bool italic);
    /// Replaces the bold bytes; the next beginFrame rebuilds the bold and large faces.
    void setBoldFont(std::vector<std::uint8_t> bytes);
    /// Replaces the brand bytes and the factors of the brand and large faces; they are rebuilt next beginFrame.
    void setBrandFont(std::vector<std::uint8_t> bytes, float brandFactor, float largeFactor);

    /// Clears the batch; on a new drawable size, sets the scale and rebuilds the faces whose size changed.
    void beginFrame(std::int32_t width, std::int32_t height);

    /// Text at the virtual top-left (x, y). A background with a non-zero alpha fills the text's box first.
    void drawText(float x, float y, std::string_view text, std::uint32_t colour, std::uint32_t background = 0);
    void drawBoldText(float x, float y, std::string_view text, std::uint32_t colour, std::uint32_t background = 0);
    void drawLargeText(float x, float y, std::string_view text, std::uint32_t colour);
    void drawBrandText(float x, float y, std::string_view text, std::uint32_t colour);

    /// A masked field's `count` stars in the text face, as tall as its 'x' and centred on it, at the virtual
    /// top-left (x, y); recorded as a text call of as many '*'. starsWidth is their width in virtual units.
    void drawStars(float x, float y, std::size_t count, std::uint32_t colour);
    float starsWidth(std::size_t count) const;

    /// Widths and heights in virtual units; 0 when the face needed is absent.
    float textWidth(std::string_view text) const;
    float boldTextWidth(std::string_view text) const;
    float largeTextWidth(std::string_view text) const;
    float brandTextWidth(std::string_view text) const;
    float lineHeight() const;
    float largeLineHeight() const;
    float brandLineHeight() const;

    void fillRect(float x, float y, float width, float height, std::uint32_t colour);
    /// The whole texture when source has no width or height; that choice is written back into source. A null
    /// texture, or one smaller than its TextureScale, draws nothing.
    void drawImage(const Texture* texture, float x, float y, float width, float height, std::uint32_t colour,
                   UiRect& source, std::int32_t blend);
    /// Turns counter-clockwise on screen by angle degrees about the centre; never clipped.
    void drawRotatedImage(const Texture* texture, float centreX, float centreY, float width, float height, float angle,
                          std::uint32_t colour);
    /// Corners and texture coordinates in the batch's order (top-left, top-right, bottom-right, bottom-left).
    void drawQuad(const Texture* texture, const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uvs,
                  std::uint32_t colour, std::int32_t blend, bool pixelSampling);
    /// The left edge shows only the middle half of the source's height.
    void drawImageSkewed(const Texture* texture, float x, float y, float width, float height, UiRect uv,
                         std::uint32_t colour, std::int32_t blend);

    void upload();
    /// Draws one layer of the batch (-1: all) with a pixel projection of the last seen window size.
    void render(const Samplers& samplers, const Texture& fallback, int layer);

    /// The text pixel size for a window height: round(max(height / 768, 1) x fontHeight).
    static float textSize(std::int32_t windowHeight, float fontHeight);
    /// The regular face's pixel size over the configured font height; 1 without a regular face or a height
    /// above 0. Widths divided by it are in pixels of the font at its configured height.
    float fontFactor() const;

    SpriteBatch batch;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool clip = false;
    /// While set, every drawing call is appended to `calls`; beginFrame empties the list.
    bool recording = false;
    std::vector<UiCall> calls;

    const Font* regularFace() const { return mRegular.get(); }
    const Font* boldFace() const { return mBold.get(); }
    const Font* largeFace() const { return mLarge.get(); }
    const Font* brandFace() const { return mBrand.get(); }

private:
    struct FaceChoice
    {
        const Font* face = nullptr;
        bool syntheticBold = false;
    };

    FaceChoice textFace() const;
    FaceChoice boldTextFace() const;
    FaceChoice largeTextFace() const;
    FaceChoice brandTextFace() const;
    float widthWith(FaceChoice choice, std::string_view text) const;
    void drawWith(FaceChoice choice, float x, float y, std::string_view text, std::uint32_t colour,
                  std::uint32_t background);
    void recordText(UiCall::Face face, FaceChoice choice, float x, float y, std::string_view text, std::uint32_t colour,
                    std::uint32_t background);
    void addRect(float left, float top, float right, float bottom, std::uint32_t colour);
    void rebuild(std::unique_ptr<Font>& face, const std::vector<std::uint8_t>& bytes, float size, const char* name);

    std::vector<std::uint8_t> mRegularBytes;
    float mFontHeight;
    bool mBoldSetting = false;
    bool mItalic = false;
    std::vector<std::uint8_t> mBoldBytes;
    std::unique_ptr<Font> mRegular;
    std::unique_ptr<Font> mBold;
    std::unique_ptr<Font> mLarge;
    std::vector<std::uint8_t> mBrandBytes;
    float mBrandFactor = 1.0f;
    float mLargeFactor = 2.0f;
    std::unique_ptr<Font> mBrand;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
};

} // namespace zq
