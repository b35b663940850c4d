// zq-release: makes the publisher's key pair and builds signed, chunked releases for the update server.
#include "launcher/updater/DigestHex.hpp"
#include "tools/release/ReleaseBuilder.hpp"

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <string>

namespace
{

// Reads the command line of the release tool and hands the work to the functions of
// ReleaseBuilder. main picks the command from the first argument; keygen and pubkey finish inside
// main, while build() fills a ReleaseInput from the flags, reads the secret key and then calls
// buildRelease. An unknown command or flag or a missing argument ends with this text and exit code
// 2, a thrown std::exception with its message and exit code 1. Results go to standard output and
// everything else to standard error, so a printed public key can be captured alone.
int usage()
{
    std::cerr << "usage:\n"
                 "  zq-release keygen SECRET_KEY_FILE\n"
                 "      makes a key pair; the secret stays in the new file (owner only), the public key is\n"
                 "      printed for the launcher's build setting ZQ_PUBLISHER_KEY\n"
                 "  zq-release pubkey SECRET_KEY_FILE\n"
                 "  zq-release build --key SECRET_KEY_FILE --version NAME --out FOLDER [--sequence N]\n"
                 "      [--platform-folder PLATFORM=FOLDER]... [--launcher SYSTEM=FILE]... [--launcher-version NAME]\n"
                 "      [--remove PATH]... [--chunk-size BYTES] [--level N] [COMMON_FOLDER]\n"
                 "      cuts the files into zstd chunks under FOLDER/chunks and writes FOLDER/manifest.json and\n"
                 "      FOLDER/manifest.sig; without --sequence the release is numbered by the current time\n";
    return 2;
}

// Cuts at the first '=', so the value may hold more of them: "a=b=c" gives "a" and "b=c". An empty
// name is refused, an empty value is passed on.
std::pair<std::string, std::string> split(const std::string& value)
{
    const std::size_t equals = value.find('=');
    if (equals == std::string::npos || equals == 0)
    {
        throw std::runtime_error("expected NAME=VALUE, not " + value);
    }
    return {value.substr(0, equals), value.substr(equals + 1)};
}

// Flags may come in any order. Repeating --platform-folder, --launcher or --remove adds an entry;
// repeating another flag replaces its earlier value.
int build(int argc, char** argv)
{
    zq::tools::ReleaseInput input;
    std::string keyFile;
    std::string output;
    bool haveSequence = false;
    for (int i = 2; i < argc; ++i)
    {
        const std::string flag = argv[i];
        // With start position 0, rfind can match only at the front, so this is a "starts with"
        // test.
        if (flag.rfind("--", 0) != 0)
        {
            if (!input.commonFolder.empty())
            {
                return usage();
            }
            input.commonFolder = flag;
            continue;
        }
        // Every flag takes a value, so a flag standing last is a usage error.
        if (i + 1 >= argc)
        {
            return usage();
        }
        const std::string value = argv[++i];
        if (flag == "--key")
        {
            keyFile = value;
        }
        else if (flag == "--version")
        {
            input.version = value;
        }
        else if (flag == "--out")
        {
            output = value;
        }
        else if (flag == "--sequence")
        {
            input.sequence = std::stoull(value);
            // Kept apart from the number itself, so an explicit --sequence 0 is not replaced by
            // the time.
            haveSequence = true;
        }
        else if (flag == "--platform-folder")
        {
            input.platformFolders.push_back(split(value));
        }
        else if (flag == "--launcher")
        {
            input.launchers.push_back(split(value));
        }
        else if (flag == "--launcher-version")
        {
            input.launcherVersion = value;
        }
        else if (flag == "--remove")
        {
            input.remove.push_back(value);
        }
        else if (flag == "--chunk-size")
        {
            input.chunkSize = std::stoull(value);
        }
        else if (flag == "--level")
        {
            input.level = std::stoi(value);
        }
        else
        {
            return usage();
        }
    }
    if (keyFile.empty() || input.version.empty() || output.empty())
    {
        return usage();
    }
    if (!haveSequence)
    {
        // Seconds since 1970: a later build gets a higher number as long as the clock is not set
        // back, and two builds within one second get the same one.
        input.sequence = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    }
    // Both calls throw on failure, so the success line below appears only for a finished release.
    const auto seed = zq::tools::readSecretKey(keyFile);
    zq::tools::buildRelease(input, seed, output);
    std::cout << "release " << input.version << " (sequence " << input.sequence << ") written to " << output << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        return usage();
    }
    const std::string command = argv[1];
    try
    {
        if (command == "keygen" && argc == 3)
        {
            const auto seed = zq::generateSigningSeed();
            if (!seed)
            {
                throw std::runtime_error("the crypto library cannot start");
            }
            // The secret is stored before the public key is printed: if the file cannot be
            // written, the exception skips the print and no key without a stored secret is shown.
            zq::tools::writeSecretKey(argv[2], *seed);
            std::cout << zq::digestHex(zq::publicKeyOf(*seed)) << "\n";
            return 0;
        }
        if (command == "pubkey" && argc == 3)
        {
            std::cout << zq::digestHex(zq::publicKeyOf(zq::tools::readSecretKey(argv[2]))) << "\n";
            return 0;
        }
        if (command == "build")
        {
            return build(argc, argv);
        }
    }
    catch (const std::exception& error)
    {
        std::cerr << "zq-release: " << error.what() << "\n";
        return 1;
    }
    // Also reached when keygen or pubkey has the wrong number of arguments.
    return usage();
}
