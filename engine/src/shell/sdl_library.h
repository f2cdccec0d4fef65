#pragma once
#include <SDL.h>

#include <string>

namespace vr {

// The SDL calls the shell makes. SDL is opened at run time, and only by a run that needs a window, a
// sound device, controllers or an error box: a headless or tool run then starts without loading
// SDL's own forty-odd libraries. SDL's headers give the types and the signatures; nothing here links
// against SDL.
// clang-format off
#define VR_SDL_FUNCTIONS(X)                                                                            \
    X(Init) X(InitSubSystem) X(WasInit) X(Quit) X(SetHint) X(GetError) X(CreateWindow) X(DestroyWindow) \
    X(SetWindowIcon) X(GetWindowSize) X(GetWindowFlags) X(SetWindowFullscreen) X(ShowCursor)            \
    X(CreateRenderer) X(DestroyRenderer) X(GetRendererOutputSize) X(SetRenderDrawColor) X(RenderClear)  \
    X(RenderCopy) X(RenderPresent) X(CreateTexture) X(DestroyTexture) X(UpdateTexture)                  \
    X(CreateRGBSurfaceWithFormatFrom) X(FreeSurface) X(OpenAudioDevice) X(PauseAudioDevice)            \
    X(CloseAudioDevice) X(PollEvent) X(GetModState) X(GetMouseState) X(IsGameController)               \
    X(NumJoysticks) X(JoystickNameForIndex) X(JoystickInstanceID) X(GameControllerOpen) X(GameControllerClose)         \
    X(GameControllerName) X(GameControllerGetJoystick) X(GameControllerAddMappingsFromRW) X(RWFromFile) \
    X(ShowSimpleMessageBox) X(GetDisplayBounds) X(GetDisplayUsableBounds) X(GetWindowDisplayIndex)       \
    X(SetWindowSize) X(SetWindowPosition) X(RenderCopyF) X(RenderSetClipRect) X(SetTextureBlendMode)   \
    X(GetRendererInfo) X(GetCurrentVideoDriver) \
    X(GetWindowBordersSize) X(PumpEvents) X(Delay) X(RenderFillRect)
// clang-format on

// One pointer per SDL function the shell calls, named without the SDL_ prefix.
struct SdlApi {
#define VR_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    VR_SDL_FUNCTIONS(VR_SDL_POINTER)
#undef VR_SDL_POINTER
};

// Opens SDL from `file` (a library name or path, normally `kSdlLibrary`) and finds every function of
// the table. The first success is kept for the rest of the process (a library is never closed: SDL's
// threads may outlive its users); a later call returns it once its own file opens too. Null when the
// library or one of its functions is missing; `error` then says which.
const SdlApi* load_sdl(const char* file, std::string& error);

// Whether `file` is loaded in the process already (by the program that hosts the engine, say), without
// loading it.
bool sdl_in_process(const char* file);

// The table `load_sdl` kept. Only after a successful `load_sdl`: the owners of SDL objects call it,
// and there are none before SDL is loaded.
const SdlApi& sdl();

}  // namespace vr
