/*
 * Answers the two joystick built-ins from one of two sources: SDL's joystick 0, or arrays that an
 * input script fills. The `scripted` flag picks the source at each call, so the built-ins' callers
 * see no difference. Opening also sets the `joystick_enabled` cell, which the button built-in
 * checks in both modes. A separate test path reaches the SDL2 library under the 1.2 layer,
 * attaches a virtual joystick there and moves it.
 */
#include "input/joystick.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "input/keyboard.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/memory.h"

SDL_Joystick* qorjoy = nullptr;

namespace {

bool scripted = false;
uint8_t scripted_buttons[256];
int16_t scripted_axes[256];

}  // namespace

void use_scripted_joystick()
{
    scripted = true;
    std::memset(scripted_buttons, 0, sizeof scripted_buttons);
    std::memset(scripted_axes, 0, sizeof scripted_axes);
}

void set_scripted_joy_button(int button, int pressed)
{
    if (button >= 0 && button < 256) scripted_buttons[button] = pressed ? 1 : 0;
}

void set_scripted_joy_axis(int axis, int value)
{
    if (axis >= 0 && axis < 256) scripted_axes[axis] = static_cast<int16_t>(value);
}

void open_joystick()
{
    mem[layout::joystick_enabled] = 0;
    if (SDL_NumJoysticks() < 1) return;
    qorjoy = SDL_JoystickOpen(0);
    // Set before the hat test, so the cell stays 1 even when the handle is dropped below; code
    // that calls SDL must test `qorjoy` as well.
    mem[layout::joystick_enabled] = 1;
#if !defined(QORA_WEB)   // the page's SDL reports no hat on any gamepad: it stays open there
    if (qorjoy && SDL_JoystickNumHats(qorjoy) == 0) {
        SDL_JoystickClose(qorjoy);
        qorjoy = nullptr;
    }
#endif
}

void read_joy() {}

// get_joy_button(button) -> 1 pressed, 0 released or no joystick.
void bi_get_joy_button()
{
    int32_t& v = builtin_params(1)[0];
    if (scripted) {
        // An index outside 0..255 reads as released, which also keeps it from reaching past the
        // array.
        v = mem[layout::joystick_enabled] != 0 && v >= 0 && v < 256 ? scripted_buttons[v] : 0;
        return;
    }
    if (!qorjoy || mem[layout::joystick_enabled] == 0) {
        v = 0;
        return;
    }
    v = SDL_JoystickGetButton(qorjoy, v);
}

// get_joy_position(axis 0..3) -> axis / 100, truncated; error 134 and 0 for
// other axes.
void bi_get_joy_position()
{
    int32_t& v = builtin_params(1)[0];
    if (v < 0 || v > 3) {
        e(134);
        v = 0;
        return;
    }
    // The division truncates towards zero: 32767 gives 327, -32768 gives -327 and -99 gives 0.
    if (scripted)
        v = scripted_axes[v] / 100;
    else
        v = qorjoy ? SDL_JoystickGetAxis(qorjoy, v) / 100 : 0;
}

namespace {

// SDL2's virtual joystick, reached through the library the 1.2 layer loaded.
void* test_joystick = nullptr;
int (*set_virtual_axis)(void*, int, int16_t) = nullptr;
int (*set_virtual_button)(void*, int, uint8_t) = nullptr;

}  // namespace

bool attach_test_joystick()
{
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so the calls
    // below act on the copy in use and never load another.
    void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!sdl2) return false;
    auto init = reinterpret_cast<int (*)(uint32_t)>(dlsym(sdl2, "SDL_InitSubSystem"));
    auto attach = reinterpret_cast<int (*)(int, int, int, int)>(dlsym(sdl2, "SDL_JoystickAttachVirtual"));
    auto open = reinterpret_cast<void* (*)(int)>(dlsym(sdl2, "SDL_JoystickOpen"));
    set_virtual_axis = reinterpret_cast<int (*)(void*, int, int16_t)>(dlsym(sdl2, "SDL_JoystickSetVirtualAxis"));
    set_virtual_button = reinterpret_cast<int (*)(void*, int, uint8_t)>(dlsym(sdl2, "SDL_JoystickSetVirtualButton"));
    dlclose(sdl2);   // the 1.2 layer keeps it loaded
    if (!init || !attach || !open || !set_virtual_axis || !set_virtual_button) return false;
    // The test's window never has the focus, without which SDL ignores
    // joystick input.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    // The order matters: the device must be attached on the SDL2 side before the 1.2 layer starts
    // its subsystem again, or its list would lack it.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    constexpr uint32_t kSdl2Joystick = 0x200;
    constexpr int kSdl2JoystickTypeGamepad = 1;
    const int index = init(kSdl2Joystick) == 0 ? attach(kSdl2JoystickTypeGamepad, 4, 8, 1) : -1;
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);   // the 1.2 layer lists the joysticks again
    test_joystick = index >= 0 ? open(index) : nullptr;
    return test_joystick != nullptr;
}

void move_test_joystick(bool button, int index, int value)
{
    if (!test_joystick) return;
    if (button)
        set_virtual_button(test_joystick, index, static_cast<uint8_t>(value));
    else
        set_virtual_axis(test_joystick, index, static_cast<int16_t>(value));
}

void joystick_reset()
{
    qorjoy = nullptr;
    scripted = false;
}
