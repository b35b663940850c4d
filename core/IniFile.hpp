// A small INI reader and writer that keeps sections and keys in file order and writes one fixed layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zq
{

/// Sections of entries, both in file order. Names and keys are stored as written and looked up without
/// regard to ASCII case; a section name occurs once, a key once within its section.
///
/// Reading: lines split at line feeds and trimmed (space, tab, CR, LF); empty lines and lines starting with
/// ';' or '#' are skipped; "[name]" starts or continues a section (text after ']' ignored, a missing ']'
/// tolerated); "key=value" lines are stored in the current section, the value taken after the first '=';
/// lines before the first header or without '=' are dropped. Bytes are taken as they are: no byte-order
/// mark is recognised and nothing is converted, so a leading UTF-8 mark hides the first header.
///
/// Writing: "[name]" lines, "key=value" lines, one empty line between sections, line feeds only.
/// Comments are not kept. Lookups and updates cost constant time, so a huge file parses in linear time.
class IniFile
{
public:
    struct Entry
    {
        std::string key;
        std::string value;
    };
    struct Section
    {
        std::string name;
        std::vector<Entry> entries;
    };

    static IniFile parse(std::string_view text);
    /// The serialised file; empty when there are no sections.
    std::string text() const;

    /// The value of `key` in `section`, or nothing when either is missing. Valid until the next change.
    std::optional<std::string_view> find(std::string_view section, std::string_view key) const;
    /// "1", "true", "yes", "on" are true and "0", "false", "no", "off" false (any case); else the default.
    bool getBool(std::string_view section, std::string_view key, bool fallback) const;
    /// An optional '-' and decimal digits only, within the 32-bit signed range; else the default.
    std::int32_t getInt(std::string_view section, std::string_view key, std::int32_t fallback) const;
    std::string getString(std::string_view section, std::string_view key, std::string fallback) const;

    /// Replaces the key's value in place, or appends the key to its section (appending the section to the
    /// file when it is new). Line feeds in the value are dropped: one would split the line on the next read
    /// and could smuggle in keys or sections of its own.
    void set(std::string_view section, std::string_view key, std::string_view value);
    /// Writes "1" or "0".
    void setBool(std::string_view section, std::string_view key, bool value);
    /// Writes the decimal value, '-' for negatives, no leading zeros.
    void setInt(std::string_view section, std::string_view key, std::int32_t value);
    /// Removes the key from the section; nothing when either is missing.
    void remove(std::string_view section, std::string_view key);

    const std::vector<Section>& sections() const { return mSections; }

private:
    Section& sectionFor(std::string_view name);

    std::vector<Section> mSections;
    // Lower-cased name -> position in mSections, and per section lower-cased key -> position in entries.
    std::unordered_map<std::string, std::size_t> mSectionIndex;
    std::vector<std::unordered_map<std::string, std::size_t>> mKeyIndex;
};

} // namespace zq
