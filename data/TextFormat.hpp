// Filling the text table's printf-like placeholders without printf, and writing amounts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace zq
{

/// The format with its "%d", "%s" and "%u" placeholders replaced in order by the values, each written as the
/// decimal of its unsigned 32-bit pattern; "%%" gives "%"; anything else (other letters, widths, a '%' at the
/// end, placeholders past the last value) is copied as it stands.
std::string formatNumbers(std::string_view format, std::initializer_list<int> values);
std::string formatNumbers(std::string_view format, std::span<const int> values);
/// formatNumbers, but "%d" writes the value as signed decimal (the character window's texts read so).
std::string formatNumbersSigned(std::string_view format, std::span<const int> values);

/// The format with each placeholder ("%" up to and including the next ASCII letter, whatever the letter)
/// replaced by the next text, or dropped once the texts are used up; "%%" gives "%"; a '%' with no letter
/// after it copies the rest of the format unchanged.
std::string formatStrings(std::string_view format, std::initializer_list<std::string_view> values);
std::string formatStrings(std::string_view format, std::span<const std::string_view> values);

/// Decimal digits with "," between groups of three from the right and a leading '-' when negative.
std::string withThousands(std::int64_t value);
/// The plain decimal digits of an unsigned 32-bit value.
std::string toDecimal(std::uint32_t value);

} // namespace zq
