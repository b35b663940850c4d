// Entry point of the launcher executable: the launcher role.
#include "app/ProgramEntry.hpp"

int main(int argc, char** argv)
{
    return zq::programMain(zq::platform::Role::Launcher, argc, argv);
}
