#pragma once
#include "shell/sdl_library.h"

#include <memory>
#include <utility>

namespace vr {

// Move-only owners of SDL objects: each destroys its object with the matching SDL call.
struct SdlWindowDeleter {
    void operator()(SDL_Window* w) const { sdl().DestroyWindow(w); }
};
struct SdlRendererDeleter {
    void operator()(SDL_Renderer* r) const { sdl().DestroyRenderer(r); }
};
struct SdlTextureDeleter {
    void operator()(SDL_Texture* t) const { sdl().DestroyTexture(t); }
};
struct SdlControllerDeleter {
    void operator()(SDL_GameController* c) const { sdl().GameControllerClose(c); }
};
struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* s) const { sdl().FreeSurface(s); }
};

using WindowHandle = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;
using ControllerHandle = std::unique_ptr<SDL_GameController, SdlControllerDeleter>;
using SurfaceHandle = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;

// An open SDL audio device; closing it stops the callback before anything it reaches goes away.
class AudioDeviceHandle {
public:
    AudioDeviceHandle() = default;
    explicit AudioDeviceHandle(SDL_AudioDeviceID id) : m_id(id) {}
    AudioDeviceHandle(AudioDeviceHandle&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
    AudioDeviceHandle& operator=(AudioDeviceHandle&& other) noexcept {
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    AudioDeviceHandle(const AudioDeviceHandle&) = delete;
    AudioDeviceHandle& operator=(const AudioDeviceHandle&) = delete;
    ~AudioDeviceHandle() { reset(); }

    // The device id; 0 when none is open.
    SDL_AudioDeviceID get() const { return m_id; }
    explicit operator bool() const { return m_id != 0; }
    void reset() {
        if (m_id != 0) sdl().CloseAudioDevice(std::exchange(m_id, 0));
    }

private:
    SDL_AudioDeviceID m_id = 0;
};

// A streaming texture with the size it was made for.
struct StreamingTexture {
    TextureHandle texture;
    int width = 0;
    int height = 0;
};

}  // namespace vr
