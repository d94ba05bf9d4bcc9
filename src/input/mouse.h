// The mouse record: the pointer position (clamped to the screen) and the
// buttons, fed by the event loop of the keyboard module.
#pragma once

// Drains the events, then clamps mouse x and y to the screen.
void readmouse();
// Start-up check of the mouse: nothing to do on this platform.
void check_mouse();
