// Keeps the system's EGL libraries loaded until the test program exits.
// SDL unloads them at SDL_Quit; LeakSanitizer then sees Mesa's one-time allocations from an unnamed module,
// which no suppression can match. Pinned libraries keep their names, so tests/lsan.supp applies.
#include <dlfcn.h>

#include <initializer_list>

namespace
{

struct KeepGlDriversLoaded
{
    KeepGlDriversLoaded()
    {
        for (const char* name : {"libEGL.so.1", "libEGL_mesa.so.0"})
        {
            ::dlopen(name, RTLD_NOW | RTLD_NODELETE);
        }
    }
};

const KeepGlDriversLoaded kKeep;

} // namespace
