// Ed25519 manifest signatures: the published test vectors, a signature made by openssl, signature texts.
#include "launcher/updater/ManifestSignature.hpp"

#include "launcher/updater/DeploymentSettings.hpp"
#include "launcher/updater/DigestHex.hpp"
#include "tests/launcher/updater/TestSupport.hpp"
#include "tests/support/TestFolders.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace zq::test;

// Checks Ed25519 manifest signatures from both sides, making them and verifying them. A table of
// hex vectors feeds one test that verifies each entry and then alters its message or key, and
// another that rebuilds the public key and the signature from the seed. The third vector serves
// again with only the written form of its signature varied. The remaining tests use a key pair
// made by openssl, freshly generated seeds and the key set at build time.
struct Rfc8032Vector
{
    // Private seed as 64 hex digits, 32 bytes; the signing test derives the public key from it.
    const char* seed;
    const char* publicKey;
    // Message bytes in hex; empty for the first vector, so code that touches a first byte has to
    // check for one.
    const char* message;
    // Signature as 128 lower-case hex digits without a line end, which signManifest adds to its
    // own result.
    const char* signature;
};

// Tests 1 to 3 of RFC 8032, section 7.1.
const Rfc8032Vector kVectors[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe246"
     "55"
     "141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb"
     "00"
     "d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc"
     "02"
     "7beceea1ec40a"},
};

// The size cannot be deduced from the text, so callers name it, as in arrayFromHex<32>. A failed
// decode is recorded with the text but does not stop the test, because an ASSERT cannot be used in
// a function that returns a value.
template <std::size_t N> std::array<std::uint8_t, N> arrayFromHex(std::string_view hex)
{
    std::array<std::uint8_t, N> out{};
    EXPECT_TRUE(zq::decodeHex(hex, out)) << hex;
    return out;
}

TEST(ManifestSignatureTest, verifiesTheRfc8032VectorsAndRejectsAlteredOnes)
{
    for (const auto& v : kVectors)
    {
        const auto key = arrayFromHex<32>(v.publicKey);
        auto message = fromHex(v.message);
        EXPECT_TRUE(zq::verifyManifestSignature(key, message, v.signature)) << v.publicKey;

        // One changed byte of the message, one more byte, or another key: no longer valid.
        message.push_back(0x0A);
        // Each alteration is undone before the next one, so every refusal has a single cause.
        EXPECT_FALSE(zq::verifyManifestSignature(key, message, v.signature)) << v.publicKey;
        message.pop_back();
        // The first vector has no byte to flip.
        if (!message.empty())
        {
            // Flips the lowest bit, 0x72 to 0x73 in the second vector; the same XOR afterwards
            // restores it.
            message[0] ^= 0x01;
            EXPECT_FALSE(zq::verifyManifestSignature(key, message, v.signature)) << v.publicKey;
            message[0] ^= 0x01;
        }
        // Takes the key of the next vector, wrapping round: 0 to 1, 1 to 2, 2 to 0. The
        // subtraction needs v to be a reference into the table, and the 3 has to follow the
        // table's length.
        auto otherKey = arrayFromHex<32>(kVectors[(&v - kVectors + 1) % 3].publicKey);
        EXPECT_FALSE(zq::verifyManifestSignature(otherKey, message, v.signature)) << v.publicKey;
    }
}

TEST(ManifestSignatureTest, signingReproducesTheRfc8032Vectors)
{
    for (const auto& v : kVectors)
    {
        const auto seed = arrayFromHex<32>(v.seed);
        EXPECT_EQ(toHexText(zq::publicKeyOf(seed)), v.publicKey);
        // Ed25519 signing is deterministic, so the text can be compared exactly, including the one
        // line feed at its end.
        EXPECT_EQ(zq::signManifest(seed, fromHex(v.message)), std::string(v.signature) + "\n");
    }
}

