// zq-fuzz-seeds <folder>: writes a few valid inputs per fuzz target into <folder>/<target>/, each under
// 64 KiB, in the form the target's harness reads (a selector byte first where the harness has one). The
// game files come from the demo data folder, which the test kit's writers make.
#include "core/IniFile.hpp"
#include "core/Settings.hpp"
#include "launcher/updater/LauncherState.hpp"
#include "launcher/updater/UpdateChunk.hpp"
#include "tools/demodata/DemoData.hpp"
#include "tools/testkit/GameDataWriters.hpp"
#include "tools/testkit/QuestWriters.hpp"
#include "tools/testserver/LoginRoad.hpp"
#include "tools/testserver/WorldMessages.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMaxSeed = 65535;

Bytes readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        throw std::runtime_error("cannot read " + path.string());
    }
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// The file without its tail where it matches `empty` (the same file with no records). The harnesses put the
// input over an empty file, so the shorter seed stands for the whole file.
Bytes withoutEmptyTail(Bytes file, const Bytes& empty)
{
    std::size_t end = std::min(file.size(), empty.size());
    while (end > 0 && file[end - 1] == empty[end - 1])
    {
        --end;
    }
    if (file.size() == empty.size())
    {
        file.resize(end);
    }
    return file;
}

class Seeds
{
public:
    explicit Seeds(fs::path folder) : mFolder(std::move(folder)) {}

