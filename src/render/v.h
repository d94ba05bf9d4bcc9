// Video output: the screen size, the back buffer and the background, the
// display surface, the palette pipeline (game palette, fade offsets, shown
// palette, upload), the dirty-span table, the presentation with its keyboard
// services (screenshot, full screen, frame recorder), `set_mode`, the splash
// picture and the video log "videoout.txt".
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

extern uint8_t paleta[768];     // game palette, 256 x R, G, B, 0..63
extern uint8_t dac[768];        // shown palette: paleta after the fade offsets
extern int32_t dacout_r, dacout_g, dacout_b;              // fade target offsets (64 black, 0 normal, -64 white)
extern int32_t now_dacout_r, now_dacout_g, now_dacout_b;  // current fade offsets
extern int32_t dacout_speed;    // fade step (absolute value, low 16 bits)
extern int32_t activar_paleta;  // further frames in which the palette is recomputed and uploaded

constexpr int kScanRows = 2048;
extern int16_t scan[kScanRows * 4];   // dirty spans per row: x0, len0, x1, len1
extern int32_t volcado_completo;      // a whole-screen rectangle was registered

extern int32_t splashtime;      // ms the splash stays; 0 once frames run
extern int32_t oldticks;        // ticks at the first mode set
extern int32_t recording;       // frame recorder on
extern int32_t framecount;      // frames counted while recording

// Plug-in hooks (null when no plug-in offers them).
extern void (*set_video_mode)();          // replaces svmode in set_mode
extern void (*process_active_palette)();  // after each palette step
extern void (*buffer_to_video)();         // replaces the presentation
// Stop scroll plane / mode-7 plane n (installed by the plane modules; each
// does nothing for a plane that is not running).
extern void (*stop_scroll_plane)(int n);
extern void (*stop_mode7_plane)(int n);

// Allocates both buffers, vga_an x vga_al, zero-filled (fatal error 1).
void alloc_screen_buffers();
void svmode();
void set_paleta();
void set_dac();
void volcado(uint8_t* frame);
void volcadosdl(uint8_t* frame);
void volcado_parcial(int32_t x, int32_t y, int32_t w, int32_t h);
void restore(uint8_t* dst, const uint8_t* src);
void init_volcado();
int SDL_ToggleFS();
void rvmode();
void snapshot(const uint8_t* frame);
void madewith();
void retrazo();
// Fades to the targets at once: palette steps and uploads until the current
// offsets reach them.
void fade_now(int32_t target, int32_t speed);

// Is a display open? Its size (for tests); 0 when none.
bool video_open();
int video_width();
int video_height();
bool video_fullscreen();
// The colour SDL holds for palette entry i (0x00RRGGBB), for tests.
uint32_t video_palette_entry(int i);

// Closes the display and forgets every video state (tests).
void video_reset();

// The recorder's output folder.
extern const char* const kRecorderFolder;

void bi_set_mode();
