// Helpers shared by the updater tests.
#include "tests/launcher/updater/TestSupport.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

// Starts programs without a shell, builds a throwaway certificate authority and server certificate
// by running openssl through that runner, and converts between files, text, bytes and hex. The PKI
// builder writes its extension file with the file helper, then runs its openssl commands in order
// and stops at the first non-zero result. Process and openssl failures come back as -1 or an empty
// optional, while file helpers throw, so a test can't carry on with a file that didn't open.
extern char** environ;

namespace zq::test
{

int runProgram(const std::vector<std::string>& arguments, const std::filesystem::path* output)
{
    // The pointers borrow the strings in `arguments`, which outlive the spawn call. The list must
    // hold at least the program name, since argv[0] is what gets looked up on PATH.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
    {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected, and the file is truncated on every run; standard error
    // stays where the test's own goes.
    if (output != nullptr)
    {
        posix_spawn_file_actions_addopen(&actions, 1, output->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp gives its error as the return value, and there is no child to wait for in that
    // case.
    if (spawned != 0)
    {
        return -1;
    }
    int status = 0;
    // A child ended by a signal has no exit code, so it counts as -1 like a failed start.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::optional<LoopbackPki> makeLoopbackPki(const std::filesystem::path& folder, const std::string& authorityName,
                                           const std::filesystem::path* output)
{
    std::filesystem::create_directories(folder);
    const auto p = [&](const char* name) { return (folder / name).string(); };
    // The address has to be in subjectAltName, because TLS clients check an IP address there and
    // not in the common name.
    writeFile(folder / "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    // The order matters: the last step signs server.csr with ca.pem and ca.key, which the first
    // two steps create. With -nodes the keys are unencrypted, so openssl never stops to ask for a
    // passphrase.
    const std::vector<std::vector<std::string>> steps{
        {"openssl",
         "req",
         "-x509",
         "-newkey",
         "ec",
         "-pkeyopt",
         "ec_paramgen_curve:prime256v1",
         "-nodes",
         "-keyout",
         p("ca.key"),
         "-out",
         p("ca.pem"),
         "-days",
         "2",
         "-subj",
         "/CN=" + authorityName,
         "-addext",
         "basicConstraints=critical,CA:TRUE",
         "-addext",
         "keyUsage=critical,keyCertSign"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         p("server.key"), "-out", p("server.csr"), "-subj", "/CN=127.0.0.1"},
        {"openssl", "x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
         "-CAcreateserial", "-out", p("server.pem"), "-days", "2", "-extfile", p("ext.cnf")}};
    for (const std::vector<std::string>& step : steps)
    {
        if (runProgram(step, output) != 0)
        {
            return std::nullopt;
        }
    }
    return LoopbackPki{p("ca.pem"), p("server.pem"), p("server.key")};
}

std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

std::string textOf(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void writeFile(const std::filesystem::path& path, std::string_view text)
{
    writeFile(path, bytesOf(text));
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> fromHex(std::string_view hex)
{
    std::vector<std::uint8_t> bytes;
    // Digits are taken in pairs and an unpaired last one is dropped: "0aff3" gives 0x0a and 0xff.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

std::string toHexText(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes)
    {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

} // namespace zq::test
