// A demo program's process id in a file beside what it works on (the game's folder, the servers' folder), so that
// the demo script and the player's commands stop that program by its own id and no other of its name on the machine.
#pragma once

#include <filesystem>

namespace zq::demodata
{

/// Writes the running process's id into the file (through a temporary file, so that a reader never sees half a
/// number) and removes the file when it goes.
class PidFile
{
public:
    explicit PidFile(std::filesystem::path path);
    ~PidFile();
    PidFile(const PidFile&) = delete;
    PidFile& operator=(const PidFile&) = delete;

private:
    std::filesystem::path mPath;
};

} // namespace zq::demodata
