// File and byte helpers, an argument-vector program runner and a loopback PKI for the updater tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq::test
{

/// Runs a program found on PATH with exactly these arguments (no shell); gives its exit code, or -1.
/// With `output`, the program's standard output goes to that file.
int runProgram(const std::vector<std::string>& arguments, const std::filesystem::path* output = nullptr);

/// The files of a certificate authority and of the server certificate for 127.0.0.1 it signed.
struct LoopbackPki
{
    std::string authorities; ///< the authority's certificate
    std::string certificate; ///< the server's certificate
    std::string key;         ///< the server's private key
};

/// Makes them with openssl in `folder`, the authority named `authorityName`, valid for two days; nothing when a
/// step of openssl failed. With `output`, openssl's standard output goes to that file.
std::optional<LoopbackPki> makeLoopbackPki(const std::filesystem::path& folder, const std::string& authorityName,
                                           const std::filesystem::path* output = nullptr);

std::vector<std::uint8_t> bytesOf(std::string_view text);
std::string textOf(std::span<const std::uint8_t> bytes);
void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void writeFile(const std::filesystem::path& path, std::string_view text);
std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
std::vector<std::uint8_t> fromHex(std::string_view hex);
std::string toHexText(std::span<const std::uint8_t> bytes);

} // namespace zq::test
