// The demo programs' process id files.
#include "tools/demodata/DemoPidFile.hpp"

#include <unistd.h>

#include <fstream>
#include <system_error>

namespace zq::demodata
{

PidFile::PidFile(std::filesystem::path path) : mPath(std::move(path))
{
    const std::filesystem::path temporary = mPath.string() + ".new";
    // The unnamed stream closes when this statement ends, so the id is flushed before the rename.
    std::ofstream(temporary, std::ios::trunc) << ::getpid() << '\n';
    std::error_code error;
    std::filesystem::rename(temporary, mPath, error);
}

PidFile::~PidFile()
{
    std::error_code error;
    // With the error code, a failed removal does not throw out of the destructor.
    std::filesystem::remove(mPath, error);
}

} // namespace zq::demodata
