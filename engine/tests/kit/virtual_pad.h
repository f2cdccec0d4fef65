#pragma once
// A game controller for tests: SDL's virtual joystick with every standard button and axis, mapped
// button by button and axis by axis so that SDL reports it as a game controller.
#include <SDL.h>

#include <string>

namespace vr::kit {

// Attaches the controller and gives its device index, or -1 with SDL's error.
inline int attach_virtual_pad(const char* name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0 || SDL_IsGameController(index)) return index;
    // Older SDL versions give a virtual joystick no mapping of their own.
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    const std::string mapping =
        std::string(guid) + "," + name +
        ",a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,"
        "leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,"
        "leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,";
    if (SDL_GameControllerAddMapping(mapping.c_str()) < 0) {
        SDL_JoystickDetachVirtual(index);
        return -1;
    }
    return index;
}

}  // namespace vr::kit
