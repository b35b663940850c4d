// zq-updateserver: serves a release folder on 127.0.0.1 and prints each request, until stopped.
#include "tools/updateserver/UpdateServerCommand.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A signal handler may portably write this type, and volatile makes the wait loop read it afresh
// each time.
volatile std::sig_atomic_t gStop = 0;

void onSignal(int)
{
    gStop = 1;
}

} // namespace

int main(int argc, char** argv)
{
    // With an argc of 0 the range is empty instead of starting past its end.
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const std::optional<zq::tools::UpdateServerCommand> command = zq::tools::parseUpdateServerCommand(arguments);
    if (!command)
    {
        std::cerr << zq::tools::updateServerUsage();
        return 2;
    }
    if (command->help)
    {
        std::cout << zq::tools::updateServerUsage();
        return 0;
    }
    zq::tools::UpdateServerOptions options = command->options;
    // Called on connection threads; the flush shows each line at once even when stdout is a pipe.
    options.log = [](const zq::tools::RequestRecord& record)
    {
        std::printf("%s %s \"%s\"\n", record.method.c_str(), record.target.c_str(), record.userAgent.c_str());
        std::fflush(stdout);
    };
    try
    {
        zq::tools::UpdateServer server(options);
        // The server already listens here, but "serving" is printed only after the rules are set,
        // so whoever waits for that line meets the faults from the first request.
        for (const auto& [path, rule] : command->faults)
        {
            server.setFault(path, rule);
        }
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::printf("serving %s at %s\n", options.root.string().c_str(), server.baseUrl().c_str());
        std::fflush(stdout);
        // A signal is noticed within about 100 ms; leaving the try block then destroys the server,
        // which joins its threads before main returns.
        while (gStop == 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    catch (const std::exception& error)
    {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
