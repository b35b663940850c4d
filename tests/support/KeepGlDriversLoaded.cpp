// Keeps the system's EGL libraries and the software GL driver loaded until the test program exits.
// SDL unloads them at SDL_Quit; LeakSanitizer then sees Mesa's one-time allocations from an unnamed module,
// which no suppression can match. Pinned libraries keep their names, so tests/lsan.supp applies.
#include <dlfcn.h>
#include <link.h>

#include <initializer_list>
#include <string>

namespace
{

struct KeepGlDriversLoaded
{
    KeepGlDriversLoaded()
    {
        for (const char* name : {"libEGL.so.1", "libEGL_mesa.so.0"})
        {
            void* handle = ::dlopen(name, RTLD_NOW | RTLD_NODELETE);
            link_map* map = nullptr;
            if (handle == nullptr || ::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
            {
                continue;
            }
            // The DRI drivers live in dri/ beside the EGL libraries; shader compilation allocates in them.
            const std::string path = map->l_name;
            const std::size_t slash = path.rfind('/');
            if (slash != std::string::npos)
            {
                ::dlopen((path.substr(0, slash) + "/dri/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE);
            }
        }
    }
};

const KeepGlDriversLoaded kKeep;

} // namespace
