// Points fontconfig at a configuration of the test's own, so that font lookups see only the fonts a test lays out.
#pragma once

#include "tests/support/TestFolders.hpp"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zq::test
{

/// For as long as it lives: one font folder under `folder` holding the given carried fonts (none: a machine
/// without fonts), and the usual rule that marks a regular face for synthetic emboldening when bold is asked for.
class OwnFontConfig
{
public:
    OwnFontConfig(const std::filesystem::path& folder, const std::vector<std::string>& carriedFonts)
    {
        std::filesystem::create_directories(folder / "fonts");
        for (const std::string& name : carriedFonts)
        {
            std::filesystem::copy_file(std::filesystem::path(ZQ_SOURCE_DIR) / "assets/fonts" / name,
                                       folder / "fonts" / name);
        }
        writeText(folder / "fonts.conf",
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                  "<fontconfig>\n<dir>" +
                      (folder / "fonts").string() + "</dir>\n<cachedir>" + (folder / "cache").string() +
                      "</cachedir>\n"
                      "<match target=\"font\">\n"
                      "<test name=\"weight\" compare=\"less_eq\"><const>medium</const></test>\n"
                      "<test target=\"pattern\" name=\"weight\" compare=\"more_eq\"><const>bold</const></test>\n"
                      "<edit name=\"embolden\" mode=\"assign\"><bool>true</bool></edit>\n"
                      "<edit name=\"weight\" mode=\"assign\"><const>bold</const></edit>\n"
                      "</match>\n</fontconfig>\n");
        if (const char* previous = std::getenv("FONTCONFIG_FILE"))
        {
            mPrevious = previous;
        }
        setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
        mLoaded = FcInitReinitialize() == FcTrue;
    }
    ~OwnFontConfig()
    {
        if (mPrevious)
        {
            setenv("FONTCONFIG_FILE", mPrevious->c_str(), 1);
        }
        else
        {
            unsetenv("FONTCONFIG_FILE");
        }
        FcInitReinitialize();
    }
    OwnFontConfig(const OwnFontConfig&) = delete;
    OwnFontConfig& operator=(const OwnFontConfig&) = delete;

    bool loaded() const { return mLoaded; }

private:
    std::optional<std::string> mPrevious;
    bool mLoaded = false;
};

} // namespace zq::test
