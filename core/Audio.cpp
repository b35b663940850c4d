// The audio system over SDL2_mixer. Each of the 32 mixer channels is one voice; mixer volumes are coarse
// integers, so every voice carries an effect that multiplies its samples by the exact float gain (group x
// voice x factor, which may exceed 1). The mixer's thread reads those gains; everything else happens on the
// main thread, which also polls for finished voices.
//
// Music has no per-track effect, and the mixer puts it into the output first, at full volume, before the
// voices. So the voices' effects keep their samples aside instead of letting the mixer add them, and the
// post-mix step scales what the mixer made (the music alone) by the music's exact gain and then adds them.
#include "core/Audio.hpp"

#include "core/DataFolder.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>
#include <utility>

namespace zq
{

namespace
{

constexpr int kVoiceCount = 32;
constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kChunkFrames = 1024;

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Louder sounds of the game's own mix.
float volumeFactor(std::string_view normalizedPath)
{
    if (normalizedPath == "sound/ebow.wav")
    {
        return 2.0f;
    }
    if (normalizedPath == "sound/ecrossbow.wav")
    {
        return 1.2f;
    }
    return 1.0f;
}

// A read-only stream over bytes in memory; none for files too large for SDL's int sizes.
SDL_RWops* memoryStream(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    {
        return nullptr;
    }
    return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

struct ChunkDeleter
{
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

// The voices' samples of one mixer pass, kept aside until the post-mix step. Only the mixer's thread touches
// it: the effects and the post-mix step run inside the same pass.
struct VoiceMix
{
    std::vector<float> samples;
    std::array<std::size_t, kVoiceCount> written{}; ///< samples each channel has added in this pass
};

// Read by the mixer thread while the channel plays.
struct ChannelGain
{
    std::atomic<float> voice{1.0f};
    const std::atomic<float>* group = nullptr;
    VoiceMix* mix = nullptr;
};

// A channel's samples arrive in order, in one or more pieces per pass (a looped sound restarts inside it).
void SDLCALL applyGain(int channel, void* stream, int length, void* userData)
{
    const auto* gains = static_cast<const ChannelGain*>(userData);
    const float gain = gains->voice.load(std::memory_order_relaxed) * gains->group->load(std::memory_order_relaxed);
    float* samples = static_cast<float*>(stream);
    const std::size_t count = static_cast<std::size_t>(length) / sizeof(float);
    VoiceMix& mix = *gains->mix;
    std::size_t& at = mix.written[static_cast<std::size_t>(channel)];
    if (mix.samples.size() < at + count)
    {
        mix.samples.resize(at + count, 0.0f);
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        mix.samples[at + i] += samples[i] * gain;
        samples[i] = 0.0f;
    }
    at += count;
}

struct PostMix
{
    VoiceMix* mix = nullptr;
    const std::atomic<float>* musicGain = nullptr;
};

// The pass's output holds the music alone: scale it, add the voices, clip as the mixer would.
void SDLCALL mixVoicesIntoMusic(void* userData, Uint8* stream, int length)
{
    const auto* post = static_cast<const PostMix*>(userData);
    const float musicGain = post->musicGain->load(std::memory_order_relaxed);
    float* out = static_cast<float*>(static_cast<void*>(stream));
    const std::size_t count = static_cast<std::size_t>(length) / sizeof(float);
    VoiceMix& mix = *post->mix;
    const std::size_t voiced = std::min(count, mix.samples.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const float voices = i < voiced ? mix.samples[i] : 0.0f;
        out[i] = std::clamp(out[i] * musicGain + voices, -1.0f, 1.0f);
    }
    std::fill(mix.samples.begin(), mix.samples.begin() + static_cast<std::ptrdiff_t>(voiced), 0.0f);
    mix.written.fill(0);
}

} // namespace

struct Audio::State
{
    struct Voice
    {
        int channel = 0;
        bool active = false;
        bool looped = false;
        std::string name;
    };

    struct Music
    {
        std::string name;
        std::vector<std::uint8_t> bytes; // the decoder reads from these while the track plays
        Mix_Music* music = nullptr;
        bool started = false;
    };

    FileReader reader;
    bool running = false;
    bool audioSubsystem = false;
    std::atomic<float> effectsGain{1.0f};
    std::atomic<float> musicGain{1.0f};
    VoiceMix voiceMix;
    PostMix postMix{&voiceMix, &musicGain};
    std::array<ChannelGain, kVoiceCount> gains;
    std::unordered_map<std::string, ChunkPtr, Fnv1aHash, std::equal_to<>> sounds;
    std::deque<Voice> voices;
    std::unique_ptr<Music> music;
    std::string failedMusic;
    bool musicEnabled = true;
    std::string requestKey; // the normalised path of the request at hand, reused so that a sound costs no allocation

    Mix_Chunk* decoded(const std::string& key)
    {
        if (const auto found = sounds.find(key); found != sounds.end())
        {
            return found->second.get();
        }
        ChunkPtr chunk;
        if (const std::optional<std::vector<std::uint8_t>> bytes = reader(key))
        {
            if (SDL_RWops* rw = memoryStream(*bytes))
            {
                chunk.reset(Mix_LoadWAV_RW(rw, 1));
            }
        }
        return sounds.emplace(key, std::move(chunk)).first->second.get();
    }

    void startVoice(const std::string& key, float volume, bool looped)
    {
        Mix_Chunk* chunk = decoded(key);
        if (chunk == nullptr)
        {
            return;
        }
        auto voice = std::find_if(voices.begin(), voices.end(), [](const Voice& v) { return !v.active; });
        if (voice == voices.end())
        {
            if (voices.size() >= kVoiceCount)
            {
                return;
            }
            voices.push_back({static_cast<int>(voices.size()), false, false, {}});
            voice = voices.end() - 1;
        }
        const int channel = voice->channel;
        gains[static_cast<std::size_t>(channel)].voice.store(volume * volumeFactor(key), std::memory_order_relaxed);
        // Halting a channel drops its effects, so each start registers the gain anew before the first sample.
        Mix_UnregisterAllEffects(channel);
        if (Mix_RegisterEffect(channel, applyGain, nullptr, &gains[static_cast<std::size_t>(channel)]) == 0)
        {
            return;
        }
        if (Mix_PlayChannel(channel, chunk, looped ? -1 : 0) < 0)
        {
            Mix_UnregisterAllEffects(channel);
            return;
        }
        voice->active = true;
        voice->looped = looped;
        voice->name = key;
    }

    static void stopVoice(Voice& voice)
    {
        Mix_HaltChannel(voice.channel);
        voice.active = false;
        voice.looped = false;
    }

    void freeMusic()
    {
        if (music)
        {
            Mix_HaltMusic();
            Mix_FreeMusic(music->music);
            music.reset();
        }
    }

    void startMusic()
    {
        if (music && !music->started && Mix_PlayMusic(music->music, -1) == 0)
        {
            music->started = true;
        }
    }
};

Audio::Audio(const DataFolder& dataFolder)
    : Audio(FileReader([folder = &dataFolder](std::string_view path) { return folder->read(path); }))
{
}

Audio::Audio(FileReader reader) : mState(std::make_unique<State>())
{
    State& s = *mState;
    s.reader = std::move(reader);
    for (ChannelGain& gain : s.gains)
    {
        gain.group = &s.effectsGain;
        gain.mix = &s.voiceMix;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        return;
    }
    s.audioSubsystem = true;
    Mix_Init(MIX_INIT_MP3);
    // No format changes allowed: SDL converts to the device, and the gain effect always sees float samples.
    if (Mix_OpenAudioDevice(kFrequency, AUDIO_F32SYS, kOutputChannels, kChunkFrames, nullptr, 0) != 0)
    {
        return;
    }
    Mix_AllocateChannels(kVoiceCount);
    Mix_Volume(-1, MIX_MAX_VOLUME);
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    // Room for one pass of a few times the asked chunk, so that the mixer's thread rarely has to grow it.
    s.voiceMix.samples.assign(static_cast<std::size_t>(kChunkFrames * kOutputChannels * 4), 0.0f);
    Mix_SetPostMix(mixVoicesIntoMusic, &s.postMix);
    // Every voice made now, with room for a sound's path: starting a sound in play allocates nothing.
    while (s.voices.size() < kVoiceCount)
    {
        s.voices.push_back({static_cast<int>(s.voices.size()), false, false, {}});
        s.voices.back().name.reserve(64);
    }
    s.running = true;
}

Audio::~Audio()
{
    State& s = *mState;
    if (s.running)
    {
        s.freeMusic();
        for (State::Voice& voice : s.voices)
        {
            if (voice.active)
            {
                State::stopVoice(voice);
            }
        }
        Mix_HaltChannel(-1);
        Mix_SetPostMix(nullptr, nullptr);
        Mix_CloseAudio();
    }
    // The chunks may only go once no channel can reach them.
    s.sounds.clear();
    if (s.audioSubsystem)
    {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool Audio::running() const
{
    return mState->running;
}

void Audio::play(std::string_view path, float volume)
{
    record(SoundRequest::Kind::Play, path, volume);
    State& s = *mState;
    if (!s.running)
    {
        return;
    }
    normalizeDataPath(path, s.requestKey);
    const std::string& key = s.requestKey;
    const bool playing = std::any_of(s.voices.begin(), s.voices.end(),
                                     [&](const State::Voice& v)
                                     { return v.active && !v.looped && v.name == key && Mix_Playing(v.channel) != 0; });
    if (!playing)
    {
        s.startVoice(key, volume, false);
    }
}

void Audio::preload(std::string_view path)
{
    State& s = *mState;
    if (s.running)
    {
        normalizeDataPath(path, s.requestKey);
        s.decoded(s.requestKey);
    }
}

void Audio::playLoop(std::string_view path)
{
    record(SoundRequest::Kind::Loop, path, 1.0f);
    State& s = *mState;
    if (!s.running)
    {
        return;
    }
    normalizeDataPath(path, s.requestKey);
    const std::string& key = s.requestKey;
    const bool looping = std::any_of(s.voices.begin(), s.voices.end(),
                                     [&](const State::Voice& v) { return v.active && v.looped && v.name == key; });
    if (!looping)
    {
        s.startVoice(key, 1.0f, true);
    }
}

void Audio::stopLoop(std::string_view path)
{
    record(SoundRequest::Kind::StopLoop, path, 1.0f);
    State& s = *mState;
    if (!s.running)
    {
        return;
    }
    normalizeDataPath(path, s.requestKey);
    const std::string& key = s.requestKey;
    const auto voice = std::find_if(s.voices.begin(), s.voices.end(),
                                    [&](const State::Voice& v) { return v.active && v.looped && v.name == key; });
    if (voice != s.voices.end())
    {
        State::stopVoice(*voice);
    }
}

void Audio::stop(std::string_view path)
{
    record(SoundRequest::Kind::Stop, path, 1.0f);
    State& s = *mState;
    if (!s.running)
    {
        return;
    }
    normalizeDataPath(path, s.requestKey);
    const std::string& key = s.requestKey;
    for (State::Voice& voice : s.voices)
    {
        if (voice.active && voice.name == key)
        {
            State::stopVoice(voice);
        }
    }
}

void Audio::setRecording(bool on)
{
    mRecording = on;
}

std::vector<Audio::SoundRequest> Audio::takeRecorded()
{
    return std::exchange(mRecorded, {});
}

void Audio::record(SoundRequest::Kind kind, std::string_view path, float volume)
{
    if (mRecording)
    {
        mRecorded.push_back({kind, std::string(path), volume});
    }
}

void Audio::stopAll()
{
    State& s = *mState;
    for (State::Voice& voice : s.voices)
    {
        if (voice.active)
        {
            State::stopVoice(voice);
        }
    }
}

void Audio::playMusic(std::string_view path)
{
    State& s = *mState;
    if (!s.running)
    {
        return;
    }
    if (s.music && equalsIgnoringAsciiCase(s.music->name, path))
    {
        return;
    }
    s.freeMusic();
    if (equalsIgnoringAsciiCase(path, s.failedMusic))
    {
        return;
    }
    std::optional<std::vector<std::uint8_t>> bytes = s.reader(path);
    if (!bytes)
    {
        s.failedMusic = path;
        return;
    }
    auto music = std::make_unique<State::Music>();
    music->name = path;
    music->bytes = std::move(*bytes);
    if (SDL_RWops* rw = memoryStream(music->bytes))
    {
        music->music = Mix_LoadMUS_RW(rw, 1);
    }
    if (music->music == nullptr)
    {
        s.failedMusic = path;
        return;
    }
    s.music = std::move(music);
    if (s.musicEnabled)
    {
        s.startMusic();
    }
}

void Audio::stopMusic(std::string_view path)
{
    State& s = *mState;
    if (s.music && equalsIgnoringAsciiCase(s.music->name, path))
    {
        s.freeMusic();
    }
}

void Audio::setMusicEnabled(bool enabled)
{
    State& s = *mState;
    s.musicEnabled = enabled;
    if (!s.running || !s.music)
    {
        return;
    }
    if (!enabled)
    {
        if (s.music->started)
        {
            Mix_PauseMusic();
        }
    }
    else if (s.music->started)
    {
        Mix_ResumeMusic();
    }
    else
    {
        s.startMusic();
    }
}

bool Audio::musicEnabled() const
{
    return mState->musicEnabled;
}

void Audio::setSoundVolume(float gain)
{
    if (mState->running)
    {
        mState->effectsGain.store(gain, std::memory_order_relaxed);
    }
}

void Audio::setMusicVolume(float gain)
{
    State& s = *mState;
    if (s.running)
    {
        s.musicGain.store(gain, std::memory_order_relaxed);
    }
}

void Audio::releaseFinished()
{
    State& s = *mState;
    for (State::Voice& voice : s.voices)
    {
        if (voice.active && !voice.looped && Mix_Playing(voice.channel) == 0)
        {
            State::stopVoice(voice);
        }
    }
}

std::vector<Audio::VoiceInfo> Audio::activeVoices() const
{
    const State& s = *mState;
    std::vector<VoiceInfo> out;
    for (const State::Voice& voice : s.voices)
    {
        if (voice.active)
        {
            out.push_back({voice.name, voice.looped, Mix_Playing(voice.channel) != 0,
                           s.gains[static_cast<std::size_t>(voice.channel)].voice.load(std::memory_order_relaxed)});
        }
    }
    return out;
}

std::optional<Audio::MusicInfo> Audio::music() const
{
    const State& s = *mState;
    if (!s.music)
    {
        return std::nullopt;
    }
    const bool playing = s.music->started && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
    return MusicInfo{s.music->name, playing};
}

float volumeGain(int setting)
{
    const int step = (setting * 9 + 50) / 100;
    if (step <= 0)
    {
        return 0.0f;
    }
    const float exponent = static_cast<float>((std::min(step, 9) - 1) * 625 - 5000) / 2000.0f;
    return std::pow(10.0f, exponent);
}

MapMusic musicForMap(int map, bool inSafeZone, int tile, int x, int y)
{
    static constexpr std::string_view kPub = "Music/Pub.mp3";
    static constexpr std::string_view kRaVarad = "Music/RaVarad.mp3";
    static constexpr std::string_view kChurch = "Music/Church.mp3";
    static constexpr std::string_view kZezodu = "Music/Zezodu.mp3";
    static constexpr std::string_view kZudir = "Music/Zudir.mp3";
    static constexpr std::string_view kDungeon = "Music/Dungeon.mp3";
    static constexpr std::string_view kRadaza = "Music/Radaza.mp3";
    static constexpr std::string_view kVuderu = "Music/Vuderu.mp3";
    static constexpr std::array<std::string_view, 8> kTracks = {kPub,   kRaVarad, kChurch, kZezodu,
                                                                kZudir, kDungeon, kRadaza, kVuderu};

    MapMusic result;
    std::array<std::string_view, 2> own{};
    switch (map)
    {
    case 0:
        own = {kPub, kRaVarad};
        if (inSafeZone)
        {
            result.play = tile == 4 ? kPub : kRaVarad;
        }
        break;
    case 2:
        own = {kChurch, kZezodu};
        if (inSafeZone)
        {
            result.play = x >= 205 && x <= 214 && y >= 13 && y <= 31 ? kChurch : kZezodu;
        }
        break;
    case 3:
        own = {kZudir, {}};
        if (inSafeZone)
        {
            result.play = kZudir;
        }
        break;
    case 1:
    case 5:
        own = {kDungeon, {}};
        result.play = kDungeon;
        break;
    case 7:
        own = {kRadaza, {}};
        result.play = kRadaza;
        break;
    case 10:
        own = {kVuderu, {}};
        result.play = kVuderu;
        break;
    default:
        break;
    }
    for (const std::string_view track : kTracks)
    {
        if (track != own[0] && track != own[1])
        {
            result.stop[result.stopCount++] = track;
        }
    }
    return result;
}

} // namespace zq
