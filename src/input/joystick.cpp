#include "input/joystick.h"

#include <SDL.h>

#include "vm/mem.h"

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
