// The entry code both executables share: read the command line, run the application, report fatal errors.
#pragma once

#include "app/Application.hpp"
#include "platform/ProgramNames.hpp"

namespace zq
{

/// Builds the application in the given role, runs it and destroys it, returning run()'s result. An exception
/// from any of that (the application is destroyed by then) is shown in an error box titled with the program's
/// name, and on stderr, and gives 1.
int runApplication(platform::Role role, ApplicationOptions options = {});

/// What main() does: reads the command line's flags; in the launcher role, ends with 0 at once when the program
/// folder is read-only and a per-user copy was started instead; otherwise runApplication.
int programMain(platform::Role role, int argc, char** argv);

} // namespace zq