TEST(ManifestSignatureTest, signatureTextFormsAreAcceptedOrRefused)
{
    // The digits of this signature include letters, so the upper-case form really differs.
    const auto& v = kVectors[2];
    const auto key = arrayFromHex<32>(v.publicKey);
    const auto message = fromHex(v.message);
    const std::string hex = v.signature;
    std::string upper = hex;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(toupper(c)); });
    struct Case
    {
        std::string text;
        bool ok;
    };
    // White space around the digits and either letter case are accepted. The refused texts have
    // 127 or 129 digits, a gap inside, a prefix, nothing at all, or the right length of 128 with
    // two characters that are not hex.
    const Case cases[] = {
        {hex, true},
        {hex + "\n", true},
        {hex + "\r\n", true},
        {" \t" + hex + " \r\n", true},
        {upper, true},
        {hex.substr(0, 127), false},
        {hex + "0", false},
        {hex.substr(0, 64) + " " + hex.substr(64), false},
        {"0x" + hex, false},
        {"", false},
        {hex.substr(0, 126) + "zz", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(zq::verifyManifestSignature(key, message, c.text), c.ok) << '"' << c.text << '"';
    }
}

// A key pair and a signature made by openssl over a manifest with CR LF line ends: the bytes are signed as
// they stand, so normalising the line ends or re-indenting breaks the signature.
TEST(ManifestSignatureTest, acceptsASignatureMadeByOpensslOverCrLfText)
{
    const auto folder = scratchFolder();
    const auto keyFile = (folder / "key.pem").string();
    const auto publicFile = (folder / "public.der").string();
    const auto manifestFile = (folder / "manifest.json").string();
    const auto signatureFile = (folder / "manifest.sig.bin").string();
    const std::string manifest = "{\r\n  \"format\": 1,\r\n  \"version\": \"1.0\",\r\n  \"files\": []\r\n}\r\n";
    writeFile(manifestFile, manifest);

    // Each openssl step reads the file written by the one before, so a failure ends the test here.
    ASSERT_EQ(runProgram({"openssl", "genpkey", "-algorithm", "ed25519", "-out", keyFile}), 0);
    ASSERT_EQ(runProgram({"openssl", "pkey", "-in", keyFile, "-pubout", "-outform", "DER", "-out", publicFile}), 0);
    // With -rawin openssl takes the manifest itself as the message, not a digest of it, as
    // verifyManifestSignature does.
    ASSERT_EQ(runProgram({"openssl", "pkeyutl", "-sign", "-inkey", keyFile, "-rawin", "-in", manifestFile, "-out",
                          signatureFile}),
              0);
    const auto publicDer = readFile(publicFile);
    const auto signature = readFile(signatureFile);
    ASSERT_EQ(publicDer.size(), 44u); // 12-byte algorithm header, then the raw key
    ASSERT_EQ(signature.size(), 64u);
    zq::PublisherKey key{};
    std::copy(publicDer.end() - 32, publicDer.end(), key.begin());
    // Openssl writes 64 raw bytes, while the verifier expects hex text; a CR LF end is one of the
    // accepted forms.
    const std::string signatureText = toHexText(signature) + "\r\n";

    EXPECT_TRUE(zq::verifyManifestSignature(key, bytesOf(manifest), signatureText));

    std::string lineFeedsOnly = manifest;
    std::erase(lineFeedsOnly, '\r');
    std::string changedByte = manifest;
    // Turns 1.0 into 2.0, so the length stays the same and only the content differs.
    changedByte[manifest.find("1.0")] = '2';
    std::string reindented = manifest;
    reindented.replace(reindented.find("  \"format\""), 2, "    ");
    for (const std::string& altered : {lineFeedsOnly, changedByte, reindented, manifest + "\n"})
    {
        EXPECT_FALSE(zq::verifyManifestSignature(key, bytesOf(altered), signatureText)) << altered;
    }
}

TEST(ManifestSignatureTest, generatedSeedsSignAndVerify)
{
    const auto seed = zq::generateSigningSeed();
    ASSERT_TRUE(seed.has_value());
    const auto message = bytesOf("{\"format\":1}");
    const std::string signature = zq::signManifest(*seed, message);
    EXPECT_TRUE(zq::verifyManifestSignature(zq::publicKeyOf(*seed), message, signature));
    const auto other = zq::generateSigningSeed();
    ASSERT_TRUE(other.has_value());
    // Two calls must not return the same seed; the check below relies on the keys being different.
    EXPECT_NE(*seed, *other);
    EXPECT_FALSE(zq::verifyManifestSignature(zq::publicKeyOf(*other), message, signature));
}

TEST(ManifestSignatureTest, builtInKeyIsUsableExactlyWhenTheBuildSettingHoldsOne)
{
    const auto key = zq::builtInPublisherKey();
    // Holds in builds with and without a key. A setting that has text but yields no key fails
    // here.
    EXPECT_EQ(key.has_value(), !zq::builtInPublisherKeyText().empty());
}

} // namespace
