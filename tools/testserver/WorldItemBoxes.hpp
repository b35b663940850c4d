// The item boxes and slots that the world's item requests and answers name, and an item code read from a request.
#pragma once

#include "tools/testserver/WorldMessages.hpp"
#include "tools/testserver/WorldRequests.hpp"

#include <cstddef>
#include <cstdint>

namespace zq::testserver
{

inline constexpr std::uint8_t kInventoryBox = 0;
inline constexpr std::uint8_t kTradeBox = 1;
inline constexpr std::uint8_t kRefused = 0xFF;
inline constexpr std::uint8_t kNoSlot = 0xFF;
inline constexpr int kEquipmentSlots = 12;
inline constexpr int kFirstBagSlot = 12;
inline constexpr int kBagRows = 8;

inline ItemCode itemAt(const Request& request, std::size_t at)
{
    return {request.u8(at), request.u8(at + 1), request.u8(at + 2), request.u8(at + 3)};
}

} // namespace zq::testserver
