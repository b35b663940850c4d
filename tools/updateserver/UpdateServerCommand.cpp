// The command line of zq-updateserver.
#include "tools/updateserver/UpdateServerCommand.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace zq::tools
{

namespace
{

/// A whole decimal number from 0 up to `largest`; nothing for anything else.
std::optional<int> wholeNumber(std::string_view text, int largest)
{
    int value = 0;
    // from_chars skips no spaces and takes no '+'; empty text or a number too big for an int comes
    // back as an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing `end` with the end of the text refuses trailing characters: "80x" parses as 80 but
    // stops before the x.
    if (error != std::errc{} || end != text.data() + text.size() || value < 0 || value > largest)
    {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string_view updateServerUsage()
{
    return "usage: zq-updateserver FOLDER [--fail PATH=404|500|slow|stall|truncated|wrong|overlong[:TIMES]]...\n"
           "                      [--redirect PATH=URL] [--cert PEM --key PEM] [--port PORT]\n"
           "       zq-updateserver --help\n"
           "Serves FOLDER on 127.0.0.1 (at PORT, else at a port the system picks) and prints each request until\n"
           "stopped; --fail answers PATH with a fault (TIMES times, else always), --redirect sends PATH to URL.\n";
}

// The first argument becomes the folder, the rest are read as pairs of flag and value. One bad
// pair drops the whole command, so a caller never gets half of the settings.
std::optional<UpdateServerCommand> parseUpdateServerCommand(std::span<const std::string> arguments)
{
    UpdateServerCommand command;
    // This scan comes before every other check, so "-h" wins even where it stands as the value of
    // another flag.
    if (std::ranges::any_of(arguments, [](const std::string& a) { return a == "--help" || a == "-h"; }))
    {
        command.help = true;
        return command;
    }
    if (arguments.empty() || arguments.front().empty() || arguments.front().front() == '-')
    {
        return std::nullopt;
    }
    command.options.root = arguments.front();
    for (std::size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& flag = arguments[i];
        // Every option takes a value, so a flag in last place is refused before its name is looked
        // at.
        if (i + 1 >= arguments.size())
        {
            return std::nullopt;
        }
        const std::string& value = arguments[++i];
        if (flag == "--cert")
        {
            command.options.certificateFile = value;
            continue;
        }
        if (flag == "--key")
        {
            command.options.keyFile = value;
            continue;
        }
        if (flag == "--port")
        {
            const std::optional<int> port = wholeNumber(value, 65535);
            // Port 0 in the options lets the system pick; that is asked for by leaving --port out,
            // so an explicit 0 is refused.
            if (!port || *port == 0)
            {
                return std::nullopt;
            }
            command.options.port = static_cast<std::uint16_t>(*port);
            continue;
        }
        // Splitting at the first '=' keeps later ones in the value: "a.bin=/b?x=1" gives the path
        // "a.bin" and the location "/b?x=1".
        const std::size_t equals = value.find('=');
        if (equals == std::string::npos || (flag != "--fail" && flag != "--redirect"))
        {
            return std::nullopt;
        }
        FaultRule rule;
        std::string kind = value.substr(equals + 1);
        if (flag == "--redirect")
        {
            rule.fault = Fault::Redirect;
            // Taken whole, without looking for ":TIMES", since a URL has colons of its own.
            rule.location = kind;
        }
        else
        {
            // "slow:3" becomes the kind "slow" and 3 times. Without a colon `times` stays -1, so
            // the fault answers all requests; "slow:" and "slow:-1" are refused.
            if (const std::size_t colon = kind.find(':'); colon != std::string::npos)
            {
                const std::optional<int> times = wholeNumber(std::string_view(kind).substr(colon + 1), 1'000'000);
                if (!times)
                {
                    return std::nullopt;
                }
                rule.times = *times;
                kind.resize(colon);
            }
            const std::pair<const char*, Fault> kinds[] = {
                {"404", Fault::NotFound},      {"500", Fault::ServerError},     {"slow", Fault::Slow},
                {"stall", Fault::Stall},       {"truncated", Fault::Truncated}, {"wrong", Fault::WrongBytes},
                {"overlong", Fault::Overlong},
            };
            const auto* found = std::find_if(std::begin(kinds), std::end(kinds),
                                             [&](const auto& entry) { return kind == entry.first; });
            if (found == std::end(kinds))
            {
                return std::nullopt;
            }
            rule.fault = found->second;
        }
        command.faults.emplace_back(value.substr(0, equals), rule);
    }
    return command;
}

} // namespace zq::tools
