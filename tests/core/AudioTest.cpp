// The audio system on SDL's dummy driver (voices, loops, limits, gains, music switching, no device) and once
// on the disk driver, where the written samples show the exact gain reaching the output.
#include "core/Audio.hpp"

#include "core/DataFolder.hpp"
#include "tests/support/TestFolders.hpp"
#include "tools/testkit/ByteWriter.hpp"
#include "tools/testkit/SoundWriters.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// At 44100 samples a second, a 441 Hz tone takes exactly 100 samples per period, so sample 25 lies
// on the crest and the measured peak can equal the requested one.
Bytes sineWav(double seconds, std::int16_t peak)
{
    return zq::testkit::toneWav(441.0, seconds, peak);
}

// Waits for a condition of the mixer's own thread; the bound only turns a hang into a failure.
bool waitFor(const std::function<bool()>& condition)
{
    // The steady clock is not moved by changes of the system time. The condition is tested before
    // the deadline, so it is evaluated at least once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// In-memory data files; counts every read so that tests can see what was loaded again.
struct FakeData
{
    // Keys are matched exactly, letter case included. Sounds are asked for by their lower-case
    // name with forward slashes, music by the spelling the caller used, so the entries are written
    // accordingly.
    std::map<std::string, Bytes> files;
    std::map<std::string, int> reads;

    // The returned function keeps a pointer to this object, which must therefore outlive the audio
    // system built on it. In the fixture, data is a member and each Audio a local of the test, so
    // the order is right.
    zq::Audio::FileReader reader()
    {
        return [this](std::string_view path) -> std::optional<Bytes>
        {
            // Counted before the lookup, so that attempts to read a missing file show up too.
            ++reads[std::string(path)];
            const auto found = files.find(std::string(path));
            if (found == files.end())
            {
                return std::nullopt;
            }
            return found->second;
        };
    }
};

class AudioTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Two seconds keep a sound playing while a test makes its checks; the 0.03 s one below is
        // for tests that wait for the end.
        data.files["sound/long.wav"] = sineWav(2.0, 1000);
        data.files["sound/short.wav"] = sineWav(0.03, 1000);
        data.files["sound/ebow.wav"] = sineWav(2.0, 1000);
        data.files["sound/ecrossbow.wav"] = sineWav(2.0, 1000);
        // A WAV file's first bytes and then nothing usable: the read succeeds and the decoding
        // fails, unlike a missing file.
        data.files["sound/broken.wav"] = Bytes{'R', 'I', 'F', 'F', 1, 2, 3};
        data.files["Music/Pub.mp3"] = sineWav(2.0, 1000); // the mixer tells music formats by content
        data.files["Music/Church.mp3"] = zq::testkit::silentMp3(60);
        data.files["Music/Broken.mp3"] = Bytes(300, 0x55);
    }

    // Expects the name in its stored form, lower case with forward slashes. The order of
    // activeVoices is kept, which lets a caller take the newest voice with back().
    std::vector<zq::Audio::VoiceInfo> voices(const zq::Audio& audio, std::string_view name)
    {
        std::vector<zq::Audio::VoiceInfo> out;
        for (const zq::Audio::VoiceInfo& v : audio.activeVoices())
        {
            if (v.name == name)
            {
                out.push_back(v);
            }
        }
        return out;
    }

    FakeData data;
};

