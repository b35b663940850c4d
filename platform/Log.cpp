// The program's log over SDL's.
#include "platform/Log.hpp"

#include <SDL_log.h>

#include <cstdarg>

namespace zq::platform
{

// Forwards printf-style messages to SDL's log, with each function fixing one category and
// priority. The variable arguments go on as a va_list, which is why SDL_LogMessageV is called and
// va_end follows it.
void logWarning(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_WARN, format, arguments);
    va_end(arguments);
}

void logError(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    SDL_LogMessageV(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_ERROR, format, arguments);
    va_end(arguments);
}

void logRenderWarning(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    SDL_LogMessageV(SDL_LOG_CATEGORY_RENDER, SDL_LOG_PRIORITY_WARN, format, arguments);
    va_end(arguments);
}

void logRenderError(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    SDL_LogMessageV(SDL_LOG_CATEGORY_RENDER, SDL_LOG_PRIORITY_ERROR, format, arguments);
    va_end(arguments);
}

void showRenderErrors()
{
    // A higher SDL priority value means a stricter threshold, so this only ever loosens it:
    // critical becomes error, while a setting that already lets warnings through is kept.
    if (SDL_LogGetPriority(SDL_LOG_CATEGORY_RENDER) > SDL_LOG_PRIORITY_ERROR)
    {
        SDL_LogSetPriority(SDL_LOG_CATEGORY_RENDER, SDL_LOG_PRIORITY_ERROR);
    }
}

} // namespace zq::platform
