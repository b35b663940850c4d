// The demo Data folder for a test or a scene fuzz target, copied from or read in the one the build writes once
// (zq_demo_data_target): writing it anew takes seconds under the sanitizers, and some thirty test programs and the
// scene fuzz targets need it, several of them more than once.
#pragma once

#include "tools/demodata/DemoData.hpp"

#include <filesystem>
#include <stdexcept>

namespace zq::test
{

/// The demo Data folder the build wrote, to be read only; throws when the build has not written it, rather than
/// let a program run on whatever an older build left.
inline std::filesystem::path builtDemoData()
{
    const std::filesystem::path written = std::filesystem::path(ZQ_TEST_DEMO_DATA) / "Data";
    if (!std::filesystem::is_directory(written))
    {
        throw std::runtime_error("no demo Data at " + written.string() + ": build the target zq_test_demo_data");
    }
    return written;
}

/// Fills `folder` with the demo Data files, as demodata::writeDemoData(folder) writes them.
inline void copyDemoData(const std::filesystem::path& folder)
{
    const std::filesystem::path written = builtDemoData();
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
