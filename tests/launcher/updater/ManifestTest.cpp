// Manifest parsing: a full document, every failure message from a minimal document, platform matching.
#include "launcher/updater/Manifest.hpp"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Checks the manifest parser by building JSON text from small helpers and comparing either the
// parsed fields or the exact error message. The helpers nest: a chunk goes into a file or launcher
// entry, and that entry goes into a document, so a case spells out only the part it is about. A
// table of broken documents fixes the wording of each message and, through cases with several
// members absent, which complaint comes first. The remaining tests cover paths that may repeat
// across platforms and the choice of files for one platform.
const std::string H(64, 'a');
// A second digest, valid but different, shows that each digest ends up in the field it was written
// for.
const std::string H2(64, 'b');

// Size and packed size are pasted in without quotes, so a case can pass any number, even a bad
// one. chunk("3", "2") gives size 3 and packed 2 with the digest H.
std::string chunk(const std::string& size, const std::string& packed = "1", const std::string& hash = H)
{
    return R"({"sha256":")" + hash + R"(","size":)" + size + R"(,"packed":)" + packed + "}";
}

// A file entry of one one-byte chunk; `extra` adds or overrides members (later duplicates win in the reader,
// so overrides are written as whole entries where that matters).
std::string file(const std::string& path, const std::string& extra = "")
{
    // The extra text lands after the chunk list and inside the object, so it has to begin with a
    // comma, as in ,"platform":"macos". The size of 1 matches the single chunk, which keeps the
    // entry valid unless the path or the extra text spoils it.
    return R"({"path":")" + path + R"(","size":1,"sha256":")" + H + R"(","chunks":[)" + chunk("1") + "]" + extra + "}";
}

// The first argument becomes the content of the file array as it stands: doc("") has an empty list
// and doc("1") a list holding a number. The extra text follows the array as further top-level
// members and also brings its own leading comma.
std::string doc(const std::string& files, const std::string& extra = "")
{
    return R"({"format":1,"version":"v1","files":[)" + files + "]" + extra + "}";
}

// A launcher entry that is valid apart from the file name under test; the empty version is allowed
// here, unlike the version of the document.
std::string launcherEntry(const std::string& fileName)
{
    return R"({"version":"","file":")" + fileName + R"(","size":1,"sha256":")" + H + R"(","chunks":[)" + chunk("1") +
           "]}";
}