TEST_F(AudioTest, oneShotStartsOnceWhilePlayingAndAgainOnceEnded)
{
    zq::Audio audio(data.reader());
    ASSERT_TRUE(audio.running()) << SDL_GetError();

    audio.play("Sound/long.wav");
    audio.play("Sound/long.wav");
    ASSERT_EQ(audio.activeVoices().size(), 1u) << "the same sound twice in a frame starts one voice";
    audio.stopAll();

    audio.play("Sound/short.wav");
    // The mixer ends the voice on its own thread, so the test polls. Using at() turns a voice that
    // vanished too early into an exception instead of an invalid read.
    ASSERT_TRUE(waitFor([&] { return !audio.activeVoices().at(0).playing; }));
    ASSERT_EQ(audio.activeVoices().size(), 1u) << "an ended voice stays until it is released";
    // The backslash and capitals name the same sound, so without the check for an ended voice this
    // call would be refused as a repeat.
    audio.play("sound\\SHORT.wav");
    EXPECT_EQ(audio.activeVoices().size(), 2u) << "an ended sound no longer blocks a new one";

    // Index 1 is the voice just started; the first has already ended but still holds its place.
    // Releasing then clears both.
    ASSERT_TRUE(waitFor([&] { return !audio.activeVoices().at(1).playing; }));
    audio.releaseFinished();
    EXPECT_TRUE(audio.activeVoices().empty());
    EXPECT_EQ(data.reads["sound/short.wav"], 1) << "a sound is read and decoded once";
}

TEST_F(AudioTest, voiceGainIsVolumeTimesTheSoundsFactor)
{
    struct Case
    {
        const char* path;
        float volume;
        const char* name;
        float gain;
    };
    // The factors follow from the cases: 2.0 for the bow, and 0.6 / 0.5 = 1.2 for the crossbow.
    // Other sounds keep the volume as given. A gain of 2.0 must come through without being cut to
    // 1.
    const Case cases[] = {
        {"Sound/eBow.wav", 1.0f, "sound/ebow.wav", 2.0f},
        {"SOUND\\EBOW.WAV", 0.5f, "sound/ebow.wav", 1.0f},
        {"Sound/eCrossBow.wav", 0.5f, "sound/ecrossbow.wav", 0.6f},
        {"Sound/long.wav", 0.25f, "sound/long.wav", 0.25f},
    };
    zq::Audio audio(data.reader());
    ASSERT_TRUE(audio.running());
    for (const Case& c : cases)
    {
        // Needed because the second case names the same sound as the first, which would still be
        // playing and block it.
        audio.stopAll();
        audio.play(c.path, c.volume);
        const std::vector<zq::Audio::VoiceInfo> active = audio.activeVoices();
        ASSERT_EQ(active.size(), 1u) << c.path;
        EXPECT_EQ(active[0].name, c.name);
        EXPECT_FLOAT_EQ(active[0].gain, c.gain) << c.path;
        EXPECT_FALSE(active[0].looped);
    }
    EXPECT_EQ(data.reads["sound/ebow.wav"], 1) << "every spelling names one cached sound";
}

TEST_F(AudioTest, voiceAfterTheLimitIsDropped)
{
    // Ended voices hold their place until released, so the length of these sounds does not matter.
    for (int i = 0; i < 33; ++i)
    {
        // Every sound gets its own name; repeats of one name could be refused as already playing,
        // and the limit would not be reached.
        data.files["sound/v" + std::to_string(i) + ".wav"] = data.files["sound/short.wav"];
    }
    zq::Audio audio(data.reader());
    ASSERT_TRUE(audio.running());
    for (int i = 0; i < 33; ++i)
    {
        audio.play("Sound/v" + std::to_string(i) + ".wav");
    }
    EXPECT_EQ(audio.activeVoices().size(), 32u);
    EXPECT_TRUE(voices(audio, "sound/v32.wav").empty()) << "the 33rd sound is dropped";

    // A stopped voice is free for the next sound.
    audio.stop("sound/v3.wav");
    // Stopping frees the place at once, without releaseFinished: 32 voices less one, plus this
    // one, make 32 again.
    audio.play("Sound/v32.wav");
    EXPECT_EQ(voices(audio, "sound/v32.wav").size(), 1u);
    EXPECT_EQ(audio.activeVoices().size(), 32u);
}

