// `set_mode`: a new screen size, which reaches the buffers, the display, the
// regions and the planes.
#pragma once

// Placeholders until the scroll and mode-7 modules exist: each stops plane
// n and does nothing for a plane that is not running (null: nothing runs).
extern void (*stop_scroll_plane)(int n);
extern void (*stop_mode7_plane)(int n);

void bi_set_mode();
