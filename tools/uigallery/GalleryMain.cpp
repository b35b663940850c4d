// zq-ui-gallery <Data folder> <output folder> [width height]: renders every gallery page in a hidden window
// (use the offscreen video driver without a display) and writes them as gallery-<page>.jpg.
#include "core/JpegEncoder.hpp"
#include "tools/uigallery/UiGallery.hpp"

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

// Checks the arguments, then has renderPage draw one page after another, each in a window of its
// own, and writes the result as a JPEG. A page that cannot be drawn or written is reported and
// makes the exit status 1, but the remaining pages are still tried. Wrong usage or a size out of
// range ends with 2 before anything is drawn.
int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5)
    {
        std::cerr << "usage: zq-ui-gallery <Data folder> <output folder> [width height]\n";
        return 2;
    }
    const int width = argc == 5 ? std::stoi(argv[3]) : 1280;
    const int height = argc == 5 ? std::stoi(argv[4]) : 960;
    if (width < 1 || height < 1 || width > 8192 || height > 8192)
    {
        std::cerr << "zq-ui-gallery: the size must be 1..8192 pixels each way\n";
        return 2;
    }
    const std::filesystem::path output = argv[2];
    std::error_code error;
    // A failure here is not reported by itself; it shows up below as files that cannot be written.
    std::filesystem::create_directories(output, error);
    int status = 0;
    for (int page = 0; page < zq::uigallery::kPageCount; ++page)
    {
        const std::optional<zq::Image> frame = zq::uigallery::renderPage(argv[1], page, width, height);
        if (!frame)
        {
            std::cerr << "zq-ui-gallery: page " << page << " could not be drawn\n";
            status = 1;
            continue;
        }
        const std::vector<std::uint8_t> jpeg = zq::encodeJpeg(frame->width, frame->height, frame->pixels, 95);
        const std::filesystem::path file = output / ("gallery-" + std::to_string(page) + ".jpg");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        // A failed open leaves the stream in its fail state and the write then does nothing, so
        // this one test covers both.
        if (!out)
        {
            std::cerr << "zq-ui-gallery: cannot write " << file << '\n';
            status = 1;
        }
    }
    SDL_Quit();
    return status;
}
