// The recording graphics backend with a texture cache over a small Data folder, the model and body renderers,
// and models of numbered one-triangle meshes, for tests of what item drawing submits.
#pragma once

#include "core/DataFolder.hpp"
#include "graphics/BodyRenderer.hpp"
#include "graphics/GraphicsContext.hpp"
#include "graphics/Model.hpp"
#include "graphics/ModelRenderer.hpp"
#include "graphics/TextureCache.hpp"
#include "tests/graphics/ModelTestModels.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/KitModels.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>

namespace zq::test
{

inline void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// A picture of its own for tests that compare texture pointers.
inline Texture plainTexture(const char* label, int width = 1, int height = 1)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
    return Texture(image, false, false, label);
}

class DummyGraphics
{
public:
    /// `populate` may add files to the Data folder before it is indexed.
    template <typename Populate> explicit DummyGraphics(Populate&& populate)
    {
        const std::filesystem::path root = scratchFolder();
        for (const char* name : {"Chrome01.OZJ", "Chrome02.OZJ", "Shiny01.OZJ"})
        {
            writeFile(root / "Effect" / name, testkit::solidOzj(4, 180, 180, 180));
        }
        populate(root);
        data = std::make_unique<DataFolder>(root);
        cache = std::make_unique<TextureCache>(*data);
        renderer = std::make_unique<ModelRenderer>();
        body = std::make_unique<BodyRenderer>(*renderer, *cache);
    }
    DummyGraphics() : DummyGraphics([](const std::filesystem::path&) {}) {}

    /// A model of `meshes` one-triangle meshes whose texture numbers equal their indices, each with `texture`.
    std::unique_ptr<Model> model(int meshes, Texture* texture, const std::string& path = "Item/Kit.bmd") const
    {
        BmdModel parsed = testing::triangleModel(meshes);
        for (int i = 0; i < meshes; ++i)
        {
            parsed.meshes[static_cast<std::size_t>(i)].textureNumber = static_cast<std::int16_t>(i);
        }
        auto made = std::make_unique<Model>(path, std::move(parsed));
        made->textures.assign(static_cast<std::size_t>(meshes), texture);
        made->textureKinds.assign(static_cast<std::size_t>(meshes), MeshTextureKind::Normal);
        return made;
    }

    const Texture* chrome() const { return body->chromeTexture(); }

    GraphicsContext context{gpu::Environment{}, gpu::Backend::Dummy};
    std::unique_ptr<DataFolder> data;
    std::unique_ptr<TextureCache> cache;
    std::unique_ptr<ModelRenderer> renderer;
    std::unique_ptr<BodyRenderer> body;
};

} // namespace zq::test