TEST(ManifestTest, parsesAFullDocument)
{
    // Unknown members are put in on purpose, "comment" at the top and "extra" in a file, and must
    // be ignored. The paths main and MAIN differ only in case but belong to different platforms,
    // so they do not count as duplicates.
    const std::string text = R"({
  "format": 1, "version": "2026.12", "sequence": 42, "comment": {"ignored": [1, 2]},
  "launcher": {
    "linux": {"version": "L2", "file": "launcher", "size": 3, "sha256": ")" +
                             H + R"(", "chunks": [)" + chunk("3", "2") + R"(]},
    "windows": {"version": "", "file": "launcher.exe", "size": 0, "sha256": ")" +
                             H2 + R"(", "chunks": []}
  },
  "files": [
    {"path": "Data/a.bmd", "size": 8388609, "sha256": ")" +
                             H + R"(", "chunks": [)" + chunk("8388608", "100", H2) + "," + chunk("1") + R"(]},
    {"path": "main", "platform": "linux-x64", "executable": true, "size": 0, "sha256": ")" +
                             H + R"(", "chunks": []},
    {"path": "MAIN", "platform": "linux-arm64", "executable": false, "size": 0, "sha256": ")" +
                             H + R"(", "chunks": [], "extra": null},
    {"path": "empty-platform", "platform": "", "size": 0, "sha256": ")" +
                             H + R"(", "chunks": []}
  ],
  "remove": ["old/file.txt", "old/file.txt", "gone"]
})";
    // A marker value: a successful parse must leave the caller's string alone, not clear it.
    std::string error = "untouched";
    const auto manifest = zq::parseManifest(text, &error);
    ASSERT_TRUE(manifest.has_value()) << error;
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(manifest->format, 1);
    EXPECT_EQ(manifest->version, "2026.12");
    EXPECT_EQ(manifest->sequence, 42u);
    // Stops the test on a wrong count, since the lookups by name below would throw for an absent
    // entry.
    ASSERT_EQ(manifest->launchers.size(), 2u);
    const auto& linuxLauncher = manifest->launchers.at("linux");
    EXPECT_EQ(linuxLauncher.version, "L2");
    EXPECT_EQ(linuxLauncher.file, "launcher");
    EXPECT_EQ(linuxLauncher.size, 3u);
    // The members are digest, size and packed size, in that order, so this chunk holds 3 bytes
    // that travel as 2.
    EXPECT_EQ(linuxLauncher.chunks, (std::vector<zq::ManifestChunk>{{H, 3, 2}}));
    EXPECT_EQ(manifest->launchers.at("windows").sha256, H2);
    EXPECT_TRUE(manifest->launchers.at("windows").chunks.empty());
    ASSERT_EQ(manifest->files.size(), 4u);
    const auto& big = manifest->files[0];
    EXPECT_EQ(big.path, "Data/a.bmd");
    EXPECT_EQ(big.platform, "");
    EXPECT_EQ(big.size, 8388609u);
    EXPECT_FALSE(big.executable);
    // The order of the list is kept, and the sizes add up to that of the file: 8388608 + 1 =
    // 8388609. The first chunk has the largest size allowed; one byte more is refused in the
    // failure table.
    EXPECT_EQ(big.chunks, (std::vector<zq::ManifestChunk>{{H2, 8388608, 100}, {H, 1, 1}}));
    EXPECT_EQ(manifest->files[1].platform, "linux-x64");
    EXPECT_TRUE(manifest->files[1].executable);
    EXPECT_EQ(manifest->files[2].path, "MAIN");
    EXPECT_FALSE(manifest->files[2].executable);
    // A platform written as an empty string reads the same as one left out, as for the first file.
    EXPECT_EQ(manifest->files[3].platform, "");
    // Repeated removals are kept as written; only listed files are checked for duplicates.
    EXPECT_EQ(manifest->remove, (std::vector<std::string>{"old/file.txt", "old/file.txt", "gone"}));

    // The smallest accepted document: no launcher, sequence or removals. The error pointer is left
    // out as well, and the sequence falls back to 0.
    const auto minimal = zq::parseManifest(doc(""));
    ASSERT_TRUE(minimal.has_value());
    EXPECT_EQ(minimal->sequence, 0u);
    EXPECT_TRUE(minimal->files.empty() && minimal->remove.empty() && minimal->launchers.empty());
}

// One broken document and the whole message expected for it, compared exactly and not by a part of
// it.
struct Failure
{
    std::string text;
    std::string message;
};

