// Text objects and their drawing: the built-ins that load and release fonts,
// make, move and delete texts and render a string into a new graphic, and
// the drawing of the texts into the frame being composed.
//
// Every glyph is clipped to the buffer it is drawn into, whatever its
// vertical offset; texts ignore the clipping regions of sprites and clip to
// the whole screen.
#pragma once

#include <cstdint>

// Draws the text objects first..255 into `copia`, or only the demo text
// (object 256) when first is 256, and records the rectangle each covered.
void pinta_textos(int32_t first);
// Draws a string in the system font with its top left at (x, y), clipped to
// the screen, into `copia` (offered to plug-ins).
void text_out(const char* s, int32_t x, int32_t y);
// Width in pixels of `len` bytes in font n as drawn (absent glyphs count the
// space width); font n must be loaded.
int64_t text_width(int32_t n, const uint8_t* s, int32_t len);

// Built-ins 15..19, 76, 152.
void bi_load_fnt();
void bi_write();
void bi_write_int();
void bi_delete_text();
void bi_move_text();
void bi_unload_fnt();
void bi_write_in_map();
