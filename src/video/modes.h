// The list of offered video modes in the `video_modes` cells.
#pragma once

// Fills the list with the six modes of this platform, sorted by width x
// 10000 + height, and sets `num_video_modes`.
void detectar_vesa();
