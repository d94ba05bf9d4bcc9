// `set_mode`: a new screen size, which reaches the buffers, the display, the
// regions and the planes.
#pragma once

// Stop scroll plane / mode-7 plane n; each does nothing for a plane that is
// not running. The planes lie in a later layer (scene/), so the run layer
// sets these at start-up (null: no plane module, nothing runs).
extern void (*stop_scroll_plane)(int n);
extern void (*stop_mode7_plane)(int n);

void bi_set_mode();
