// Collects what the graphics layer logs, so tests can assert which errors fired.
#pragma once

#include "graphics/gpu/Gpu.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace zq::gpu::testing
{

struct LoggedError
{
    LogItem item;
    std::string message;
};

// Errors are gathered through a plain function pointer plus a user pointer to this object. The
// capture must therefore stay at the same address while the layer may still log.
class LogCapture
{
public:
    Logger logger() { return {&LogCapture::receive, this}; }

    std::vector<LogItem> items() const
    {
        std::vector<LogItem> out;
        for (const LoggedError& e : errors)
        {
            out.push_back(e.item);
        }
        return out;
    }

    // Public so that tests can clear it between steps.
    std::vector<LoggedError> errors;

private:
    static void receive(const char*, std::uint32_t, std::uint32_t itemId, const char* message, std::uint32_t,
                        const char*, void* user)
    {
        // A null message becomes an empty string, since building a std::string from null is
        // undefined.
        static_cast<LogCapture*>(user)->errors.push_back(
            {static_cast<LogItem>(itemId), message != nullptr ? message : ""});
    }
};

} // namespace zq::gpu::testing
