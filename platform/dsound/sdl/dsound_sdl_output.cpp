// SDL audio output: one device at 44.1 kHz stereo float whose callback pulls the mixer. Declines
// when SDL has no audio, or only its dummy driver (nothing pulls in time there; the null device
// takes over), or the device does not open. SDL's own variables choose the driver: the disk
// driver writes the mix to a file as it is played.
#include <SDL.h>

#include <cstring>

#include "platform/dsound/dsound_backend.h"
#include "platform/dsound/dsound_internal.h"
#include "platform/win/win.h"
#include "platform/win/win_thread.h"

namespace dsound {
namespace {

void SDLCALL Pull(void*, Uint8* stream, int length) {
    MixOutput(reinterpret_cast<float*>(stream),
              static_cast<uint32_t>(length) / (sizeof(float) * kOutputChannels));
}

class SdlBackend final : public Backend {
  public:
    explicit SdlBackend(SDL_AudioDeviceID device) : device_(device) {}
    ~SdlBackend() override {
        SDL_CloseAudioDevice(device_);  // waits for a callback that is running
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    const char* Name() const override { return "sdl"; }

  private:
    SDL_AudioDeviceID device_;
};

}  // namespace

Backend* OpenSdlBackend() {
    SDL_AudioDeviceID device = 0;
    bool started = false;
    // SDL's audio thread starts inside these calls and inherits the caller's processor mask.
    win::RunUnpinned([&] {
        // ALSA reports a machine without a sound card while SDL probes it; the null device
        // takes over then.
        win::QuietStandardError quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        started = true;
        const char* driver = SDL_GetCurrentAudioDriver();
        if (!driver || std::strcmp(driver, "dummy") == 0) return;
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(kOutputRate);
        want.format = AUDIO_F32SYS;
        want.channels = static_cast<Uint8>(kOutputChannels);
        want.samples = 1024;
        want.callback = Pull;
        SDL_AudioSpec have{};
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device != 0) SDL_PauseAudioDevice(device, 0);
    });
    if (device == 0) {
        if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return new SdlBackend(device);
}

}  // namespace dsound
