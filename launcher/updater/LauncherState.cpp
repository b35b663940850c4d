// State file text, its parser, and whole-file reads and atomic writes.
#include "launcher/updater/LauncherState.hpp"

#include "launcher/updater/JsonDocument.hpp"
#include "platform/SaveFile.hpp"

#include <nlohmann/json.hpp>

namespace zq
{
namespace
{

// JSON string escaping that leaves every byte of 0x20 and above as it is, so names keep their UTF-8.
void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Without the cast, UTF-8 bytes of 0x80 and above would be negative where char is
            // signed, pass this test and be escaped.
            if (static_cast<unsigned char>(c) < 0x20)
            {
                out += "\\u00";
                out.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
                out.push_back(kDigits[static_cast<unsigned char>(c) & 0x0F]);
            }
            else
            {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

} // namespace

// Writes the members parseLauncherState requires, with the format number it accepts; a change to
// either must be matched in the other.
std::string formatLauncherState(const LauncherState& state)
{
    std::string text = "{\n  \"format\": 1,\n  \"version\": ";
    appendJsonString(text, state.version);
    text += ",\n  \"files\": ";
    if (state.files.empty())
    {
        text += "[]";
    }
    else
    {
        text += "[";
        for (std::size_t i = 0; i < state.files.size(); ++i)
        {
            // The separator goes before each element, so no comma follows the last one, which the
            // strict parser would refuse.
            text += i == 0 ? "\n    " : ",\n    ";
            appendJsonString(text, state.files[i]);
        }
        text += "\n  ]";
    }
    text += "\n}\n";
    return text;
}

std::optional<LauncherState> parseLauncherState(std::string_view text)
{
    const nlohmann::json root = parseJsonDocument(text);
    if (root.is_discarded() || !root.is_object())
    {
        return std::nullopt;
    }
    const auto format = root.find("format");
    const auto version = root.find("version");
    const auto files = root.find("files");
    // Each iterator is compared with end() before it is used, and the type is tested before get,
    // which throws on a mismatch. The format must be stored as an unsigned integer, so 1.0, -1 and
    // "1" are all refused.
    if (format == root.end() || !format->is_number_unsigned() || format->get<std::uint64_t>() != 1 ||
        version == root.end() || !version->is_string() || files == root.end() || !files->is_array())
    {
        return std::nullopt;
    }
    LauncherState state;
    state.version = version->get<std::string>();
    for (const auto& element : *files)
    {
        // One element that is not a string rejects the whole state, so the caller never gets a
        // partial file list; an empty array is valid.
        if (!element.is_string())
        {
            return std::nullopt;
        }
        state.files.push_back(element.get<std::string>());
    }
    return state;
}

bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    // The view borrows the caller's bytes and carries their length, so NUL bytes in them do not
    // shorten it.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A write killed before its rename leaves its temporary file; the next write of the file clears it.
    platform::removeStaleTemporaries(path.string());
    return platform::saveFile(path.string(), text) == platform::SaveResult::Saved;
}

} // namespace zq
