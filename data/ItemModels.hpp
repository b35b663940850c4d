// The item model catalog: the model file and texture folder of every item type.
#pragma once

#include "data/ClientInfo.hpp"

#include <string>
#include <string_view>

namespace zq
{

/// A model file relative to the data folder and the folder its textures come from ("/"-terminated).
struct ModelPath
{
    std::string path;
    std::string textureFolder;
    bool valid = false; ///< false: the type has no model and both texts are empty

    friend bool operator==(const ModelPath&, const ModelPath&) = default;
};

/// The model of an item type; custom items of the client information first. `info` may be null.
ModelPath itemModel(int type, const ClientInfo* info);
/// {"Item/" + name + two-digit number + ".bmd", "Item/", valid}.
ModelPath itemModelNamed(std::string_view name, int number);
/// The text, the number with at least two digits, and ".bmd".
std::string numberedModelName(std::string_view text, int number);

} // namespace zq
