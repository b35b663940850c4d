// Strict member reads from parsed JSON values, shared by the feed readers.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zq
{

/// The member's value, or null when `value` is not an object or has no such member.
const nlohmann::json* jsonMember(const nlohmann::json& value, std::string_view name);

/// The member when it is a JSON integer (written without fraction or exponent) in 0..2147483647.
std::optional<int> jsonInt(const nlohmann::json& value, std::string_view name);

/// The member when it is a string.
std::optional<std::string> jsonString(const nlohmann::json& value, std::string_view name);

} // namespace zq