// Every case ends at the first fault found, so the table also fixes the order of the checks. For
// example, {"format":2} lacks a version too, yet the format is what gets reported. Moving a check
// in the parser can therefore change which message a document gives.
TEST(ManifestTest, everyFailureGivesItsMessage)
{
    const std::string Q = "\"";
    // Numbers are tried just past their limits: 18446744073709551616 is one more than 64 bits can
    // hold, and a chunk of 8388609 bytes is one over the maximum. Whole numbers must be written
    // plainly, so 1.0 and 1e0 are refused although they equal 1. In the raw string, \xff reaches
    // the parser as a backslash escape that JSON does not have. The zero byte before "garbage"
    // must not end the text early. Chunk sums are tried both below and above the file size.
    const Failure cases[] = {
        // The document.
        {"", "not JSON"},
        {"{", "not JSON"},
        {"[]", "not JSON"},
        {R"("text")", "not JSON"},
        {doc("") + " // note", "not JSON"},
        {doc("") + '\0' + "garbage", "not JSON"},
        {R"({"format":1,"version":"v","files":[],})", "not JSON"},
        {R"({"format":1,"version":"\xff","files":[]})", "not JSON"},
        {"{}", "missing \"format\""},
        {R"({"format":2})", "format 2 is not known"},
        {R"({"format":0})", "format 0 is not known"},
        {R"({"format":1.0})", "\"format\" is not a whole number"},
        {R"({"format":"1"})", "\"format\" is not a whole number"},
        {R"({"format":-1})", "\"format\" is not a whole number"},
        {R"({"format":1e0})", "\"format\" is not a whole number"},
        {R"({"format":1})", "missing \"version\""},
        {R"({"format":1,"version":3})", "\"version\" is not a string"},
        {R"({"format":1,"version":""})", "empty version"},
        {R"({"format":1,"version":"v","sequence":-1})", "\"sequence\" is not a whole number"},
        {R"({"format":1,"version":"v","sequence":18446744073709551616})", "\"sequence\" is not a whole number"},
        {R"({"format":1,"version":"v"})", "no file list"},
        {R"({"format":1,"version":"v","files":{}})", "no file list"},
        // Launchers, visited in key order.
        {doc("", R"(,"launcher":[])"), "\"launcher\" is not an object"},
        {doc("", R"(,"launcher":{"beos":{}})"), "unknown launcher system beos"},
        {doc("", R"(,"launcher":{"windows":1,"macos":2})"), "the launcher for macos is not an object"},
        {doc("", R"(,"launcher":{"linux":{"file":"l"}})"), "missing \"version\""},
        {doc("", R"(,"launcher":{"linux":{"version":"","file":5}})"), "\"file\" is not a string"},
        {doc("", R"(,"launcher":{"linux":)" + launcherEntry("bin/launcher") + "}"),
         "bad launcher file name bin/launcher"},
        {doc("", R"(,"launcher":{"linux":)" + launcherEntry("..") + "}"), "bad launcher file name .."},
        {doc("", R"(,"launcher":{"linux":{"version":"","file":"l","size":1,"sha256":"A"}})"), "bad sha256 of l"},
        {doc("", R"(,"launcher":{"linux":{"version":"","file":"l","size":1,"sha256":")" + H + R"("}})"),
         "no chunk list for l"},
        {doc("", R"(,"launcher":{"linux":{"version":"","file":"l","size":2,"sha256":")" + H + R"(","chunks":[)" +
                     chunk("1") + "]}}"),
         "the chunks of l do not add up to its size"},
        // Files.
        {doc("1"), "a file is not an object"},
        {doc("{}"), "missing \"path\""},
        {doc(R"({"path":7})"), "\"path\" is not a string"},
        {doc(file("a/../b")), "unsafe path a/../b"},
        {doc(file("C:/x")), "unsafe path C:/x"},
        {doc(file("Config.ini")), "protected path Config.ini"},
        {doc(file("x.part")), "protected path x.part"},
        // This launcher's own names, for every platform or for one of this system's.
        {doc(file("launcher")), "protected path launcher"},
        {doc(file("Launcher.new", R"(,"platform":"linux-arm64")")), "protected path Launcher.new"},
        {doc(file("launcher.exe", R"(,"platform":"macos")")), "protected path launcher.exe"},
        {doc(file("a", R"(,"platform":5)")), "\"platform\" is not a string"},
        {doc(file("a", R"(,"platform":"beos")")), "unknown platform beos"},
        {doc(file("a", R"(,"platform":"Linux-x64")")), "unknown platform Linux-x64"},
        {doc(file("a", R"(,"executable":1)")), "\"executable\" of a is not true or false"},
        {doc(file("a", R"(,"executable":"true")")), "\"executable\" of a is not true or false"},
        {doc(R"({"path":"a"})"), "missing \"size\""},
        {doc(R"({"path":"a","size":-1})"), "\"size\" is not a whole number"},
        {doc(R"({"path":"a","size":1})"), "missing \"sha256\""},
        {doc(R"({"path":"a","size":1,"sha256":")" + std::string(64, 'A') + "\"}"), "bad sha256 of a"},
        {doc(R"({"path":"a","size":1,"sha256":")" + H + "a\"}"), "bad sha256 of a"},
        {doc(R"({"path":"a","size":1,"sha256":")" + H + "\"}"), "no chunk list for a"},
        {doc(R"({"path":"a","size":1,"sha256":")" + H + R"(","chunks":{}})"), "no chunk list for a"},
        {doc(R"({"path":"a","size":1,"sha256":")" + H + R"(","chunks":[1]})"), "a chunk of a is not an object"},
        {doc(R"({"path":"a","size":1,"sha256":")" + H + R"(","chunks":[{"sha256":"x"}]})"),
         "bad sha256 of a chunk of a"},
        {doc(R"({"path":"a","size":1,"sha256":")" + H + R"(","chunks":[{"sha256":")" + H + R"(","size":1}]})"),
         "missing \"packed\""},
        {doc(R"({"path":"a","size":0,"sha256":")" + H + R"(","chunks":[)" + chunk("0") + "]}"),
         "a chunk of a has a bad size"},
        {doc(R"({"path":"a","size":8388609,"sha256":")" + H + R"(","chunks":[)" + chunk("8388609") + "]}"),
         "a chunk of a has a bad size"},
        {doc(R"({"path":"a","size":1,"sha256":")" + H + R"(","chunks":[)" + chunk("1", "0") + "]}"),
         "a chunk of a has a bad size"},
        {doc(R"({"path":"a","size":0,"sha256":")" + H + R"(","chunks":[)" + chunk("1") + "]}"),
         "the chunks of a do not add up to its size"},
        {doc(R"({"path":"a","size":3,"sha256":")" + H + R"(","chunks":[)" + chunk("1") + "," + chunk("1") + "]}"),
         "the chunks of a do not add up to its size"},
        {doc(R"({"path":"a","size":1,"sha256":")" + H + R"(","chunks":[)" + chunk("1") + "," + chunk("1") + "]}"),
         "the chunks of a do not add up to its size"},
        // Duplicates compare by path key and platform.
        {doc(file("Data/a") + "," + file("DATA/A")), "the path DATA/A is listed twice"},
        {doc(file("a") + "," + file("a", R"(,"platform":"macos")")), "the path a is listed twice"},
        {doc(file("a", R"(,"platform":"macos")") + "," + file("a")), "the path a is listed twice"},
        {doc(file("a", R"(,"platform":"linux-x64")") + "," + file("A", R"(,"platform":"linux-x64")")),
         "the path A is listed twice"},
        {doc(file("a", R"(,"platform":"")") + "," + file("a", R"(,"platform":"macos")")), "the path a is listed twice"},
        // Removals.
        {doc("", R"(,"remove":"x")"), "\"remove\" is not a list"},
        {doc("", R"(,"remove":["x",1])"), "a removed path is not a string"},
        {doc("", R"(,"remove":["../x"])"), "bad removed path ../x"},
        {doc("", R"(,"remove":["launcher-state.json"])"), "bad removed path launcher-state.json"},
        {doc("", R"(,"remove":["y.PART"])"), "bad removed path y.PART"},
        {doc(file("Data/a", R"(,"platform":"windows-x64")"), R"(,"remove":["data/A"])"),
         "the path data/A is both listed and removed"},
    };
    for (const Failure& c : cases)
    {
        // A fresh string for each case, so a message left from the case before cannot pass for
        // this one.
        std::string error;
        EXPECT_FALSE(zq::parseManifest(c.text, &error).has_value()) << c.text;
        // The document is printed on failure, because the loop gives no other hint as to which row
        // went wrong.
        EXPECT_EQ(error, c.message) << c.text;
        EXPECT_FALSE(zq::parseManifest(c.text).has_value()) << c.text; // no error string: same answer
    }
}

