// A byte as two hex digits, for the servers' logs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zq::testserver
{

inline std::string hex2(std::uint8_t value)
{
    char text[3];
    std::snprintf(text, sizeof(text), "%02X", value);
    return text;
}

} // namespace zq::testserver
