// Skill effects with a model library over a small Data folder holding one kit model under each given path, so
// that tests can see which model a spawner picked.
#pragma once

#include "effects/SkillEffects.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelLibrary.hpp"
#include "tests/world/DummyGraphics.hpp"
#include "tools/testkit/KitModels.hpp"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace zq::test
{

struct EffectModelsRig
{
    explicit EffectModelsRig(std::initializer_list<const char*> paths)
        : graphics(
              [list = std::vector<const char*>(paths)](const std::filesystem::path& root)
              {
                  const std::vector<std::uint8_t> file = testkit::bmdFile(testkit::bmdBody(testkit::kitSword()), 10);
                  for (const char* path : list)
                      writeFile(root / path, file);
              })
    {
    }

    DummyGraphics graphics;
    ModelLibrary library{*graphics.data, *graphics.cache};
    SkillEffects effects{library, *graphics.cache};
};

/// The path of an effect's model, empty without one.
inline std::string modelPath(const SkillEffect& e)
{
    return e.model != nullptr ? e.model->path : std::string();
}

} // namespace zq::test