TEST_F(AudioTest, loopsStartAndStopByName)
{
    zq::Audio audio(data.reader());
    ASSERT_TRUE(audio.running());

    audio.playLoop("Sound/short.wav");
    audio.playLoop("sound/SHORT.wav");
    ASSERT_EQ(audio.activeVoices().size(), 1u) << "one loop per name";
    EXPECT_TRUE(audio.activeVoices()[0].looped);
    EXPECT_FLOAT_EQ(audio.activeVoices()[0].gain, 1.0f);

    // A loop outlives its sound's length and the per-frame release.
    audio.play("Sound/short.wav");
    ASSERT_EQ(audio.activeVoices().size(), 2u) << "a loop does not block a one-shot of the same sound";
    // The one-shot was started after the loop, so it is the last entry of that name. The loop
    // itself would never report an end.
    ASSERT_TRUE(waitFor([&] { return !voices(audio, "sound/short.wav").back().playing; }));
    audio.releaseFinished();
    ASSERT_EQ(audio.activeVoices().size(), 1u);
    EXPECT_TRUE(audio.activeVoices()[0].looped);
    EXPECT_TRUE(audio.activeVoices()[0].playing);

    // Takes effect immediately and ignores letter case, like the other calls by name.
    audio.stopLoop("SOUND/short.wav");
    EXPECT_TRUE(audio.activeVoices().empty());

    // stop() takes loops and one-shots of the name alike, and nothing else.
    audio.playLoop("Sound/long.wav");
    audio.play("Sound/long.wav");
    audio.play("Sound/eBow.wav");
    audio.stop("sound/long.wav");
    ASSERT_EQ(audio.activeVoices().size(), 1u);
    EXPECT_EQ(audio.activeVoices()[0].name, "sound/ebow.wav");
    audio.stopAll();
    EXPECT_TRUE(audio.activeVoices().empty());
}

TEST_F(AudioTest, missingAndUndecodableSoundsStaySilentAndAreNotReadAgain)
{
    zq::Audio audio(data.reader());
    ASSERT_TRUE(audio.running());
    // Three rounds show that a failure is remembered per sound, whether the file is absent or its
    // content does not decode.
    for (int i = 0; i < 3; ++i)
    {
        audio.play("Sound/missing.wav");
        audio.playLoop("Sound/broken.wav");
    }
    EXPECT_TRUE(audio.activeVoices().empty());
    EXPECT_EQ(data.reads["sound/missing.wav"], 1);
    EXPECT_EQ(data.reads["sound/broken.wav"], 1);
}

// A preloaded sound (or its absence) is read once, then played from the cache without another read.
TEST_F(AudioTest, preloadedSoundsAreReadOnceAndNotPlayed)
{
    zq::Audio audio(data.reader());
    ASSERT_TRUE(audio.running());
    audio.preload("Sound/short.wav");
    audio.preload("Sound/missing.wav");
    EXPECT_TRUE(audio.activeVoices().empty());
    EXPECT_EQ(data.reads["sound/short.wav"], 1);
    EXPECT_EQ(data.reads["sound/missing.wav"], 1);
    audio.play("Sound/short.wav");
    audio.play("Sound/missing.wav");
    // One voice, not two: the short sound starts from the cache, and the missing one stays silent
    // without a new attempt.
    EXPECT_EQ(audio.activeVoices().size(), 1u);
    EXPECT_EQ(data.reads["sound/short.wav"], 1);
    EXPECT_EQ(data.reads["sound/missing.wav"], 1);
}

