// The program folder as a string.
#pragma once

#include <string>

namespace zq
{

/// The folder of the running executable with a trailing separator; empty when it cannot be had.
std::string basePath();

} // namespace zq
