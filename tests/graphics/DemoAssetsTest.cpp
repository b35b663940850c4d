// The demo Data folder's pictures and model read back through the data folder, and the box's lid opens.
#include "app/core/DataFolder.hpp"
#include "graphics/BmdModel.hpp"
#include "graphics/GameImage.hpp"
#include "graphics/Skeleton.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/demodata/DemoData.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace
{

TEST(DemoAssets, PicturesAndTheAnimatedBoxReadBack)
{
    const auto root = zq::test::scratchFolder();
    zq::demodata::writeDemoAssets(root);
    const zq::DataFolder data(root);

    const auto box = zq::decodeOzj(data.read(zq::gameImagePath("object1/box.jpg")).value());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->width, 32);
    const auto logo = zq::decodeOzt(data.read(zq::gameImagePath("Interface/Logo.tga")).value());
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->width, 64);
    EXPECT_EQ(logo->pixels[3], 0); // transparent at its left end

    const auto model = zq::readBmd(data.read(zq::demodata::kDemoBoxModel).value());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->version, 12);
    ASSERT_EQ(model->meshes.size(), 1u);
    EXPECT_EQ(model->meshes[0].textureName, "Box.jpg");
    EXPECT_EQ(model->meshes[0].triangles.size(), 12u);
    ASSERT_EQ(model->bones.size(), 2u);
    ASSERT_EQ(model->actions.size(), 2u);

    const zq::Skeleton skeleton(*model);
    std::vector<zq::Matrix3x4> pose(2);
    const zq::Vec3 corner = model->meshes[0].vertices[4].position; // a top corner, in the lid's space
    skeleton.evaluate(zq::ActionFrame{0, 0.0f, false}, zq::PoseOptions{}, pose);
    const zq::Vec3 closed = zq::transformPoint(pose[1], corner);
    EXPECT_NEAR(closed.y, -20.0f, 1e-3f);
    EXPECT_NEAR(closed.z, 40.0f, 1e-3f);
    skeleton.evaluate(zq::ActionFrame{1, 4.0f, false}, zq::PoseOptions{}, pose);
    const zq::Vec3 open = zq::transformPoint(pose[1], corner);
    EXPECT_NEAR(open.y, 20.0f, 1e-3f);
    EXPECT_NEAR(open.z, 80.0f, 1e-3f);
}

} // namespace
