// zq-subreaper EXITS PROGRAM [ARGUMENTS...]: runs the program and waits for it and for every process that descends
// from it, orphans included (it is their child subreaper), as each ends; each is written to the file EXITS as one
// line, "<pid> <name> exit <code>" or "<pid> <name> signal <number>". Ends once none is left, with the program's
// exit code. The demo script starts the launcher under it: the game the launcher starts outlives the launcher, and
// the script could not learn how it ended otherwise.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{

// The name the kernel keeps for a process that has ended and not yet been waited for.
std::string processName(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name.empty() ? "?" : name;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: zq-subreaper <exits file> <program> [arguments...]\n");
        return 2;
    }
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
    {
        std::perror("zq-subreaper: prctl");
        return 2;
    }
    std::FILE* exits = std::fopen(argv[1], "a");
    if (exits == nullptr)
    {
        std::perror(argv[1]);
        return 2;
    }
    const pid_t program = ::fork();
    if (program == 0)
    {
        std::fclose(exits);
        ::execv(argv[2], argv + 2);
        std::perror(argv[2]);
        ::_exit(127);
    }
    if (program < 0)
    {
        std::perror("zq-subreaper: fork");
        return 2;
    }
    int programCode = 1;
    for (;;)
    {
        siginfo_t ended{};
        if (::waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT) != 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            break; // none left
        }
        const std::string name = processName(ended.si_pid);
        int status = 0;
        if (::waitpid(ended.si_pid, &status, 0) != ended.si_pid)
        {
            continue;
        }
        if (WIFEXITED(status))
        {
            std::fprintf(exits, "%d %s exit %d\n", ended.si_pid, name.c_str(), WEXITSTATUS(status));
        }
        else
        {
            std::fprintf(exits, "%d %s signal %d\n", ended.si_pid, name.c_str(), WTERMSIG(status));
        }
        std::fflush(exits);
        if (ended.si_pid == program)
        {
            programCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    std::fclose(exits);
    return programCode;
}
