// Random text through the INI reader and the settings table: no crash, clamped values, a stable normal form.
#include "core/IniFile.hpp"
#include "core/Settings.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Each input builds many small strings and maps: skip the fill pattern of fresh allocations and keep the
// quarantine small, which makes each input several times cheaper (use-after-free of recent frees is still
// caught). Options given in ASAN_OPTIONS take precedence.
extern "C" const char* __asan_default_options()
{
    return "max_malloc_fill_size=0:quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    zq::IniFile ini = zq::IniFile::parse(input);
    const std::string normal = ini.text();
    if (zq::IniFile::parse(normal).text() != normal)
    {
        __builtin_trap();
    }

    const zq::Settings settings = zq::Settings::readFrom(ini);
    if (settings.window.width < 640 || settings.window.width > 16384 || settings.window.height < 480 ||
        settings.window.height > 16384 || settings.frameRate < 0 || settings.frameRate > 1000 ||
        settings.soundVolume < 0 || settings.soundVolume > 100 || settings.musicVolume < 0 ||
        settings.musicVolume > 100 || settings.fontHeight < 8 || settings.fontHeight > 32 ||
        settings.miniMapAlpha < 3 || settings.miniMapAlpha > 10 || settings.miniMapZoom < 0 || settings.miniMapZoom > 6)
    {
        __builtin_trap();
    }

    // The start-up rewrite must read back as the same settings.
    settings.writeTo(ini);
    if (!(zq::Settings::readFrom(zq::IniFile::parse(ini.text())) == settings))
    {
        __builtin_trap();
    }
    return 0;
}
