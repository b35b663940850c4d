// The program's log: warnings and errors in printf's form, handed to SDL's log, which writes them to stderr and
// to whatever output a test installs. The rest of the program logs through these, so that only this layer calls
// SDL for it. No log file.
#pragma once

namespace zq::platform
{

/// A line about the program's own work (SDL's application category).
[[gnu::format(printf, 1, 2)]] void logWarning(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void logError(const char* format, ...);

/// A line about drawing (SDL's render category). SDL keeps only critical lines of that category until
/// `showRenderErrors` lets errors through.
[[gnu::format(printf, 1, 2)]] void logRenderWarning(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void logRenderError(const char* format, ...);
void showRenderErrors();

} // namespace zq::platform
