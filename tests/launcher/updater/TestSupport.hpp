// File and byte helpers and an argument-vector program runner for the updater tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq::test
{

/// Runs a program found on PATH with exactly these arguments (no shell); gives its exit code, or -1.
/// With `output`, the program's standard output goes to that file.
int runProgram(const std::vector<std::string>& arguments, const std::filesystem::path* output = nullptr);

std::vector<std::uint8_t> bytesOf(std::string_view text);
std::string textOf(std::span<const std::uint8_t> bytes);
void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void writeFile(const std::filesystem::path& path, std::string_view text);
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
std::vector<std::uint8_t> fromHex(std::string_view hex);
std::string toHexText(std::span<const std::uint8_t> bytes);

} // namespace zq::test
