// Video output: the screen size, the back buffer and the background, the
// display surface, the palette upload, the dirty-span table, the copy of a
// frame to the display, the full-screen toggle, the splash picture and the
// video log "videoout.txt". The game palette and the fades are the colour
// tables' (video/colors.h); the presentation's keyboard services and the
// frame loop are the run layer's.
//
// SDL video is reached only from this module. When SDL's video has not been
// started (a test that brings up the virtual machine alone) the buffers
// exist but no display is opened and nothing is presented.
#pragma once

#include <cstdint>

extern int32_t vga_an;          // screen width in pixels
extern int32_t vga_al;          // screen height in pixels
extern uint8_t* copia;          // back buffer, vga_an x vga_al: every frame is composed here
extern uint8_t* copia2;         // background: the back buffer is restored from it
extern uint8_t fsmode;          // 1 while the display is full screen

constexpr int kScanRows = 2048;
extern int16_t scan[kScanRows * 4];   // dirty spans per row: x0, len0, x1, len1
extern int32_t volcado_completo;      // a whole-screen rectangle was registered

extern int32_t splashtime;      // ms the splash stays; 0 once frames run
extern int32_t oldticks;        // ticks at the first mode set

// Plug-in hooks (null when no plug-in offers them).
extern void (*set_video_mode)();          // replaces svmode in set_mode
extern void (*buffer_to_video)();         // replaces the presentation

// Called after every mode set (the run layer places the demo text there).
extern void (*after_mode_set)();

// Allocates both buffers, vga_an x vga_al, zero-filled (fatal error 1).
void alloc_screen_buffers();
void svmode();
// Uploads the 768 bytes of a palette (6-bit components) to the display; it
// keeps a copy, shown again after a full-screen toggle.
void set_dac(const uint8_t* shown);
// The same at start-up: the palette goes to the display with the first
// presentation, screenshot or palette step instead (SDL presents the whole
// screen when its palette is set, and nothing has been shown yet).
void set_dac_deferred(const uint8_t* shown);
// Uploads a palette that set_dac_deferred kept back, if any.
void flush_deferred_palette();
void volcadosdl(uint8_t* frame);
void volcado_parcial(int32_t x, int32_t y, int32_t w, int32_t h);
// Cuts the rectangle (x, y, w, h) to the screen: a part left of or above
// it shortens the rectangle, a part past its right or bottom edge is cut
// off. The width or height may end up 0 or less (nothing of it is on the
// screen). 64-bit, since the rectangles come from game cells.
inline void clip_to_screen(int64_t& x, int64_t& y, int64_t& w, int64_t& h)
{
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w > vga_an) w = vga_an - x;
    if (y + h > vga_al) h = vga_al - y;
}
void restore(uint8_t* dst, const uint8_t* src);
void init_volcado();
int SDL_ToggleFS();
void rvmode();
void madewith();
// Saves what the display shows as a BMP file (the frame recorder).
void save_display_bmp(const char* name);
void retrazo();
// Fades to the targets at once: palette steps and uploads until the current
// offsets reach them.
void fade_now(int32_t target, int32_t speed);

// The palette last handed to the display (6-bit components, 768 bytes): the
// colours the screen shows, fades included.
const uint8_t* shown_colours();

// Is a display open? Its size (for tests); 0 when none.
bool video_open();
int video_width();
int video_height();
bool video_fullscreen();
// The colour SDL holds for palette entry i (0x00RRGGBB), for tests.
uint32_t video_palette_entry(int i);

// Closes the display and forgets every video state (tests).
void video_reset();

