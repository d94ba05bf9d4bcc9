// The joystick: joystick 0, opened at start when SDL reports one, and the
// two joystick built-ins.
#pragma once

#include <SDL.h>

#include <cstdint>

// The opened joystick, or null.
extern SDL_Joystick* qorjoy;

// Starts the keyboard (it precedes the joystick in the start sequence), then
// opens joystick 0 when present and sets `joystick_enabled`; a joystick
// without a hat switch is closed again (the cell stays 1).
void open_joystick();
// Per-frame joystick read: the joystick record is not filled on this
// platform (games use the built-ins).
void read_joy();

void bi_get_joy_button();
void bi_get_joy_position();

// Scripted input: the built-ins read the buttons and axes an input script
// sets (all released and centred at first) instead of SDL's joystick.
void use_scripted_joystick();
void set_scripted_joy_button(int button, int pressed);
void set_scripted_joy_axis(int axis, int value);

// Test seam (QORA_TEST_JOYSTICK=1, read by the run layer right after SDL
// starts): the joystick subsystem starts again with a virtual joystick of
// the SDL2 library beneath the 1.2 layer (4 axes, 8 buttons, 1 hat) as
// joystick 0, which `move_test_joystick` moves. Returns false (and nothing
// changes) when the library offers none.
bool attach_test_joystick();
void move_test_joystick(bool button, int index, int value);

// Forgets the opened joystick (tests; SDL_Quit closes it).
void joystick_reset();
