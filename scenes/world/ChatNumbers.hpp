// The number a server notice of type 3 carries in its text.
#pragma once

#include <cstdint>
#include <string_view>

namespace zq
{

/// A signed decimal read like strtoll: leading blanks and one sign, reading stops at the first other character,
/// no digits gives 0; past the 64-bit range it stays at the nearer limit. Never throws.
std::int64_t readNoticeNumber(std::string_view text);

} // namespace zq
