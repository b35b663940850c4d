// Linked into every program of a leak-checked build (zq_keep_libraries_loaded in cmake/ZqHelpers.cmake): no shared
// library is unloaded before the process ends. An unloaded library takes its name with it, and a block it still
// held is then reported at exit as a leak of an unnamed module, which no suppression can match. SDL unloads the GL
// libraries when its video quits, and the software driver keeps a block from a one-time set-up on some processors.
// Kept loaded, such a block is named after its library, so tests/lsan.supp leaves out the system libraries it
// lists and nothing else: a block our own code leaks is still reported.
#include <dlfcn.h>

// Takes the place of the C library's dlclose (and the sanitizer's wrapper of it) for the whole process, the
// libraries' own calls included. A later dlopen of the same library finds it loaded, as after RTLD_NODELETE.
extern "C" int dlclose(void* /*handle*/) noexcept
{
    return 0;
}
