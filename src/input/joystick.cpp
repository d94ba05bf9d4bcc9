#include "input/joystick.h"

#include <SDL.h>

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
    if (scripted)
        v = scripted_axes[v] / 100;
    else
        v = qorjoy ? SDL_JoystickGetAxis(qorjoy, v) / 100 : 0;
}

void joystick_reset()
{
    qorjoy = nullptr;
    scripted = false;
}
