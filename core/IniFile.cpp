// INI parsing, lookups with ASCII-case-insensitive names, typed values and the fixed output layout.
#include "core/IniFile.hpp"

#include <array>
#include <charconv>

namespace zq
{
namespace
{

// Turns INI text into ordered sections and entries, answers lookups by name, and writes the result
// back as text. parse() feeds each key line through set(), so a loaded file and later edits follow
// the same rules for duplicates and spelling. The data sits in mSections in file order;
// mSectionIndex and mKeyIndex map lower-cased names to positions in it, and mKeyIndex runs
// parallel to mSections. Every change must keep the three in step, as the lookups use the stored
// positions unchecked. The typed getters all go through find() and fall back to the caller's
// default.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
    {
        s.remove_prefix(1);
    }
    while (!s.empty() && isSpace(s.back()))
    {
        s.remove_suffix(1);
    }
    return s;
}

// Bytes outside 'A' to 'Z', those of multi-byte UTF-8 characters included, pass unchanged, and the
// locale has no influence.
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Makes the form both indexes use as their key; a lookup that skipped it would miss names written
// with capitals.
std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
    {
        c = lowerAscii(c);
    }
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
        {
            return false;
        }
    }
    return true;
}

} // namespace

IniFile IniFile::parse(std::string_view text)
{
    IniFile ini;
    std::string current; // name of the current section, as first written
    bool haveSection = false;
    while (!text.empty())
    {
        const auto lf = text.find('\n');
        // On a last line without a line feed, lf is npos: substr then takes all that remains, and
        // the next statement empties text, which ends the loop.
        const std::string_view raw = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);

        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#')
        {
            continue;
        }
        if (line.front() == '[')
        {
            std::string_view name = line.substr(1);
            // A missing ']' makes find return npos, which keeps the whole rest of the line; "[
            // Video ] x" gives "Video".
            name = trim(name.substr(0, name.find(']')));
            // Copied as a string rather than kept as a reference, since a later section can
            // reallocate mSections. A repeated header in other case continues the first one under
            // its first spelling.
            current = ini.sectionFor(name).name;
            haveSection = true;
            continue;
        }
        const auto eq = line.find('=');
        if (!haveSection || eq == std::string_view::npos)
        {
            continue;
        }
        // Only the first '=' splits, so "a=b=c" stores "b=c" under "a". A repeated key keeps its
        // first place and spelling but takes the last value.
        ini.set(current, trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    return ini;
}

std::string IniFile::text() const
{
    std::string out;
    for (const Section& section : mSections)
    {
        // Puts the empty line before every header but the first, so the output neither starts nor
        // ends with one.
        if (!out.empty())
        {
            out += '\n';
        }
        out += '[';
        out += section.name;
        out += "]\n";
        for (const Entry& entry : section.entries)
        {
            out += entry.key;
            out += '=';
            out += entry.value;
            out += '\n';
        }
    }
    return out;
}

// Finds the section or appends it. The returned reference holds only until another section is
// added, because mSections may then move.
IniFile::Section& IniFile::sectionFor(std::string_view name)
{
    // The size before the push is the position the new section will get; for a known name
    // try_emplace leaves the stored position alone.
    const auto [it, added] = mSectionIndex.try_emplace(lowered(name), mSections.size());
    if (added)
    {
        mSections.push_back(Section{std::string(name), {}});
        // Gives the new section its own key index at the same position as in mSections.
        mKeyIndex.emplace_back();
    }
    return mSections[it->second];
}

std::optional<std::string_view> IniFile::find(std::string_view section, std::string_view key) const
{
    const auto sit = mSectionIndex.find(lowered(section));
    if (sit == mSectionIndex.end())
    {
        return std::nullopt;
    }
    const auto& keys = mKeyIndex[sit->second];
    const auto kit = keys.find(lowered(key));
    if (kit == keys.end())
    {
        return std::nullopt;
    }
    return std::string_view(mSections[sit->second].entries[kit->second].value);
}

bool IniFile::getBool(std::string_view section, std::string_view key, bool fallback) const
{
    const auto value = find(section, key);
    if (!value)
    {
        return fallback;
    }
    for (std::string_view word : {"1", "true", "yes", "on"})
    {
        if (equalsNoCase(*value, word))
        {
            return true;
        }
    }
    for (std::string_view word : {"0", "false", "no", "off"})
    {
        if (equalsNoCase(*value, word))
        {
            return false;
        }
    }
    // Any other word, an empty value included, counts as unset.
    return fallback;
}

std::int32_t IniFile::getInt(std::string_view section, std::string_view key, std::int32_t fallback) const
{
    const auto value = find(section, key);
    if (!value || value->empty())
    {
        return fallback;
    }
    // from_chars takes exactly an optional '-' and digits, and reports values outside the type's range.
    std::int32_t parsed = 0;
    const char* end = value->data() + value->size();
    const auto [ptr, ec] = std::from_chars(value->data(), end, parsed, 10);
    // The end check refuses trailing characters: "12px" parses as 12 but stops at 'p', so the
    // default is returned.
    if (ec != std::errc{} || ptr != end)
    {
        return fallback;
    }
    return parsed;
}

std::string IniFile::getString(std::string_view section, std::string_view key, std::string fallback) const
{
    const auto value = find(section, key);
    return value ? std::string(*value) : std::move(fallback);
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value)
{
    // The cleaned copy is made before anything changes, so value may be a view that find()
    // returned from this same object.
    std::string clean;
    clean.reserve(value.size());
    for (char c : value)
    {
        if (c != '\n')
        {
            clean += c;
        }
    }
    Section& target = sectionFor(section);
    // The section's offset within mSections is also its position in mKeyIndex.
    auto& keys = mKeyIndex[static_cast<std::size_t>(&target - mSections.data())];
    const auto [it, added] = keys.try_emplace(lowered(key), target.entries.size());
    if (added)
    {
        target.entries.push_back(Entry{std::string(key), std::move(clean)});
    }
    else
    {
        // Only the value is replaced; the key keeps the spelling it was first stored with.
        target.entries[it->second].value = std::move(clean);
    }
}

void IniFile::setBool(std::string_view section, std::string_view key, bool value)
{
    set(section, key, value ? "1" : "0");
}

void IniFile::setInt(std::string_view section, std::string_view key, std::int32_t value)
{
    set(section, key, std::to_string(value));
}

// A section that loses its last entry stays, and text() still writes its header.
void IniFile::remove(std::string_view section, std::string_view key)
{
    const auto sit = mSectionIndex.find(lowered(section));
    if (sit == mSectionIndex.end())
    {
        return;
    }
    Section& target = mSections[sit->second];
    auto& keys = mKeyIndex[sit->second];
    const auto kit = keys.find(lowered(key));
    if (kit == keys.end())
    {
        return;
    }
    target.entries.erase(target.entries.begin() + static_cast<std::ptrdiff_t>(kit->second));
    // Erasing shifts the later entries down by one, so the positions are rebuilt: with a, b, c,
    // removing b moves c from 2 to 1, and its old position would point past the end.
    keys.clear();
    for (std::size_t i = 0; i < target.entries.size(); ++i)
    {
        keys.emplace(lowered(target.entries[i].key), i);
    }
}

} // namespace zq
