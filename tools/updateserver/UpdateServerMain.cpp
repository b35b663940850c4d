// zq-updateserver: serves a release folder on 127.0.0.1 and prints each request, until stopped.
#include "tools/updateserver/UpdateServer.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{

volatile std::sig_atomic_t gStop = 0;

void onSignal(int)
{
    gStop = 1;
}

int usage()
{
    std::cerr << "usage: zq-updateserver FOLDER [--fail PATH=404|500|slow|stall|truncated|wrong|overlong[:TIMES]]...\n"
                 "                      [--redirect PATH=URL] [--cert PEM --key PEM] [--port PORT]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        return usage();
    }
    zq::tools::UpdateServerOptions options;
    options.root = argv[1];
    std::vector<std::pair<std::string, zq::tools::FaultRule>> faults;
    for (int i = 2; i < argc; ++i)
    {
        const std::string flag = argv[i];
        if (i + 1 >= argc)
        {
            return usage();
        }
        const std::string value = argv[++i];
        if (flag == "--cert")
        {
            options.certificateFile = value;
            continue;
        }
        if (flag == "--key")
        {
            options.keyFile = value;
            continue;
        }
        if (flag == "--port")
        {
            const int port = std::atoi(value.c_str());
            if (port <= 0 || port > 65535)
            {
                return usage();
            }
            options.port = static_cast<std::uint16_t>(port);
            continue;
        }
        const std::size_t equals = value.find('=');
        if (equals == std::string::npos || (flag != "--fail" && flag != "--redirect"))
        {
            return usage();
        }
        zq::tools::FaultRule rule;
        std::string kind = value.substr(equals + 1);
        if (flag == "--redirect")
        {
            rule.fault = zq::tools::Fault::Redirect;
            rule.location = kind;
        }
        else
        {
            if (const std::size_t colon = kind.find(':'); colon != std::string::npos)
            {
                rule.times = std::stoi(kind.substr(colon + 1));
                kind.resize(colon);
            }
            using zq::tools::Fault;
            const std::pair<const char*, Fault> kinds[] = {
                {"404", Fault::NotFound},      {"500", Fault::ServerError},     {"slow", Fault::Slow},
                {"stall", Fault::Stall},       {"truncated", Fault::Truncated}, {"wrong", Fault::WrongBytes},
                {"overlong", Fault::Overlong},
            };
            const auto* found = std::find_if(std::begin(kinds), std::end(kinds),
                                             [&](const auto& entry) { return kind == entry.first; });
            if (found == std::end(kinds))
            {
                return usage();
            }
            rule.fault = found->second;
        }
        faults.emplace_back(value.substr(0, equals), rule);
    }
    options.log = [](const zq::tools::RequestRecord& record)
    {
        std::printf("%s %s \"%s\"\n", record.method.c_str(), record.target.c_str(), record.userAgent.c_str());
        std::fflush(stdout);
    };
    try
    {
        zq::tools::UpdateServer server(options);
        for (const auto& [path, rule] : faults)
        {
            server.setFault(path, rule);
        }
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::printf("serving %s at %s\n", options.root.string().c_str(), server.baseUrl().c_str());
        std::fflush(stdout);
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
