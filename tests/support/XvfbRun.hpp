// Runs one test of the running test program again in a child under xvfb-run, so that its window is a real
// X11 one drawn by the software GL driver. The child sees ZQ_UNDER_XVFB=1.
#pragma once

namespace zq::test
{

/// True inside the child.
bool underXvfb();
/// True when xvfb-run is installed.
bool xvfbAvailable();
/// Runs the tests matching `filter` under xvfb-run and waits; adds a failure when the child cannot start,
/// does not end normally or fails. False when it could not be run.
bool runUnderXvfb(const char* filter);

} // namespace zq::test
