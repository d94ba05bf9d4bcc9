// The game palette and the colour tables that follow it: the fade state and
// the shown palette, the translucency table `ghost`, the palette checksum,
// the nearest-colour search, the built-in system palette, and the palette
// built-ins (fades, rotation, set_color, find_color). Uploading the shown
// palette is the video output's (set_dac in video/screen.h).
#pragma once

#include <cstdint>

extern uint8_t paleta[768];     // game palette, 256 x R, G, B, 0..63
extern uint8_t dac[768];        // shown palette: paleta after the fade offsets
extern int32_t dacout_r, dacout_g, dacout_b;              // fade target offsets (64 black, 0 normal, -64 white)
extern int32_t now_dacout_r, now_dacout_g, now_dacout_b;  // current fade offsets
extern int32_t dacout_speed;    // fade step (absolute value, low 16 bits)
extern int32_t activar_paleta;  // further frames in which the palette is recomputed and uploaded

extern const uint8_t system_dac[768];   // the system palette, 6-bit components
extern uint8_t* ghost;                  // ghost[s * 256 + d]: colour s drawn translucently over d
extern int32_t cuad[64][64];            // (i - j)^2 for 6-bit i, j
extern uint8_t dac4[768];               // paleta x 4
extern int16_t vcubos[512];             // colour-cube lists: first colour, -1 = empty
struct Punto {
    int32_t r, g, b;   // component x 4
    int32_t next;      // next colour of the same cube, -1 = none
};
extern Punto tpuntos[256];
extern uint8_t find_col;                // result of the last nearest-colour search
extern int32_t palcrc;                  // checksum of paleta
extern uint8_t last_c1;                 // pixel value of the system font's ink
// The system font's pixels (set when the font is built), recoloured by
// every new palette: its ink becomes the palette's white, with a black
// shadow to the right.
extern uint8_t* system_font_ink;
constexpr int kSystemFontInkPixels = 12288;   // 256 glyphs x 48 pixels
extern int32_t hacer_fade;              // a loader faded out before changing the palette

extern void (*process_palette)();       // plug-in hook, run first by nueva_paleta
extern void (*process_active_palette)(); // plug-in hook, after each palette step
// Fuzzing only (off in the run-time): start-up keeps the translucency table
// of the previous run in the same process, and a palette change skips the
// rebuild when the table was built from the same palette. Only the run-time
// writes the table, and no plug-in runs there to change it in between.
extern bool ghost_reuse;

// The translucency table is built when it is first needed after a palette
// change, not by the change itself: a game that loads many palettes and
// never draws translucently never pays for the 65,536 mixes. Every reader
// of `ghost` in the run-time calls ghost_ready() first. Plug-ins read the
// table directly through its exported address, so once one is loaded
// (`ghost_eager`) every change builds the table at once again.
extern bool ghost_stale;    // the palette changed since the table was last built
extern bool ghost_eager;    // build at every palette change (a plug-in is loaded)
void build_ghost();         // builds the table for the palette of the last change
inline void ghost_ready()
{
    if (ghost_stale) [[unlikely]]
        build_ghost();
}

// Allocates the translucency tables (fatal error 1) and builds cuad.
void alloc_ghost();
void crea_cuad();
void nueva_paleta();
// One step of the fade: moves the current offsets toward their targets and
// computes the shown palette `dac` from `paleta`.
void set_paleta();
void find_color(uint8_t r, uint8_t g, uint8_t b);
void init_ghost();
void crear_ghost();
// Nearest palette colour to (r, g, b) by the cube index (what crear_ghost
// stores for one mix).
uint8_t ghost_search(int r, int g, int b);
int32_t palette_checksum(const uint8_t* pal);

// The fade-in of fade_on without its result: targets 0, speed 8.
void start_fade_in();

// Returns the palette, the fade state and the tables to their start values
// (tests).
void colors_reset();

void bi_fade();
void bi_fade_on();
void bi_fade_off();
void bi_roll_palette();
void bi_set_color();
void bi_find_color();