TEST(ManifestTest, samePathOnDifferentPlatformsIsAccepted)
{
    // The last path has the same key as the others once lowered, but each entry has its own
    // platform. A file without a platform would clash with all three, as the failure table shows
    // for the path a.
    const auto manifest = zq::parseManifest(doc(file("bin/tool", R"(,"platform":"windows-x64")") + "," +
                                                file("bin/tool", R"(,"platform":"windows-arm64")") + "," +
                                                file("BIN/TOOL", R"(,"platform":"linux-x64")")));
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->files.size(), 3u);
}

// One manifest serves every platform: names that would replace this launcher are ordinary files elsewhere.
TEST(ManifestTest, thisLaunchersNamesAreFreeForOtherPlatforms)
{
    // The first three names are protected only where this launcher runs, and each is listed for
    // another system. Data/launcher has no platform and is still accepted, because those names
    // count only at the top of the folder.
    const auto manifest = zq::parseManifest(
        doc(file("launcher", R"(,"platform":"macos")") + "," + file("launcher.probe", R"(,"platform":"windows-x64")") +
            "," + file("launcher.unpacked", R"(,"platform":"windows-arm64")") + "," + file("Data/launcher")));
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->files.size(), 4u);
}

TEST(ManifestTest, matchesPlatformByteForByte)
{
    // The default platform is empty, which means the file belongs to every platform.
    zq::ManifestFile common;
    zq::ManifestFile linuxOnly;
    linuxOnly.platform = "linux-x64";
    EXPECT_TRUE(zq::matchesPlatform(common, "linux-x64"));
    EXPECT_TRUE(zq::matchesPlatform(common, "windows-x64"));
    EXPECT_TRUE(zq::matchesPlatform(linuxOnly, "linux-x64"));
    EXPECT_FALSE(zq::matchesPlatform(linuxOnly, "linux-arm64"));
    // No folding of case here, in contrast to paths. The parser refuses Linux-x64 as well, so a
    // platform has one spelling throughout.
    EXPECT_FALSE(zq::matchesPlatform(linuxOnly, "LINUX-X64"));
    // An empty platform is a wildcard in the file only, not in the platform asked for.
    EXPECT_FALSE(zq::matchesPlatform(linuxOnly, ""));
}

} // namespace
