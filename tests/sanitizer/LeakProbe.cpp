// The program the leak check's test runs: `<probe> <library> <keep|drop> [ours]` loads the library, has it keep or
// drop a heap block, unloads it and ends; with "ours" it first drops a block of its own.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

void* volatile gDropped = nullptr;

// The leak the check is there for: a block of our own code whose only pointer is gone.
[[gnu::noinline]] void dropBlockOfOurOwn()
{
    gDropped = std::malloc(48);
    gDropped = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <library> <keep|drop> [ours]\n", argv[0]);
        return 2;
    }
    if (argc > 3 && std::string(argv[3]) == "ours")
    {
        dropBlockOfOurOwn();
    }
    void* library = ::dlopen(argv[1], RTLD_NOW);
    if (library == nullptr)
    {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 2;
    }
    const char* name = std::string(argv[2]) == "keep" ? "zqFixtureKeepBlock" : "zqFixtureDropBlock";
    auto* act = reinterpret_cast<void (*)()>(::dlsym(library, name));
    if (act == nullptr)
    {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 2;
    }
    act();
    return ::dlclose(library) == 0 ? 0 : 2;
}
