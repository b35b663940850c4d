// Item view parameters: view type, special display models, anchor, angles, scale and the armour offset.
#include "data/ItemView.hpp"

#include "data/ItemRanges.hpp"
#include "data/ItemStats.hpp"

namespace zq
{

namespace
{

using itemranges::between;

// Chooses how an item's model is presented: which model stands for it, where it is anchored in its
// cell, how it is turned and how large it is. itemView ties the steps together: it takes the
// anchor, maps type and option byte to a shown type, looks for an override in the client
// information, and otherwise uses the built-in angles and scale. The tables are chains of tests in
// which the first match wins, so single types must stay ahead of the ranges that contain them. No
// state is kept between calls.
float scaleFor(int shown, int type)
{
    if (between(shown, 224, 287))
    {
        return 0.0039f;
    }
    if (between(shown, 288, 319))
    {
        return 0.0033f;
    }
    if (between(shown, 320, 351))
    {
        return 0.0038f;
    }
    if (between(shown, 352, 383))
    {
        return 0.0032f;
    }
    if (shown == 390)
    {
        return 0.0015f;
    }
    if (between(shown, 384, 415))
    {
        return 0.002f;
    }
    const bool asBox = type == 435;
    switch (shown)
    {
    case 19:
        return asBox ? 0.001f : 0.0025f;
    case 146:
        return asBox ? 0.0015f : 0.0025f;
    case 170:
        return asBox ? 0.001f : 0.0019f;
    case 432:
    case 469:
        return 0.002f;
    case 433:
    case 434:
        return 0.0018f;
    case 470:
    case 471:
    case 472:
        return 0.0025f;
    case 473:
    case 474:
        return 0.0028f;
    case 430:
    case 431:
        return 0.003f;
    case 1011:
        return 0.0015f;
    case 1006:
        return 0.0039f;
    case 1008:
        return 0.0015f;
    case 1009:
        return 0.0019f;
    case 1010:
        return 0.001f;
    default:
        break;
    }
    if (between(shown, 1000, 1011))
    {
        return 0.0025f;
    }
    if (between(shown, 448, 479))
    {
        return 0.0035f;
    }
    if (between(shown, 96, 127))
    {
        return 0.0018f;
    }
    if (between(shown, 160, 191))
    {
        return 0.0022f;
    }
    if (shown == 135)
    {
        return 0.0012f;
    }
    if (shown == 143)
    {
        return 0.0011f;
    }
    return 0.0025f;
}

} // namespace

// Clearing the three low bits leaves the level times 8, so option byte 17 becomes 16, which is
// level 2. Bit 7 survives the clearing too, so a byte with it set does not match the small level
// values.
int itemViewType(int type, int optionByte)
{
    const int cleared = optionByte & ~7;
    switch (type)
    {
    case 435:
        return cleared == 0 ? 170 : cleared == 8 ? 19 : cleared == 16 ? 146 : -1;
    case 457:
        return cleared == 8 ? 1007 : 457;
    case 459:
        switch (cleared)
        {
        case 8:
            return 1004;
        case 16:
            return 1005;
        case 24:
            return 1006;
        case 40:
            return 1008;
        case 48:
            return 1009;
        default:
            break;
        }
        // The values 64 to 88 are levels 8 to 11 and 96 to 103 is level 12, all with the same
        // model. Levels 4 and 7 match nothing and keep type 459.
        if (between(cleared, 64, 88) || between(optionByte, 96, 103))
        {
            return 1010;
        }
        return 459;
    case 469:
        if (optionByte < 8)
        {
            return 469;
        }
        return cleared == 8 ? 1011 : -1;
    default:
        return type;
    }
}

int itemViewTypeOf(int type, int optionByte)
{
    // itemViewType keeps every bit above the low three, so without the cut a value such as 0x108
    // would not be seen as level 1.
    return itemViewType(type, optionByte & 0xFF);
}

std::optional<std::string> itemViewModel(int viewType)
{
    switch (viewType)
    {
    case 1000:
        return "Item/Event02.bmd";
    case 1001:
        return "Item/Event03.bmd";
    case 1004:
        return "Item/MagicBox02.bmd";
    case 1005:
        return "Item/MagicBox04.bmd";
    case 1006:
        return "Item/MagicBox05.bmd";
    case 1007:
        return "Item/Beer02.bmd";
    case 1008:
        return "Item/MagicBox06.bmd";
    case 1009:
        return "Item/MagicBox07.bmd";
    case 1010:
        return "Item/MagicBox08.bmd";
    case 1011:
        return "Item/EventDuskhold03.bmd";
    // Ordinary item types end up here, and so do 1002 and 1003, which have no model file in this
    // table.
    default:
        return std::nullopt;
    }
}

std::optional<Vec2> itemViewAnchor(int type, int optionByte, const ClientInfo* info)
{
    const int group = type / 32;
    // The shift keeps bit 7, unlike the level in itemView, which is masked to 0..15. Option byte
    // 0x88 therefore gives 17 here, and matches none of the level cases below.
    const int level = optionByte >> 3;
    switch (group)
    {
    case 0:
        return Vec2{0.8f, 0.85f};
    case 1:
        return Vec2{0.8f, 0.7f};
    case 3:
        return Vec2{0.6f, 0.65f};
    default:
        break;
    }
    // Must stay before the range 136 to 159, which contains 145 and may contain custom bows.
    if (type == 145 || isCustomBow(type, info))
    {
        return Vec2{0.5f, 0.5f};
    }
    if (between(type, 136, 159))
    {
        return Vec2{0.7f, 0.7f};
    }
    switch (group)
    {
    case 5:
        return Vec2{0.6f, 0.55f};
    case 6:
        return type == 207 ? Vec2{0.5f, 0.7f} : type == 208 ? Vec2{0.5f, 0.9f} : Vec2{0.5f, 0.6f};
    case 7:
        return Vec2{0.5f, 0.8f};
    case 8:
        // The remainder is the place within the group, so types 258, 260 and 262 share the first
        // anchor. A fraction above 1 puts the model's centre outside the cell rectangle.
        switch (type % 32)
        {
        case 2:
        case 4:
        case 6:
            return Vec2{0.5f, 1.05f};
        case 3:
        case 8:
            return Vec2{0.5f, 1.1f};
        case 15:
            return Vec2{0.5f, 1.0f};
        default:
            return Vec2{0.5f, 0.8f};
        }
    case 9:
    case 10:
    case 11:
        return Vec2{0.5f, 0.9f};
    default:
        break;
    }
    if (between(type, 396, 398) || between(type, 400, 403) || type == 434)
    {
        return Vec2{0.5f, 0.75f};
    }
    if (type == 430 || type == 431)
    {
        return Vec2{0.6f, 1.0f};
    }
    if (type == 432 || type == 433)
    {
        return Vec2{0.5f, 0.9f};
    }
    if (type == 435)
    {
        switch (level)
        {
        case 0:
            return Vec2{0.5f, 0.5f};
        case 1:
            return Vec2{0.7f, 0.8f};
        case 2:
            return Vec2{0.7f, 0.7f};
        default:
            // Type 435 has no anchor for the same option bytes that make itemViewType return -1;
            // keep the two in step. Type 469 follows the same rule.
            return std::nullopt;
        }
    }
    // Catches what is left of types 416 to 447 after the single types above.
    if (group == 13)
    {
        return Vec2{0.5f, 0.7f};
    }
    switch (type)
    {
    case 387:
        return Vec2{0.5f, 0.45f};
    case 388:
        return Vec2{0.5f, 0.4f};
    case 389:
        return Vec2{0.5f, 0.75f};
    case 457:
        return level == 1 ? Vec2{0.5f, 0.8f} : Vec2{0.5f, 0.95f};
    case 459:
        return between(optionByte, 24, 31) ? Vec2{0.5f, 0.5f} : Vec2{0.5f, 0.95f};
    case 460:
    case 465:
    case 466:
    case 467:
        return Vec2{0.5f, 0.5f};
    case 469:
        if (level == 0)
        {
            return Vec2{0.5f, 0.5f};
        }
        if (level == 1)
        {
            return Vec2{0.4f, 0.8f};
        }
        return std::nullopt;
    case 470:
    case 471:
    case 472:
        return Vec2{0.5f, 0.95f};
    case 473:
    case 474:
        return Vec2{0.5f, 0.9f};
    case 390:
        return Vec2{0.5f, 0.55f};
    default:
        break;
    }
    if (group == 14)
    {
        return Vec2{0.5f, 0.95f};
    }
    return Vec2{0.5f, 0.6f};
}

// Expects the type returned by itemViewType, so a type 435 item is turned like the weapon it
// stands for. The level matters for type 460 only, and the definition flag only in the general
// weapon range.
Vec3 itemViewAngles(int viewType, int level, bool definitionFlag, const ClientInfo* info)
{
    const int a = viewType;
    if (a == 135 || a == 143)
    {
        return {0.0f, 270.0f, 15.0f};
    }
    if (a == 145 || isCustomBow(a, info))
    {
        return {0.0f, 90.0f, 15.0f};
    }
    // Type 143 is left out because it was handled above, and 145 likewise. Custom crossbows must
    // be caught here, before the range 0 to 191 takes them.
    if (between(a, 136, 142) || a == 144 || a == 146 || isCustomCrossbow(a, info))
    {
        return {90.0f, 180.0f, 20.0f};
    }
    if (a == 106)
    {
        return {180.0f, 270.0f, 20.0f};
    }
    // Everything below 192 not handled above lands here; the flag tilts the model by 25 degrees
    // instead of 15 on the last axis.
    if (between(a, 0, 191))
    {
        return {180.0f, 270.0f, definitionFlag ? 25.0f : 15.0f};
    }
    if (between(a, 192, 223))
    {
        return {270.0f, 270.0f, 0.0f};
    }
    switch (a)
    {
    case 419:
        return {-90.0f, -90.0f, 0.0f};
    case 432:
    case 433:
        return {270.0f, -10.0f, 0.0f};
    case 434:
        return {290.0f, 0.0f, 0.0f};
    case 1011:
        return {-90.0f, -20.0f, -20.0f};
    case 460:
        return level == 1 ? Vec3{270.0f, 90.0f, 0.0f} : level == 2 ? Vec3{90.0f, 0.0f, 0.0f} : Vec3{180.0f, 0.0f, 0.0f};
    case 1005:
    case 1007:
    case 468:
        return {270.0f, 0.0f, 0.0f};
    case 1006:
        return {270.0f, 90.0f, 0.0f};
    default:
        break;
    }
    if (a == 428 || a == 429 || between(a, 435, 447))
    {
        return {360.0f, 0.0f, 0.0f};
    }
    return {270.0f, -10.0f, 0.0f};
}

ItemView itemView(int type, int optionByte, bool definitionFlag, const ClientInfo* info)
{
    ItemView view;
    if (const std::optional<Vec2> anchor = itemViewAnchor(type, optionByte, info))
    {
        view.anchor = *anchor;
    }
    else
    {
        // The view keeps its default anchor values, so callers have to look at hasAnchor to tell
        // the cases apart.
        view.hasAnchor = false;
    }
    const int shownType = itemViewType(type, optionByte);
    // Nothing is shown: viewType stays -1, while the anchor fields are already filled in.
    if (shownType < 0)
    {
        return view;
    }
    // For type 435 the level has already picked the model that is shown, so it is not passed on as
    // the glow level.
    view.level = type == 435 ? 0 : (optionByte >> 3) & 15;
    int shown = shownType;
    // Type 460 swaps to a display model at levels 0 and 2 and stays itself at the others.
    // shownType keeps 460, since the override search and the angles go by it.
    if (type == 460 && view.level == 0)
    {
        shown = 1000;
    }
    else if (type == 460 && view.level == 2)
    {
        shown = 1001;
    }

    // Special display models and type 435 never take an override. The first matching entry
    // supplies offset, angles and scale and ends the function, so the skeleton flag and vertical
    // offset keep their defaults.
    if (info && shownType < 1000 && type != 435)
    {
        for (const ItemViewOverride& entry : info->itemViews)
        {
            if (entry.itemType == shownType)
            {
                view.viewType = shown;
                view.offset = entry.offset;
                view.angles = entry.angles;
                view.scale = entry.scale;
                return view;
            }
        }
    }

    // The angles go by shownType and the scale by shown. A type 460 item at level 2 is thus turned
    // by the level 2 case of 460 but scaled as model 1001.
    view.angles = itemViewAngles(shownType, view.level, definitionFlag, info);
    view.viewType = shown;
    view.scale = scaleFor(shown, type);
    const int group = shown / 32;
    if (group >= 7 && group <= 11)
    {
        // One offset per group from 7 to 11: types 224 to 255 get -160, 256 to 287 get -100, and
        // 352 to 383 get 0. The range test above keeps the index within the five entries.
        static constexpr float kOffsets[5] = {-160.0f, -100.0f, -50.0f, -70.0f, 0.0f};
        view.usesPlayerSkeleton = true;
        view.verticalOffset = kOffsets[group - 7];
    }
    return view;
}

} // namespace zq
