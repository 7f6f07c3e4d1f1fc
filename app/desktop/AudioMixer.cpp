#include "app/desktop/AudioMixer.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include <SDL2/SDL.h>

#include "engine/audio/AudioClip.h"
#include "engine/base/Log.h"
#include "engine/content/AssetDatabase.h"

namespace app::desktop {
namespace {

// A cursor further than this from the model's position was moved by the game (setTime, a restart).
constexpr double kResyncSeconds = 0.25;
// Queued ahead of the frame: enough to ride out one slow frame without a gap.
constexpr float kLeadSeconds = 0.05f;

double wrap(double position, double length) {
    if (length <= 0) return 0;
    double p = std::fmod(position, length);
    return p < 0 ? p + length : p;
}

}  // namespace

StereoGain spatialGain(const engine::PlayingVoice& v, const Listener& listener) {
    const float blend = engine::math::clamp01(v.spatialBlend);
    if (blend <= 0) return {};
    const engine::Vec3 to = v.worldPosition - listener.position;
    const float distance = glm::length(to);
    // Gentle fall-off: full within a metre, half at about eleven.
    const float att = 1.0f / (1.0f + 0.1f * std::max(0.0f, distance - 1.0f));
    const float side = distance > 1e-4f ? std::clamp(glm::dot(to / distance, listener.right), -1.0f, 1.0f) : 0.0f;
    const float angle = (side + 1) * engine::math::kPi / 4;  // 0 full left .. pi/2 full right
    const float l = att * std::cos(angle) * std::sqrt(2.0f), r = att * std::sin(angle) * std::sqrt(2.0f);
    return {1 + (l - 1) * blend, 1 + (r - 1) * blend};
}

void VoiceMixer::mix(const std::vector<engine::PlayingVoice>& voices, float master, const Listener& listener,
                     std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    const size_t frames = out.size() / 2;
    std::unordered_map<uint64_t, double> next;
    master = engine::math::clamp01(master);
    for (const engine::PlayingVoice& v : voices) {
        const engine::AudioClip* clip = v.clip;
        if (!clip || clip->samples().empty() || clip->frequency() <= 0 || clip->frames() <= 0) continue;
        const double length = double(clip->frames()) / clip->frequency();
        double at = v.position;
        if (auto it = cursors_.find(v.id); it != cursors_.end()) {
            // Ahead of the model by the queue's lead; only a jump bigger than that resyncs.
            double gap = std::abs(it->second - v.position);
            if (v.loop) gap = std::min(gap, length - gap);
            if (gap < kResyncSeconds) at = it->second;
        }
        const float gain = std::max(0.0f, v.volume) * master;
        const StereoGain pan = spatialGain(v, listener);
        const std::vector<float>& s = clip->samples();
        const int channels = clip->channels();
        const int count = clip->frames();
        // Positions in clip frames, each from the start rather than summed step by step, so a voice
        // ends on the frame it should.
        const double from = at * clip->frequency();
        const double step = double(std::max(0.0f, v.pitch)) * clip->frequency() / rate_;
        bool ended = false;
        for (size_t i = 0; i < frames; ++i) {
            double f = from + double(i) * step;
            if (v.loop)
                f = wrap(f, count);
            else if (f >= count) {
                ended = true;
                break;
            }
            // Linear interpolation between the two nearest sample frames.
            const int a = std::min(int(f), count - 1);
            const int b = v.loop ? (a + 1) % count : std::min(a + 1, count - 1);
            const float t = float(f - a);
            const float l0 = s[size_t(a) * channels], l1 = s[size_t(b) * channels];
            const float r0 = channels > 1 ? s[size_t(a) * channels + 1] : l0;
            const float r1 = channels > 1 ? s[size_t(b) * channels + 1] : l1;
            out[2 * i] += (l0 + (l1 - l0) * t) * gain * pan.left;
            out[2 * i + 1] += (r0 + (r1 - r0) * t) * gain * pan.right;
        }
        at = (from + double(frames) * step) / clip->frequency();
        if (v.loop) at = wrap(at, length);
        if (!ended) next[v.id] = at;
    }
    cursors_ = std::move(next);
    for (float& x : out) x = std::clamp(x, -1.0f, 1.0f);
}

namespace {

// ALSA's own error handler prints a paragraph to stderr for every device it fails to find (a machine
// with no sound card); our one warning line says it better. Found at run time, as SDL finds ALSA, so the
// game neither links ALSA nor needs it.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);  // kept: SDL uses it too
    if (!library) return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"))) {
        set(&ignoreAlsaError);
    }
}

}  // namespace

AudioOutput::AudioOutput() {
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::warning(std::string("sound: no audio (") + SDL_GetError() + "); the game runs silent");
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        engine::Log::warning(std::string("sound: no audio device (") + SDL_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    mixer_ = VoiceMixer(have.freq);
    SDL_PauseAudioDevice(device_, 0);
}

AudioOutput::~AudioOutput() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::update(const engine::AudioSystem& audio, const Listener& listener, float frameSeconds) {
    if (device_ == 0) return;
    const size_t bytesPerFrame = sizeof(float) * 2;
    const size_t queued = SDL_GetQueuedAudioSize(device_) / bytesPerFrame;
    const auto target = size_t((std::min(frameSeconds, 0.25f) + kLeadSeconds) * float(mixer_.rate()));
    if (queued >= target) return;
    buffer_.resize((target - queued) * 2);
    // A paused game holds its voices where they are: silence, and the cursors wait.
    if (audio.paused()) {
        std::fill(buffer_.begin(), buffer_.end(), 0.0f);
    } else {
        mixer_.mix(voicesReady(audio), audio.masterVolume(), listener, buffer_);
    }
    SDL_QueueAudio(device_, buffer_.data(), Uint32(buffer_.size() * sizeof(float)));
}

const std::vector<engine::PlayingVoice>& AudioOutput::voicesReady(const engine::AudioSystem& audio) {
    for (auto it = making_.begin(); it != making_.end();) {
        it = it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? making_.erase(it)
                                                                                       : std::next(it);
    }
    ready_ = audio.playingVoices();
    std::erase_if(ready_, [this](const engine::PlayingVoice& v) {
        if (!v.clip || v.clip->samplesMade()) return false;
        if (making_.count(v.clip)) return true;
        // Only a clip the content's database holds is made aside: the database keeps it alive meanwhile,
        // and the thread holds it too. Any other is made here, as the mixer would.
        auto kept = engine::AssetDatabase::current().find(engine::AudioClip::assetKind, v.clip->assetName());
        if (kept.get() != v.clip) return false;
        making_[v.clip] = std::async(std::launch::async, [kept] {
            // Behind the frame's own threads (the software renderer's among them) on a busy machine.
            setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
            (void)static_cast<const engine::AudioClip&>(*kept).samples();
        });
        return true;
    });
    return ready_;
}

}  // namespace app::desktop