TEST_F(AudioTest, musicSwitchesByNameAndRemembersTheLastFailure)
{
    zq::Audio audio(data.reader());
    ASSERT_TRUE(audio.running());

    audio.playMusic("Music/Pub.mp3");
    ASSERT_TRUE(audio.music().has_value());
    EXPECT_EQ(audio.music()->name, "Music/Pub.mp3");
    EXPECT_TRUE(audio.music()->playing);
    audio.playMusic("music/PUB.MP3");
    // The name stays as first given and nothing is read again, so the second call left the running
    // track alone and did not restart it.
    EXPECT_EQ(audio.music()->name, "Music/Pub.mp3") << "other letter case: the same track goes on";
    EXPECT_EQ(data.reads["Music/Pub.mp3"], 1);

    audio.playMusic("Music/Church.mp3"); // a real MP3 stream
    ASSERT_TRUE(audio.music().has_value()) << SDL_GetError();
    EXPECT_EQ(audio.music()->name, "Music/Church.mp3");
    EXPECT_TRUE(audio.music()->playing);

    // A missing track stops the current one and leaves silence.
    audio.playMusic("Music/Missing.mp3");
    EXPECT_FALSE(audio.music().has_value());
    EXPECT_EQ(data.reads["Music/Missing.mp3"], 1);

    // It is not tried again, not even after another track played in between.
    audio.playMusic("Music/Pub.mp3");
    ASSERT_TRUE(audio.music().has_value());
    audio.playMusic("MUSIC/missing.mp3");
    EXPECT_FALSE(audio.music().has_value());
    EXPECT_EQ(data.reads["Music/Missing.mp3"], 0 + 1);
    // The failed name is compared without letter case, so this spelling is never asked for. Reads
    // are counted by exact spelling, and looking up an absent key gives 0.
    EXPECT_EQ(data.reads["MUSIC/missing.mp3"], 0);

    // A track that does not decode counts as failed too.
    audio.playMusic("Music/Broken.mp3");
    EXPECT_FALSE(audio.music().has_value());
    audio.playMusic("Music/Broken.mp3");
    // The bytes were read once and then rejected; the second call stops at the remembered failure.
    EXPECT_EQ(data.reads["Music/Broken.mp3"], 1);
}

TEST_F(AudioTest, stopMusicOnlyStopsTheNamedTrack)
{
    zq::Audio audio(data.reader());
    ASSERT_TRUE(audio.running());
    audio.playMusic("Music/Pub.mp3");
    // Naming a track that is not playing must change nothing, so a caller can stop a whole list of
    // tracks without checking which one runs.
    audio.stopMusic("Music/Church.mp3");
    ASSERT_TRUE(audio.music().has_value());
    audio.stopMusic("MUSIC/pub.mp3");
    EXPECT_FALSE(audio.music().has_value());

    // What the world scene does with a map's answer.
    audio.playMusic("Music/Pub.mp3");
    // The position 210, 20 in a safe zone of map 2 selects the church track, so play holds a value
    // and may be dereferenced below.
    const zq::MapMusic map = zq::musicForMap(2, true, 0, 210, 20);
    for (const std::string_view track : map.stops())
    {
        audio.stopMusic(track);
    }
    EXPECT_FALSE(audio.music().has_value()) << "map 2 stops the first town's tracks";
    audio.playMusic(*map.play);
    ASSERT_TRUE(audio.music().has_value());
    EXPECT_EQ(audio.music()->name, "Music/Church.mp3");
}

TEST_F(AudioTest, disabledMusicLoadsWithoutPlayingAndResumesWhenEnabled)
{
    zq::Audio audio(data.reader());
    ASSERT_TRUE(audio.running());
    // Disabling comes before the track is requested, so the track is loaded and remembered, yet it
    // must not start.
    audio.setMusicEnabled(false);
    EXPECT_FALSE(audio.musicEnabled());
    audio.playMusic("Music/Pub.mp3");
    ASSERT_TRUE(audio.music().has_value());
    EXPECT_FALSE(audio.music()->playing) << "loaded, not started";

    audio.setMusicEnabled(true);
    EXPECT_TRUE(audio.music()->playing);
    // From here on the track has already been started, so switching off and on pauses and resumes
    // it, where the first enabling had to start it.
    audio.setMusicEnabled(false);
    EXPECT_FALSE(audio.music()->playing);
    audio.setMusicEnabled(true);
    EXPECT_TRUE(audio.music()->playing);

    // A new track after a pause starts normally.
    audio.setMusicEnabled(false);
    // The track changes while music is off, so the pause of the old one must not carry over and
    // keep the new one silent.
    audio.playMusic("Music/Church.mp3");
    audio.setMusicEnabled(true);
    EXPECT_TRUE(audio.music()->playing);
}

