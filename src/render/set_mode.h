// `set_mode`: a new screen size, which reaches the buffers, the display, the
// regions and the planes.
#pragma once

#include <cstdint>

#include "video/screen.h"

// The largest screen set_mode accepts: the dirty spans hold 16-bit columns,
// the span table has kScanRows rows, and both screen buffers together stay
// within 32 MiB.
constexpr int32_t kMaxScreenWidth = 32767;
constexpr int64_t kMaxScreenPixels = 16 * 1024 * 1024;

// True when a w x h screen fits the limits above (and w, h >= 1).
bool screen_size_supported(int32_t w, int32_t h);
void reset_set_mode();

// Stop scroll plane / mode-7 plane n; each does nothing for a plane that is
// not running. The planes lie in a later layer (scene/), so the run layer
// sets these at start-up (null: no plane module, nothing runs).
extern void (*stop_scroll_plane)(int n);
extern void (*stop_mode7_plane)(int n);

void bi_set_mode();
