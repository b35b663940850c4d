// Sound effects and music by data path, over the mixer: voices with exact float gains, music by map.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq
{

class DataFolder;

/// What a map asks of the music: the track to play (none: leave the current one alone) and the tracks that
/// must stop (the other groups' tracks).
struct MapMusic
{
    std::optional<std::string_view> play;
    std::array<std::string_view, 8> stop{};
    std::size_t stopCount = 0;

    std::span<const std::string_view> stops() const { return std::span(stop).first(stopCount); }
};

/// The settings' 0..100 volume as a group gain: 0 up to 5, then nine steps of 6.25 dB up to 1.0 from 95.
float volumeGain(int setting);

/// The music of a map at the hero's place.
MapMusic musicForMap(int map, bool inSafeZone, int tile, int x, int y);

/// Plays sounds and music on the main thread. Without an audio device it does not run: every call is a
/// no-op (only the music flag is still kept) and the game goes on silent.
class Audio
{
public:
    /// Whole-file reads by data path; an empty optional when the file is missing or unreadable.
    using FileReader = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view path)>;

    /// Reads through the data folder, which must outlive the audio system.
    explicit Audio(const DataFolder& dataFolder);
    explicit Audio(FileReader reader);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool running() const;

    /// A one-shot sound, unless the same sound is still playing as a one-shot.
    void play(std::string_view path, float volume = 1.0f);
    /// Reads and decodes a sound into the cache without playing it, so that its first play later reads no file.
    void preload(std::string_view path);
    /// A looped sound, unless one of that name loops already.
    void playLoop(std::string_view path);
    /// Stops the first loop of that name.
    void stopLoop(std::string_view path);
    /// Stops every voice of that name.
    void stop(std::string_view path);
    void stopAll();

    /// Switches to the track (a no-op when it is the loaded one, in any letter case). A track that failed
    /// last is not tried again: asking for it only stops the current track.
    void playMusic(std::string_view path);
    /// Stops and frees the loaded track when it has that name (any letter case).
    void stopMusic(std::string_view path);
    /// Starts or pauses the loaded track; a paused track resumes where it stopped.
    void setMusicEnabled(bool enabled);
    bool musicEnabled() const;

    void setSoundVolume(float gain);
    void setMusicVolume(float gain);

    /// Once per frame: one-shot voices that reached their end become free.
    void releaseFinished();

    /// What is active now, for diagnostics and tests.
    struct VoiceInfo
    {
        std::string name; ///< normalised data path
        bool looped = false;
        bool playing = false; ///< false once a one-shot reached its end (until released)
        float gain = 0.0f;    ///< requested volume times the sound's factor
    };
    std::vector<VoiceInfo> activeVoices() const;

    struct MusicInfo
    {
        std::string name; ///< as requested
        bool playing = false;
    };
    std::optional<MusicInfo> music() const;

    /// A sound request as the audio system received it, kept while recording is on (off at start) whether or
    /// not a device runs: tests check what the interface asked to hear.
    struct SoundRequest
    {
        enum class Kind : std::uint8_t
        {
            Play,
            Loop,
            StopLoop,
            Stop,
        };
        Kind kind = Kind::Play;
        std::string path; ///< as given
        float volume = 1.0f;

        friend bool operator==(const SoundRequest&, const SoundRequest&) = default;
    };
    void setRecording(bool on);
    /// The requests recorded since the last call, oldest first.
    std::vector<SoundRequest> takeRecorded();

private:
    void record(SoundRequest::Kind kind, std::string_view path, float volume);

    struct State;
    std::unique_ptr<State> mState;
    bool mRecording = false;
    std::vector<SoundRequest> mRecorded;
};

} // namespace zq
