// The two executables as separate processes: they start headless, quit cleanly on SIGTERM (which SDL turns
// into its quit event), and a fatal start-up error gives exit code 1 with the message on stderr.
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{

namespace fs = std::filesystem;

struct Child
{
    pid_t pid = -1;
    std::string stderrPath;
};

// Starts the program with this process's environment, minus the variables named in `unset` and plus `set`.
Child spawnProgram(const std::string& program, const std::string& folder, const std::vector<std::string>& unset = {},
                   const std::vector<std::string>& set = {})
{
    Child child;
    child.stderrPath = folder + "stderr.txt";
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        const auto named = [&](const std::string& other) { return other.substr(0, other.find('=')) == name; };
        if (std::none_of(unset.begin(), unset.end(), named) && std::none_of(set.begin(), set.end(), named))
        {
            environment.push_back(variable);
        }
    }
    environment.insert(environment.end(), set.begin(), set.end());
    std::vector<char*> envp;
    for (std::string& variable : environment)
    {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder + "stdout.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, child.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    const int result = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(result, 0) << program;
    return child;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the process has a handler for SIGTERM, read from its status (bit 14 of the caught-signal mask).
bool catchesSigterm(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("SigCgt:", 0) == 0)
        {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (SIGTERM - 1)) & 1u;
        }
    }
    return false;
}

// Waits for the child to exit; -1 when it did not within the time-out (it is then killed), else the raw status.
int waitFor(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline)
    {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
        {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Copies an executable into a folder of its own, so that the folder beside it is the one it looks at.
std::string placeProgram(const std::string& program, const std::string& folder)
{
    const std::string target = folder + fs::path(program).filename().string();
    fs::copy_file(program, target, fs::copy_options::overwrite_existing);
    return target;
}

class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
};

TEST_F(ProgramTest, bothExecutablesStartHeadlessAndQuitCleanlyOnSigterm)
{
    const struct
    {
        const char* name;
        const char* path;
    } programs[] = {{"launcher", ZQ_LAUNCHER_PATH}, {"main", ZQ_GAME_PATH}};
    for (const auto& p : programs)
    {
        SCOPED_TRACE(p.name);
        const std::string folder = (zq::test::scratchFolder() / p.name).string() + "/";
        zq::demodata::writeDemoGameData(folder + "Data");
        const Child child = spawnProgram(placeProgram(p.path, folder), folder);
        ASSERT_GT(child.pid, 0);

        // SIGTERM before SDL installs its handler would kill the process outright, so wait for the handler.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool ready = false;
        int status = 0;
        while (!ready && std::chrono::steady_clock::now() < deadline)
        {
            if (waitpid(child.pid, &status, WNOHANG) == child.pid)
            {
                FAIL() << "exited before it was asked to: status " << status << "\n" << readFile(child.stderrPath);
            }
            ready = catchesSigterm(child.pid);
            if (!ready)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ASSERT_TRUE(ready) << "never installed its SIGTERM handler";
        kill(child.pid, SIGTERM);
        status = waitFor(child.pid, std::chrono::seconds(60));
        ASSERT_NE(status, -1) << "did not quit";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(child.stderrPath);
    }
}

TEST_F(ProgramTest, aFatalStartUpErrorExitsWithOneAndPutsTheMessageOnStderr)
{
    const struct
    {
        const char* name;
        const char* program;
        const char* dataFolder; ///< "none", "empty"
        std::vector<std::string> environment;
        std::string message; ///< after the program folder's path is put in for %s
        bool writesSettings;
    } cases[] = {
        {"game without a Data folder",
         ZQ_GAME_PATH,
         "none",
         {},
         "The game's Data folder was not found:\n%sData\n\nPut the program next to the Data folder.\n",
         true},
        {"game without its game data",
         ZQ_GAME_PATH,
         "empty",
         {},
         "Data/Local/ClientInfo.bmd is missing or damaged\n",
         true},
        // SDL fails before any folder is looked at: the settings file is not touched.
        {"SDL cannot start",
         ZQ_LAUNCHER_PATH,
         "empty",
         {"SDL_VIDEODRIVER=no-such-driver"},
         "Cannot start SDL: ",
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = (zq::test::scratchFolder() / c.name).string() + "/";
        fs::create_directories(folder);
        if (std::string(c.dataFolder) == "empty")
        {
            fs::create_directories(folder + "Data");
        }
        std::string message = c.message;
        if (const auto at = message.find("%s"); at != std::string::npos)
        {
            message.replace(at, 2, folder);
        }
        // No display for the error box: it fails at once and the text goes to stderr only.
        const Child child =
            spawnProgram(placeProgram(c.program, folder), folder, {"DISPLAY", "WAYLAND_DISPLAY"}, c.environment);
        const int status = waitFor(child.pid, std::chrono::seconds(60));
        ASSERT_NE(status, -1) << "did not end";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string errors = readFile(child.stderrPath);
        EXPECT_NE(errors.find(message), std::string::npos) << errors;
        EXPECT_EQ(fs::exists(folder + "Config.ini"), c.writesSettings);
    }
}

} // namespace
