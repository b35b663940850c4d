// A stand-in for a system library that the leak check meets at exit: it keeps a heap block in a global for as long
// as it is loaded, as the software GL driver's one-time set-up does, and it can drop one outright, as the system
// libraries whose leaks tests/lsan.supp leaves out do.
#include <cstdlib>

extern "C"
{

    // The kept block's only pointer; external, so that the store stays.
    __attribute__((visibility("default"))) void* zqFixtureKeptBlock = nullptr;
    // Where a dropped block's pointer passes through before it is gone.
    __attribute__((visibility("default"))) void* volatile zqFixtureDropped = nullptr;

    __attribute__((visibility("default"))) void zqFixtureKeepBlock()
    {
        zqFixtureKeptBlock = std::realloc(zqFixtureKeptBlock, 128);
    }

    __attribute__((visibility("default"))) void zqFixtureDropBlock()
    {
        zqFixtureDropped = std::malloc(96);
        zqFixtureDropped = nullptr;
    }

} // extern "C"
