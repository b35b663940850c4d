// The whole demo Data folder: the game tables and every picture, model, map and sound.
#include "tools/demodata/DemoData.hpp"

namespace zq::demodata
{

void writeDemoData(const std::filesystem::path& folder)
{
    writeDemoGameData(folder);
    writeDemoSounds(folder);
    writeDemoAssets(folder);
    writeDemoInterface(folder);
    writeDemoQuests(folder);
    writeDemoMap(folder);
    writeDemoBodies(folder);
    writeDemoItemModels(folder);
    writeDemoNpcItemModels(folder);
    writeDemoMonsters(folder);
    writeDemoLogin(folder);
    writeDemoEffects(folder);
    writeDemoCritters(folder);
    writeDemoSkillModels(folder);
}

} // namespace zq::demodata
