// The demo Data folder for a test, copied from the one the build writes once (tests/CMakeLists.txt): writing it
// anew takes seconds under the sanitizers, and some thirty test programs need it, several of them more than once.
#pragma once

#include "tools/demodata/DemoData.hpp"

#include <filesystem>
#include <stdexcept>

namespace zq::test
{

/// Fills `folder` with the demo Data files, as demodata::writeDemoData(folder) writes them.
inline void copyDemoData(const std::filesystem::path& folder)
{
    const std::filesystem::path written = std::filesystem::path(ZQ_TEST_DEMO_DATA) / "Data";
    if (!std::filesystem::is_directory(written))
    {
        throw std::runtime_error("no demo Data at " + written.string() + ": build the target zq_test_demo_data");
    }
    std::filesystem::create_directories(folder);
    std::filesystem::copy(written, folder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

/// Fills `folder` with the demo launcher's Data files, as demodata::writeDemoLauncherData(folder) writes them.
inline void copyDemoLauncherData(const std::filesystem::path& folder)
{
    copyDemoData(folder);
    demodata::writeDemoPlaces(folder);
}

} // namespace zq::test
