// The item's object: its properties and the clicks it takes.
#include "platform/StatusNotifierItem.hpp"

#include "platform/ProgramIcon.hpp"
#include "platform/ProgramNames.hpp"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform
{

namespace
{

// The icon in the item's pixel format: ARGB, 32 bits a pixel in network byte order.
std::vector<std::uint8_t> itemPixels(const IconPixels& icon)
{
    std::vector<std::uint8_t> out(icon.rgba.size());
    for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4)
    {
        out[i] = icon.rgba[i + 3];
        out[i + 1] = icon.rgba[i];
        out[i + 2] = icon.rgba[i + 1];
        out[i + 3] = icon.rgba[i + 2];
    }
    return out;
}

// Appends the icon as one a(iiay) array.
int appendPixmaps(sd_bus_message* m)
{
    const IconPixels& icon = programIcon();
    static const std::vector<std::uint8_t> pixels = itemPixels(icon);
    int r = sd_bus_message_open_container(m, 'a', "(iiay)");
    r = r < 0 ? r : sd_bus_message_open_container(m, 'r', "iiay");
    r = r < 0 ? r : sd_bus_message_append(m, "ii", icon.width, icon.height);
    r = r < 0 ? r : sd_bus_message_append_array(m, 'y', pixels.data(), pixels.size());
    r = r < 0 ? r : sd_bus_message_close_container(m);
    return r < 0 ? r : sd_bus_message_close_container(m);
}

int property(sd_bus*, const char*, const char*, const char* name, sd_bus_message* reply, void* self, sd_bus_error*)
{
    const auto& c = *static_cast<const StatusNotifierItemState*>(self);
    const std::string_view property = name;
    if (property == "Category")
    {
        return sd_bus_message_append(reply, "s", "ApplicationStatus");
    }
    if (property == "Id")
    {
        return sd_bus_message_append(reply, "s", std::string(kProgramTitle).c_str());
    }
    if (property == "Title")
    {
        return sd_bus_message_append(reply, "s", c.title.c_str());
    }
    if (property == "Status")
    {
        return sd_bus_message_append(reply, "s", "Active");
    }
    if (property == "IconName")
    {
        return sd_bus_message_append(reply, "s", "");
    }
    if (property == "IconPixmap")
    {
        return appendPixmaps(reply);
    }
    if (property == "ItemIsMenu")
    {
        return sd_bus_message_append(reply, "b", 0);
    }
    // ToolTip: no icon of its own, the title, no description.
    int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
    r = r < 0 ? r : sd_bus_message_append(reply, "s", "");
    r = r < 0 ? r : appendPixmaps(reply);
    r = r < 0 ? r : sd_bus_message_append(reply, "ss", c.title.c_str(), "");
    return r < 0 ? r : sd_bus_message_close_container(reply);
}

int activate(sd_bus_message* m, void* self, sd_bus_error*)
{
    *static_cast<StatusNotifierItemState*>(self)->restoreRequested = true;
    return sd_bus_reply_method_return(m, "");
}

int ignore(sd_bus_message* m, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(m, "");
}

const sd_bus_vtable* itemVtable()
{
    // The item's properties and methods. sd-bus checks the argument types against these signatures and answers a
    // call with wrong ones with an InvalidArgs error before a handler runs; properties are read-only.
    static const sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("Category", "s", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Id", "s", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Title", "s", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Status", "s", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconName", "s", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconPixmap", "a(iiay)", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("ItemIsMenu", "b", property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("Activate", "ii", "", activate, 0),
        SD_BUS_METHOD("SecondaryActivate", "ii", "", activate, 0),
        // A right click or the wheel does nothing, but answers.
        SD_BUS_METHOD("ContextMenu", "ii", "", ignore, 0),
        SD_BUS_METHOD("Scroll", "is", "", ignore, 0),
        SD_BUS_VTABLE_END,
    };
    return vtable;
}

} // namespace

int exportStatusNotifierItem(sd_bus* bus, sd_bus_slot** slot, StatusNotifierItemState& state)
{
    return sd_bus_add_object_vtable(bus, slot, kStatusNotifierItemPath, "org.kde.StatusNotifierItem", itemVtable(),
                                    &state);
}

} // namespace zq::platform