    // One seed: the harness's leading control bytes, then at most `limit` bytes of `body`.
    void add(const std::string& target, const std::string& name, const Bytes& body, const Bytes& control = {},
             std::size_t limit = kMaxSeed)
    {
        Bytes seed = control;
        const std::size_t room = std::min(limit, kMaxSeed - seed.size());
        seed.insert(seed.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(std::min(room, body.size())));
        fs::create_directories(mFolder / target);
        std::ofstream out(mFolder / target / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        out.close(); // a full disk shows only when the buffer is written
        if (!out)
        {
            throw std::runtime_error("cannot write " + (mFolder / target / name).string());
        }
    }

private:
    fs::path mFolder;
};

void writeSeeds(const fs::path& folder, const fs::path& scratch)
{
    fs::remove_all(scratch);
    zq::demodata::writeDemoGameData(scratch);
    zq::demodata::writeDemoQuests(scratch);
    zq::demodata::writeDemoAssets(scratch);
    Seeds seeds(folder);

    // Settings: the defaults a first start writes, and a player's file with keys the program does not know.
    zq::IniFile defaults;
    zq::Settings().writeTo(defaults);
    seeds.add("ini_file_fuzz", "defaults.ini", bytesOf(defaults.text()));
    seeds.add("ini_file_fuzz", "player.ini",
              bytesOf("; edited by hand\r\n[Window]\r\nWidth = 1920\r\nHeight=1080\r\n[Graphics]\r\nMaxFPS=144\r\n"
                      "[User]\r\nAccount=player\r\n[Extra]\r\nkeep=1\r\n"));

    // Update state and signature texts.
    zq::LauncherState state;
    state.version = "1.2.3";
    state.files = {"Data/Local/item.bmd", "main", "Data/Music/main theme.ogg"};
    seeds.add("launcher_state_fuzz", "state.json", bytesOf(zq::formatLauncherState(state)));
    seeds.add("signature_text_fuzz", "signature.sig", bytesOf(std::string(128, 'a') + "\n"));
    // Update chunks: bytes the harness packs itself (whole, and with one stored byte changed), and a stored
    // chunk as the release tool writes it, with its size in bytes 2 and 3 (one less).
    const Bytes chunkText = bytesOf("The chunk's bytes, packed as a release stores them. The chunk's bytes again.");
    seeds.add("update_chunk_fuzz", "packed", chunkText, {1, 15, 0, 0});
    seeds.add("update_chunk_fuzz", "packed-changed", chunkText, {3, 15, 20, 0});
    const auto last = static_cast<std::uint8_t>(chunkText.size() - 1);
    seeds.add("update_chunk_fuzz", "stored", zq::packChunk(chunkText, 19), {0, 255, last, 0});
    const std::string hash(64, 'b');
    seeds.add("manifest_fuzz", "release.json",
              bytesOf(R"({"format":1,"version":"1.2.3","sequence":7,"launcher":{"linux":{"version":"1.2.3","file":)"
                      R"("launcher","size":3,"sha256":")" +
                      hash + R"(","chunks":[{"sha256":")" + hash +
                      R"(","size":3,"packed":12}]}},"files":[)"
                      R"({"path":"Data/Local/item.bmd","size":5,"sha256":")" +
                      hash + R"(","chunks":[{"sha256":")" + hash +
                      R"(","size":5,"packed":14}]},)"
                      R"({"path":"main","platform":"linux-x64","executable":true,"size":0,"sha256":")" +
                      hash + R"(","chunks":[]}],"remove":["Data/old.bmd"]})"));

    // Game tables: one target per large format, the small tables together (picked by the first byte); the
    // large-format harnesses put the input over an empty file, the small-table one repeats it over the table
    // and appends checksums.
    const fs::path local = scratch / "Local";
    seeds.add("client_info_fuzz", "client-info",
              withoutEmptyTail(readBytes(local / "ClientInfo.bmd"), zq::testkit::clientInfoFile(zq::ClientInfo{})));
    seeds.add("text_table_fuzz", "texts",
              withoutEmptyTail(readBytes(local / "Text_Eng.bmd"), zq::testkit::textTableFile({})));
    seeds.add("small_tables_fuzz", "keys", readBytes(scratch / "Enc1.dat"), {0});
    const Bytes filter = readBytes(local / "Filter.bmd");
    seeds.add("small_tables_fuzz", "filter", filter, {1}, filter.size() - 4);
    const Bytes filterName = readBytes(local / "FilterName.bmd");
    seeds.add("small_tables_fuzz", "filter-name", filterName, {2}, filterName.size() - 4);
    seeds.add("small_tables_fuzz", "gates", readBytes(scratch / "Gate.bmd"), {3});
    const Bytes items = readBytes(local / "item.bmd");
    seeds.add("small_tables_fuzz", "items", items, {4}, items.size() - 4);
    const Bytes skills = readBytes(local / "skill.bmd");
    seeds.add("small_tables_fuzz", "skills", skills, {5}, skills.size() - 4);
    seeds.add("npc_names_fuzz", "npc-names.txt", readBytes(local / "NPCName(kor).txt"));

    // Quests: the quest harness reads four control bytes first (states, level, money, quest) and repeats the
    // input over a whole file, so the first records stand for the file; the dialog harness puts its input over
    // an empty dialog file.
    seeds.add("quest_file_fuzz", "quests", readBytes(local / "Quest.bmd"), {1, 10, 60, 0}, 100 * 584);
    seeds.add("quest_dialogs_fuzz", "dialogs",
              withoutEmptyTail(readBytes(local / "Dialog_Eng.bmd"), zq::testkit::dialogFile({})));
    seeds.add("quest_kill_fuzz", "quest-kill", readBytes(local / "QuestKill_Eng.bmd"), {0});

    // Pictures and models: the picture harness picks the decoder by the first byte (0 OZT, 1 OZJ); the model
    // harness puts "BMD" in front of what follows an even first byte.
    seeds.add("game_image_fuzz", "logo.ozt", readBytes(scratch / "Interface" / "Logo.OZT"), {0});
    seeds.add("game_image_fuzz", "box.ozj", readBytes(scratch / "Object1" / "Box.OZJ"), {1});
    const Bytes model = readBytes(scratch / "Object1" / "Object01.bmd");
    seeds.add("bmd_model_fuzz", "object.bmd", Bytes(model.begin() + 3, model.end()), {0});
    seeds.add("particle_effects_fuzz", "effects.json", readBytes(scratch / "Object1" / "Object01.zqeffects.json"));

    // Server frames as the loopback test server sends them: whole frames for the login parsers, a stream of
    // them for the frame reader (first byte: the chunk size), and [form][body length][body] records for the
    // dispatcher.
    namespace ts = zq::testserver;
    const std::vector<ts::RoadServer> servers = {{0, 20, "Server 1", "127.0.0.1", 55901},
                                                 {1, 80, "Server 2", "127.0.0.1", 55902}};
    ts::RoadCharacter hero;
    hero.name = "Hero";
    hero.level = 42;
    const std::vector<std::pair<std::string, Bytes>> login = {
        {"hello", ts::helloFrame()},
        {"server-list", ts::serverListFrame(servers)},
        {"server-names", ts::serverNamesFrame(servers)},
        {"address", ts::addressFrame("127.0.0.1", 55901)},
        {"join", ts::joinFrame(1, 7, "1.02.05")},
        {"login-result", ts::loginResultFrame(1)},
        {"characters", ts::characterListFrame({hero})},
    };
    ts::ViewPlayer other;
    other.id = 12;
    other.created = true;
    other.name = "Other";
    const std::vector<std::pair<std::string, Bytes>> world = {
        {"enter-world", ts::enterWorldFrame(ts::WorldHero{})},
        {"players", ts::playersInViewFrame({other})},
        {"chat", ts::chatFrame("Other", "hello there")},
    };
    Bytes stream;
    Bytes records;
    for (const auto& [target, list] :
         {std::pair{"login_messages_fuzz", &login}, std::pair{"server_messages_fuzz", &world}})
    {
        for (const auto& [name, frame] : *list)
        {
            seeds.add(target, name, frame);
            stream.insert(stream.end(), frame.begin(), frame.end());
            const bool c2 = frame[0] == 0xC2 || frame[0] == 0xC4;
            const std::size_t head = c2 ? 3 : 2;
            if (frame.size() - head <= 255)
            {
                records.push_back(c2 ? 1 : 0);
                records.push_back(static_cast<std::uint8_t>(frame.size() - head));
                records.insert(records.end(), frame.begin() + static_cast<std::ptrdiff_t>(head), frame.end());
            }
        }
    }
    seeds.add("frame_reader_fuzz", "stream", stream, {3});
    seeds.add("dispatch_fuzz", "frames", records);
    fs::remove_all(scratch);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr
            << "usage: zq-fuzz-seeds <folder>\n  writes valid seed inputs per fuzz target into <folder>/<target>/\n";
        return 2;
    }
    try
    {
        const fs::path folder = argv[1];
        writeSeeds(folder, folder / ".demo-data");
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << "zq-fuzz-seeds: " << error.what() << "\n";
        return 1;
    }
}
