// Special world objects: what they draw besides (or instead of) the plain pass.
#include "world/ObjectExtras.hpp"

#include "graphics/BodyRenderer.hpp"
#include "graphics/ModelRenderer.hpp"

namespace zq
{

// Tests the map and object type against four special cases in turn; the first match draws the
// object in full and returns true, while no match returns false before anything is drawn. The
// chrome and shine passes work by redrawing with altered copies of the options, leaving the
// caller's options as they were. The shadow case needs more: a shifted copy of the pose has to be
// registered as a bone palette before the shadow can be drawn from it.
bool drawObjectExtras(ModelRenderer& renderer, BodyRenderer& body, std::int32_t map, std::int32_t objectType,
                      ModelDraw& instance, const ModelDrawOptions& options, std::span<const Matrix3x4> pose,
                      Vec3 offset, float offsetHeight, float timeMs, std::vector<Matrix3x4>& scratch)
{
    if (map == 4 && (objectType == 3 || objectType == 4 || objectType == 19 || objectType == 20))
    {
        ModelDrawOptions chrome = options;
        // Replaces the caller's flags instead of adding to them: types 19 and 20 get a textured
        // coat, types 3 and 4 a flat one.
        chrome.flags = objectType >= 19 ? DrawTextured : DrawFlat;
        chrome.texture = body.chromeTexture();
        // The coat draws from a copy, so nothing its pass writes to the ModelDraw reaches the
        // plain draw that follows.
        ModelDraw coat = instance;
        body.draw(coat, chrome, timeMs);
        body.draw(instance, options, timeMs);
        return true;
    }
    if (map == 4 && objectType == 23)
    {
        body.draw(instance, options, timeMs);
        return true;
    }
    if (map == 8 && objectType == 81)
    {
        body.draw(instance, options, timeMs);
        ModelDrawOptions shine = options;
        shine.flags = DrawChrome | DrawAdditive;
        shine.texture = body.chromeTexture();
        if (!instance.lit)
        {
            body.setCurrentColour(instance.colour, shine.alpha);
        }
        body.drawMesh(instance, 0, shine, timeMs);
        return true;
    }
    if (map >= 11 && map <= 16 && (objectType == 28 || objectType == 29))
    {
        body.draw(instance, options, timeMs);
        // The shadow stands at the offset on the ground: every bone moves by what separates the offset from
        // where the instance stands, in the pose's unscaled units.
        const float k = instance.scale != 0.0f ? 1.0f / instance.scale : 1.0f;
        // With scale 2 and an offset 10 units further along x, the shift is 5: each bone moves
        // back 5, which the scale turns into 10, cancelling the move of the shadow's position. A
        // zero scale uses factor 1, which avoids dividing by zero.
        const Vec3 shift = (offset - instance.position) * k;
        scratch.assign(pose.begin(), pose.end());
        for (Matrix3x4& bone : scratch)
        {
            bone.at(0, 3) -= shift.x;
            bone.at(1, 3) -= shift.y;
            bone.at(2, 3) -= shift.z;
        }
        ModelDraw shadow = instance;
        // Only the copy gets the shifted palette; the instance keeps the one it was drawn with.
        shadow.paletteBase = renderer.addBonePalette(scratch);
        shadow.position = {offset.x, offset.y, offsetHeight};
        body.drawShadow(shadow, options.highlightMesh, 2, 1.0f);
        return true;
    }
    return false;
}

} // namespace zq
