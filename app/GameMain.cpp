// Entry point of the game executable: the game role.
#include "app/ProgramEntry.hpp"

int main(int argc, char** argv)
{
    return zq::programMain(zq::platform::Role::Game, argc, argv);
}