TEST_F(AudioTest, withoutADeviceNothingRunsAndNothingIsRead)
{
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // The unknown driver name makes opening the device fail. The name stays in the environment,
    // but SetUp overwrites it before the next test of this fixture.
    zq::Audio audio(data.reader());
    EXPECT_FALSE(audio.running());
    audio.play("Sound/long.wav");
    audio.playLoop("Sound/long.wav");
    audio.playMusic("Music/Pub.mp3");
    audio.setSoundVolume(0.5f);
    audio.setMusicVolume(0.5f);
    audio.stop("Sound/long.wav");
    audio.stopLoop("Sound/long.wav");
    audio.stopMusic("Music/Pub.mp3");
    audio.stopAll();
    audio.releaseFinished();
    EXPECT_TRUE(audio.activeVoices().empty());
    EXPECT_FALSE(audio.music().has_value());
    // Not even the reader is called without a device. This looks at the whole map, so no earlier
    // line may index it, as that would add an entry.
    EXPECT_TRUE(data.reads.empty());
    audio.setMusicEnabled(false);
    EXPECT_FALSE(audio.musicEnabled()) << "the flag is still kept";
}

TEST_F(AudioTest, readsSoundsFromTheDataFolderByAnySpelling)
{
    const std::filesystem::path root = zq::test::outputFolder() / "audio-data" / "Data";
    // Removes what an earlier run wrote, so that just the two files below are found.
    std::filesystem::remove_all(root);
    zq::testkit::writeFile((root / "Sound/iButtonClick.wav").string(), sineWav(1.0, 1000));
    zq::testkit::writeFile((root / "Music/Pub.mp3").string(), zq::testkit::silentMp3(10));
    // Declared before the audio system that is built on it, and so destroyed after it.
    const zq::DataFolder folder(root);
    zq::Audio audio(folder);
    ASSERT_TRUE(audio.running());
    audio.play("SOUND\\ibuttonclick.WAV");
    ASSERT_EQ(audio.activeVoices().size(), 1u);
    // Sounds are listed under the normalized name, whatever the spelling asked for or the one on
    // disk.
    EXPECT_EQ(audio.activeVoices()[0].name, "sound/ibuttonclick.wav");
    audio.playMusic("music/pub.mp3");
    ASSERT_TRUE(audio.music().has_value());
    EXPECT_EQ(audio.music()->name, "music/pub.mp3") << "the track keeps the name it was asked by";
}

