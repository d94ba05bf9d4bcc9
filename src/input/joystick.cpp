#include "input/joystick.h"

#include <SDL.h>

#include "input/keyboard.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/memory.h"

SDL_Joystick* qorjoy = nullptr;

void open_joystick()
{
    mem[layout::joystick_enabled] = 0;
    if (SDL_NumJoysticks() < 1) return;
    qorjoy = SDL_JoystickOpen(0);
    mem[layout::joystick_enabled] = 1;
    if (qorjoy && SDL_JoystickNumHats(qorjoy) == 0) {
        SDL_JoystickClose(qorjoy);
        qorjoy = nullptr;
    }
}

void read_joy() {}

// get_joy_button(button) -> 1 pressed, 0 released or no joystick.
void bi_get_joy_button()
{
    int32_t& v = builtin_params(1)[0];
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
    v = qorjoy ? SDL_JoystickGetAxis(qorjoy, v) / 100 : 0;
}

void joystick_reset()
{
    qorjoy = nullptr;
}
