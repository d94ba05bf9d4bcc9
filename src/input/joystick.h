// The joystick: joystick 0, opened at start when SDL reports one, and the
// two joystick built-ins.
#pragma once

// Starts the keyboard (it precedes the joystick in the start sequence), then
// opens joystick 0 when present and sets `joystick_enabled`; a joystick
// without a hat switch is closed again (the cell stays 1).
void open_joystick();
// Per-frame joystick read: the joystick record is not filled on this
// platform (games use the built-ins).
void read_joy();

void bi_get_joy_button();
void bi_get_joy_position();

// Forgets the opened joystick (tests; SDL_Quit closes it).
void joystick_reset();
