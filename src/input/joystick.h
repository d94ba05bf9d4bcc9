// The joystick: opened at start when SDL reports one.
#pragma once

// Opens joystick 0 when present and sets `joystick_enabled`; a joystick
// without a hat switch is closed again (the cell stays 1).
void open_joystick();