TEST(AudioVolumeTest, settingsMapToGroupGains)
{
    struct Case
    {
        int setting;
        float gain;
    };
    // The cases fit ten steps, (setting x 9 + 50) / 100 in whole numbers. Step 0 is silent, step 9
    // is full, and each step between lowers the exponent by 0.3125. Setting 5 gives 95 / 100 = 0,
    // setting 6 gives 104 / 100 = 1 and so 10^-2.5; 94 gives step 8 and 95 gives step 9. Settings
    // outside 0 to 100 act like the nearest end.
    const Case cases[] = {
        {-20, 0.0f},
        {0, 0.0f},
        {5, 0.0f},
        {6, std::pow(10.0f, -2.5f)},
        {50, std::pow(10.0f, -1.25f)}, // (50 x 9 + 50) / 100 is exactly step 5
        {60, std::pow(10.0f, -1.25f)},
        {80, std::pow(10.0f, -0.625f)},
        {94, std::pow(10.0f, -0.3125f)},
        {95, 1.0f},
        {100, 1.0f},
        {250, 1.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(zq::volumeGain(c.setting), c.gain) << "setting " << c.setting;
    }
    EXPECT_NEAR(zq::volumeGain(80), 0.237f, 0.001f);
}

TEST(AudioMapMusicTest, mapsChooseTheirTrackAndStopTheOthers)
{
    struct Case
    {
        int map;
        bool safe;
        int tile;
        int x;
        int y;
        const char* play; // empty: none
        // The tracks this map leaves alone, even where it starts none itself; the expected stops
        // are all the others.
        std::vector<std::string_view> own;
    };
    // In map 0 the tile decides between two tracks. In map 2 it is the position: x 214 and y 31
    // still belong to the church, while x 215 or y 32 do not. Maps 0, 2 and 3 start nothing
    // outside the safe zone, though their own tracks may go on. Maps 4 and -1 have no track and
    // stop all eight.
    const std::vector<Case> cases = {
        {0, true, 4, 0, 0, "Music/Pub.mp3", {"Music/Pub.mp3", "Music/RaVarad.mp3"}},
        {0, true, 3, 0, 0, "Music/RaVarad.mp3", {"Music/Pub.mp3", "Music/RaVarad.mp3"}},
        {0, false, 4, 0, 0, "", {"Music/Pub.mp3", "Music/RaVarad.mp3"}},
        {2, true, 0, 210, 20, "Music/Church.mp3", {"Music/Church.mp3", "Music/Zezodu.mp3"}},
        {2, true, 0, 205, 13, "Music/Church.mp3", {"Music/Church.mp3", "Music/Zezodu.mp3"}},
        {2, true, 0, 214, 31, "Music/Church.mp3", {"Music/Church.mp3", "Music/Zezodu.mp3"}},
        {2, true, 0, 215, 20, "Music/Zezodu.mp3", {"Music/Church.mp3", "Music/Zezodu.mp3"}},
        {2, true, 0, 210, 32, "Music/Zezodu.mp3", {"Music/Church.mp3", "Music/Zezodu.mp3"}},
        {2, false, 0, 210, 20, "", {"Music/Church.mp3", "Music/Zezodu.mp3"}},
        {3, true, 0, 0, 0, "Music/Zudir.mp3", {"Music/Zudir.mp3"}},
        {3, false, 0, 0, 0, "", {"Music/Zudir.mp3"}},
        {1, false, 0, 0, 0, "Music/Dungeon.mp3", {"Music/Dungeon.mp3"}},
        {5, true, 0, 0, 0, "Music/Dungeon.mp3", {"Music/Dungeon.mp3"}},
        {7, false, 0, 0, 0, "Music/Radaza.mp3", {"Music/Radaza.mp3"}},
        {10, false, 0, 0, 0, "Music/Vuderu.mp3", {"Music/Vuderu.mp3"}},
        {4, true, 0, 0, 0, "", {}},
        {-1, true, 0, 0, 0, "", {}},
    };
    // The order matters: the stops are compared as a sequence, not as a set.
    const std::vector<std::string_view> all = {"Music/Pub.mp3",    "Music/RaVarad.mp3", "Music/Church.mp3",
                                               "Music/Zezodu.mp3", "Music/Zudir.mp3",   "Music/Dungeon.mp3",
                                               "Music/Radaza.mp3", "Music/Vuderu.mp3"};
    for (const Case& c : cases)
    {
        const zq::MapMusic music = zq::musicForMap(c.map, c.safe, c.tile, c.x, c.y);
        const std::string where = "map " + std::to_string(c.map) + (c.safe ? " safe" : "") + " at " +
                                  std::to_string(c.x) + "," + std::to_string(c.y) + " tile " + std::to_string(c.tile);
        // A map without a track gives an empty optional, which is compared as an empty string.
        EXPECT_EQ(music.play.value_or(""), c.play) << where;
        std::vector<std::string_view> expectedStops;
        for (const std::string_view track : all)
        {
            if (std::find(c.own.begin(), c.own.end(), track) == c.own.end())
            {
                expectedStops.push_back(track);
            }
        }
        EXPECT_EQ(std::vector<std::string_view>(music.stops().begin(), music.stops().end()), expectedStops) << where;
    }
}

// The disk driver writes what the device receives to a file, as the device's float samples: `play` runs
// with an audio system on it and the file's path, and the samples written meanwhile are returned.
std::vector<float> diskOutput(const std::string& name, const FakeData& files,
                              const std::function<void(zq::Audio&, const std::filesystem::path&)>& play)
{
    const std::filesystem::path folder = zq::test::outputFolder() / "audio-output";
    std::filesystem::create_directories(folder);
    const std::filesystem::path output = folder / (name + ".raw");
    // Samples of an earlier run would otherwise be measured with the new ones if the file were not
    // replaced.
    std::filesystem::remove(output);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    {
        // A copy, since the reader counts its calls in the object and the caller's data is const.
        // The inner block destroys the audio system first, which closes the device, so the file is
        // complete when it is read below.
        FakeData data = files;
        zq::Audio audio(data.reader());
        // Not fatal, because a function that returns a value cannot use ASSERT; hence the separate
        // check before play runs.
        EXPECT_TRUE(audio.running()) << SDL_GetError();
        if (audio.running())
        {
            play(audio, output);
        }
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::ifstream in(output, std::ios::binary);
    const Bytes raw{std::istreambuf_iterator<char>(in), {}};
    // Whole samples only: the division drops a trailing part of a float. The bytes are then copied
    // with memcpy, as the byte buffer is not an array of floats.
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

TEST(AudioOutputTest, playedSoundReachesTheOutputAtItsExactGain)
{
    FakeData data;
    data.files["sound/ebow.wav"] = sineWav(0.2, 8192); // peak 0.25
    const std::vector<float> samples =
        diskOutput("sound", data,
                   [](zq::Audio& audio, const std::filesystem::path&)
                   {
                       // Group 0.8 x voice 0.75 x factor 2.0 = 1.2: above 1,
                       // which a mixer volume could not express. The music's
                       // gain is not the sounds'.
                       audio.setSoundVolume(0.8f);
                       audio.setMusicVolume(0.1f);
                       audio.play("Sound/eBow.wav", 0.75f);
                       // A fatal failure here leaves just this lambda; diskOutput still closes the
                       // device and returns what was written.
                       ASSERT_EQ(audio.activeVoices().size(), 1u);
                       ASSERT_TRUE(waitFor([&] { return !audio.activeVoices().at(0).playing; }));
                       audio.releaseFinished();
                   });
    ASSERT_GT(samples.size(), 2u * 8820u) << "at least the sound's 0.2 s of stereo frames";

    float peak = 0.0f;
    // Starts past the end, so that the first sample that is not silent always lowers it.
    std::size_t first = samples.size();
    std::size_t last = 0;
    double squares = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        peak = std::max(peak, std::fabs(samples[i]));
        // The device writes exact zeros before and after the sound, and how many depends on
        // timing. Only the outer zeros are cut off: the sine's own zero crossings lie between
        // first and last and still count.
        if (samples[i] != 0.0f)
        {
            first = std::min(first, i);
            last = i;
        }
    }
    for (std::size_t i = first; i <= last; ++i)
    {
        squares += static_cast<double>(samples[i]) * samples[i];
    }
    const double rms = std::sqrt(squares / static_cast<double>(last - first + 1));
    // 0.25 x 1.2 = 0.3. The peak alone could come from a single sample, so the mean level of the
    // sine, 0.3 / sqrt(2) = 0.212, is checked over the whole sound as well.
    EXPECT_NEAR(peak, 0.25f * 1.2f, 0.001f);
    EXPECT_NEAR(rms, 0.25 * 1.2 / std::sqrt(2.0), 0.005);
    // Both channels of 8820 frames, give or take the sine's zero crossings at the ends.
    EXPECT_NEAR(static_cast<double>(last - first + 1), 2.0 * 8820.0, 8.0);
}

TEST(AudioOutputTest, musicReachesTheOutputAtItsExactGainWithTheSoundsBesideIt)
{
    // Steady levels of 0.25, so that the output's levels do not depend on when each one started.
    const std::vector<std::int16_t> level(44100 * 2, 8192);
    FakeData data;
    data.files["Music/Pub.mp3"] = zq::testkit::wavFile(level, 1, 44100); // 2 s; the mixer tells WAV by content
    data.files["sound/ebow.wav"] = zq::testkit::wavFile(std::span(level).first(8820), 1, 44100); // 0.2 s
    // Builds the play function for diskOutput. The inner lambda copies both values, as it runs
    // after this call has returned and its parameters are gone.
    const auto played = [](float musicGain, bool withSound)
    {
        return [=](zq::Audio& audio, const std::filesystem::path& output)
        {
            const auto written = [&]
            {
                // The overload with an error code does not throw, so a file that does not exist
                // yet counts as 0 bytes.
                std::error_code error;
                const std::uintmax_t size = std::filesystem::file_size(output, error);
                return error ? std::uintmax_t{0} : size;
            };
            // Taken before the calls, so output the device wrote earlier does not count towards
            // the half second.
            const std::uintmax_t before = written();
            audio.setMusicVolume(musicGain);
            audio.playMusic("Music/Pub.mp3");
            if (withSound)
            {
                audio.play("Sound/eBow.wav", 0.5f); // 0.5 x factor 2.0 = 1.0
            }
            // Half a second of stereo float output written after the calls, however long the device takes for
            // it: the whole sound and a part of the music alone after it.
            constexpr std::uintmax_t kHalfSecond = 44100 / 2 * 2 * sizeof(float);
            // The bound is 22050 frames x 2 channels x 4 bytes = 176400 bytes. The sound needs
            // 8820 frames, or 70560 bytes of that, which leaves room for music alone after it.
            ASSERT_TRUE(waitFor([&] { return written() >= before + kHalfSecond; }));
        };
    };
    // The levels found in the output, silence aside, each with its number of samples.
    const auto levels = [](const std::vector<float>& samples)
    {
        // Exact floats serve as keys because the inputs are constant: a given mix yields the same
        // value in every sample. The map is sorted, so begin() is the quietest level and rbegin()
        // the loudest.
        std::map<float, std::size_t> found;
        for (const float sample : samples)
        {
            if (sample != 0.0f)
            {
                ++found[sample];
            }
        }
        return found;
    };

    // The quietest audible setting, 10^-2.5: about 0.4 of the mixer's lowest music step.
    const float quiet = zq::volumeGain(6);
    const auto quietLevels = levels(diskOutput("music-quiet", data, played(quiet, false)));
    // A single level means that the gain applies from the first sample on, without a ramp. The
    // level is 0.25 x 0.00316, about 0.0008.
    ASSERT_EQ(quietLevels.size(), 1u);
    EXPECT_FLOAT_EQ(quietLevels.begin()->first, 0.25f * quiet);
    EXPECT_GT(quietLevels.begin()->second, 2u * 4410u) << "a tenth of a second at least";

    // At gain 0 each sample is zero, and zeros are not collected.
    EXPECT_TRUE(levels(diskOutput("music-silent", data, played(0.0f, false))).empty());

    // The sound's part is not scaled by the music's gain: 0.1 of music alone, 0.35 while the sound plays.
    const auto mixed = levels(diskOutput("music-and-sound", data, played(0.4f, true)));
    // Music alone gives 0.25 x 0.4 = 0.1, and the sound adds 0.25 x 1.0, giving 0.35. A third
    // level, such as 0.25, would mean that the sound had played without the music.
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_FLOAT_EQ(mixed.begin()->first, 0.1f);
    EXPECT_FLOAT_EQ(mixed.rbegin()->first, 0.35f);
    // All 8820 frames in both channels lie at the louder level, so no part of the sound was cut
    // off or played twice.
    EXPECT_EQ(mixed.rbegin()->second, 2u * 8820u);
}

} // namespace
