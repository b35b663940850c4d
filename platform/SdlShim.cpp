// SDL2 implementation of the SDL calls the program uses.
#include "platform/SdlShim.hpp"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace zq::platform
{

namespace
{

constexpr std::uint64_t kNsPerSecond = 1'000'000'000ull;
// The part of a precise delay left to the spin; OS sleeps overshoot by well under this.
constexpr std::uint64_t kSpinNs = 1'000'000ull;

std::uint64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * kNsPerSecond + static_cast<std::uint64_t>(ts.tv_nsec);
}

// The monotonic clock at the program's start, read while the program's statics are set up (or at the first
// tick asked for before that).
std::uint64_t programStartNs()
{
    static const std::uint64_t start = monotonicNs();
    return start;
}

[[maybe_unused]] const std::uint64_t kProgramStartAnchor = programStartNs();

// Takes an SDL-allocated string, copies it and frees it.
std::string adoptSdlString(char* text)
{
    if (text == nullptr)
    {
        return {};
    }
    std::string result(text);
    SDL_free(text);
    return result;
}

// Whether `program` is an executable file in a folder of the search path, as the exec call SDL makes looks for it.
bool onSearchPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
    for (;;)
    {
        const std::size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        struct stat info
        {
        };
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
        {
            return true;
        }
        if (colon == std::string_view::npos)
        {
            return false;
        }
        folders.remove_prefix(colon + 1);
    }
}

} // namespace

bool initSdl(std::uint32_t flags)
{
    return SDL_Init(flags) == 0;
}

void quitSdl()
{
    SDL_Quit();
}

std::string sdlError()
{
    const char* text = SDL_GetError();
    return text != nullptr ? std::string(text) : std::string();
}

std::uint64_t ticksNs()
{
    // From the program's start, so that the seconds as float or double keep their fraction; one more, so
    // that no reading is 0, which the frame limiter takes as "not anchored".
    return monotonicNs() - programStartNs() + 1;
}

void delayPrecise(std::uint64_t ns)
{
    const std::uint64_t deadline = monotonicNs() + ns;
    if (ns > kSpinNs)
    {
        const std::uint64_t wake = deadline - kSpinNs;
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(wake / kNsPerSecond);
        ts.tv_nsec = static_cast<long>(wake % kNsPerSecond);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR)
        {
        }
    }
    while (monotonicNs() < deadline)
    {
    }
}

void delayMs(std::uint32_t ms)
{
    SDL_Delay(ms);
}

std::string basePath()
{
    return adoptSdlString(SDL_GetBasePath());
}

std::string prefPath(const std::string& organisation, const std::string& application)
{
    return adoptSdlString(SDL_GetPrefPath(organisation.c_str(), application.c_str()));
}

std::string wrapMessageBoxText(std::string_view text, std::size_t columns)
{
    columns = std::max<std::size_t>(columns, 1);
    const auto characters = [](std::string_view piece)
    {
        return static_cast<std::size_t>(std::count_if(
            piece.begin(), piece.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    };
    std::string out;
    std::string line;
    std::size_t lineLength = 0;
    const auto endLine = [&]
    {
        out += line;
        out += '\n';
        line.clear();
        lineLength = 0;
    };
    std::size_t at = 0;
    while (at <= text.size())
    {
        const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
        std::string_view word = text.substr(at, end - at);
        std::size_t length = characters(word);
        if (!line.empty() && lineLength + 1 + length > columns)
        {
            endLine();
        }
        // A word wider than a line is cut at the line's width, at a character's start.
        while (length > columns)
        {
            std::size_t cut = 0;
            for (std::size_t n = 0; cut < word.size(); ++cut)
            {
                if ((static_cast<unsigned char>(word[cut]) & 0xC0) != 0x80 && n++ == columns)
                {
                    break;
                }
            }
            line.append(word.substr(0, cut));
            endLine();
            word.remove_prefix(cut);
            length -= columns;
        }
        if (!line.empty())
        {
            line += ' ';
            ++lineLength;
        }
        line.append(word);
        lineLength += length;
        if (end == text.size())
        {
            break;
        }
        if (text[end] == '\n')
        {
            endLine();
        }
        at = end + 1;
    }
    out += line;
    return out;
}

bool showErrorBox(const std::string& title, const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    const std::string shown = wrapMessageBoxText(message);
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), shown.c_str(), nullptr) == 0;
}

bool openUrl(const std::string& url, std::string& reason)
{
    if (!onSearchPath("xdg-open"))
    {
        reason = "there is no program to open web pages with (xdg-open is not on the search path)";
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0)
    {
        reason = sdlError();
        return false;
    }
    return true;
}

bool quitEventWaiting()
{
    SDL_PumpEvents();
    // With no array to fill, a peek counts the matching events.
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

void showCursor(bool visible)
{
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

HandCursor::~HandCursor()
{
    if (mHand != nullptr)
    {
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(mHand);
    }
}

void HandCursor::show(bool hand)
{
    if (hand && mHand == nullptr)
    {
        mHand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    }
    SDL_Cursor* cursor = hand ? mHand : SDL_GetDefaultCursor();
    if (cursor != nullptr)
    {
        SDL_SetCursor(cursor);
    }
}

void requestOpenGlContext()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

} // namespace zq::platform
