#include "video/screen.h"

#include <SDL.h>
#if defined(QORA_WEB)
#include <emscripten.h>
#else
#include <dlfcn.h>
#endif

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "video/colors.h"
#include "video/splash.h"
#include "vm/budget.h"
#include "vm/clock.h"
#include "vm/errors.h"
#include "vm/memory.h"

int32_t vga_an = 320;
int32_t vga_al = 200;
uint8_t* copia = nullptr;
uint8_t* copia2 = nullptr;
uint8_t fsmode = 0;

int16_t scan[kScanRows * 4] = {};
int32_t volcado_completo = 0;

int32_t splashtime = 0;
int32_t oldticks = 0;

void (*set_video_mode)() = nullptr;
void (*buffer_to_video)() = nullptr;
void (*after_mode_set)() = nullptr;

namespace {

SDL_Surface* vga = nullptr;   // the display surface, 8 bits per pixel
FILE* vout = nullptr;         // the video log
bool mode_set_once = false;   // the first mode set shows the splash
uint8_t shown_palette[768];   // the palette last uploaded
bool palette_deferred = false;  // shown_palette is not on the display yet

// The log stops taking per-frame lines past this size, so a long run does
// not fill the disk; mode sets and failures are always logged.
constexpr long kLogFrameLinesLimit = 1 << 20;

// The video log "videoout.txt". Its lines about mode sets, the palette and
// each presentation are fixed texts that tools reading the log rely on,
// word for word and odd as some of them read: they are not to be reworded.
void vlog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vlog(const char* format, ...)
{
    if (!vout) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(vout, format, args);
    va_end(args);
    std::fflush(vout);
}

bool log_frame_lines()
{
    return vout && std::ftell(vout) < kLogFrameLinesLimit;
}

// Versions of the SDL layers, whose behaviour differs between releases.
void log_versions()
{
    const SDL_version* v = SDL_Linked_Version();
    vlog("SDL %d.%d.%d", v->major, v->minor, v->patch);
#if !defined(QORA_WEB)
    // The 1.2 layer runs on SDL2, which it loads itself; ask the loaded one.
    if (void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
        using GetVersion = void (*)(SDL_version*);
        if (auto get = reinterpret_cast<GetVersion>(dlsym(sdl2, "SDL_GetVersion"))) {
            SDL_version v2{};
            get(&v2);
            vlog(" on SDL %d.%d.%d", v2.major, v2.minor, v2.patch);
        }
        dlclose(sdl2);
    }
#endif
    vlog("\n");
}

bool video_started()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// The window scale of the 1.2 layer, read when it opens its window: a whole
// factor (QORA_SCALE, else the largest that fits the desktop, at most 4) and
// nearest-neighbour scaling, unless the user set them.
void choose_window_scale()
{
    setenv("SDL12COMPAT_SCALE_METHOD", "nearest", 0);
    if (std::getenv("SDL12COMPAT_WINDOW_SCALING")) return;
    int factor = 0;
    if (const char* s = std::getenv("QORA_SCALE")) factor = std::atoi(s);
    if (factor < 1 || factor > 16) {
        factor = 1;
        if (const SDL_VideoInfo* info = SDL_GetVideoInfo(); info && info->current_w > 0 && info->current_h > 0)
            while (factor < 4 && 320 * (factor + 1) <= info->current_w && 200 * (factor + 1) <= info->current_h)
                ++factor;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%d", factor);
    setenv("SDL12COMPAT_WINDOW_SCALING", text, 1);
}

// A window. The page's SDL makes an 8-bit surface only when asked for a
// palette (it ignores the depth); its flag values are its own.
#if defined(QORA_WEB)
constexpr uint32_t kWindowFlags = SDL_HWPALETTE;
#else
constexpr uint32_t kWindowFlags = 0;
#endif

bool needs_lock(const SDL_Surface* s)
{
#if defined(QORA_WEB)
    // The page's canvas takes the pixels when the surface is unlocked.
    (void)s;
    return true;
#else
    return s->offset != 0 || (s->flags & (0x00000001u | 0x00000004u | 0x00004000u)) != 0;
#endif
}

int32_t span_end(const int16_t* s)
{
    return s[0] + s[1];
}

void set_span(int16_t* s, int32_t a, int32_t b)
{
    s[0] = static_cast<int16_t>(a);
    s[1] = static_cast<int16_t>(b - a);
}

void hull(int16_t* s, int32_t a, int32_t b)
{
    const int32_t p = s[0] < a ? s[0] : a;
    const int32_t e = span_end(s) > b ? span_end(s) : b;
    set_span(s, p, e);
}

// Merges [a, b) into the two spans of one row.
void merge_span(int16_t* row, int32_t a, int32_t b)
{
    int16_t* s0 = row;
    int16_t* s1 = row + 2;
    const int32_t p0 = s0[0], e0 = span_end(s0), p1 = s1[0], e1 = span_end(s1);
    if (s0[1] == 0) {
        set_span(s0, a, b);
        return;
    }
    bool by_gap = false;
    if (s1[1] == 0) {
        if (e0 >= a && p0 <= b) {
            hull(s0, a, b);
        } else if (p0 >= a) {
            s1[0] = s0[0];
            s1[1] = s0[1];
            set_span(s0, a, b);
        } else {
            set_span(s1, a, b);
        }
        return;
    }
    if (e0 >= a) {
        if (b >= p1) {
            set_span(s0, p0 < a ? p0 : a, b > e1 ? b : e1);
            s1[0] = s1[1] = 0;
        } else if (p0 <= b) {
            hull(s0, a, b);
        } else {
            by_gap = true;
        }
    } else if (a > e1 || b < p1) {
        by_gap = true;
    } else {
        hull(s1, a, b);
    }
    if (by_gap) {
        const int32_t g0 = p0 > b ? p0 - b : a - e0;
        const int32_t g1 = b < p1 ? p1 - b : a - e1;
        hull(g0 > g1 ? s1 : s0, a, b);
    }
}

}  // namespace

void alloc_screen_buffers()
{
    budget_remove(copia);
    budget_remove(copia2);
    std::free(copia);
    std::free(copia2);
    copia = copia2 = nullptr;
    const size_t bytes = static_cast<size_t>(vga_an > 0 ? vga_an : 0) * static_cast<size_t>(vga_al > 0 ? vga_al : 0);
    // Before the first mode set this is the start-up's allocation.
    if (!budget_fits(2 * static_cast<uint64_t>(bytes ? bytes : 1), mode_set_once ? nullptr : "start-up")) exer(1);
    copia = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!copia) exer(1);
    copia2 = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!copia2) exer(1);
    budget_add(copia, bytes ? bytes : 1);
    budget_add(copia2, bytes ? bytes : 1);
}

void svmode()
{
    if (!vout) vout = std::fopen("videoout.txt", "w+");
    if (!mode_set_once) {
        mode_set_once = true;
        log_versions();
        const char* skip = std::getenv("QORA_SKIP_SPLASH");
        // Deterministic runs start with their first frame, without the splash.
        splashtime = deterministic_run || (skip && *skip && std::strcmp(skip, "0") != 0) ? 0 : 1000;
        oldticks = static_cast<int32_t>(tick_source());
        on_exit_restore(rvmode);
    }
    vlog("setting new video mode %d %d %lx\n", vga_an, vga_al, reinterpret_cast<unsigned long>(vga));
    vlog("AT LINE: %d\n", 321);
    vlog("AT LINE: %d\n", 349);
    vlog("Setting new video mode\n");
    if (!video_started()) {
        // No display: the game runs on its buffers alone.
        vlog("no video driver started: running without a display\n");
        splashtime = 0;
        return;
    }
    SDL_ShowCursor(0);
#if defined(QORA_WEB)
    // Pixels go from the surface to the canvas on unlock, never back.
    EM_ASM({ SDL.defaults.copyOnLock = false; });
#endif
    if (!vga) choose_window_scale();
    if (fsmode == 1) {
        // Already full screen: a full-screen surface of the new size, or a
        // window when the display refuses it.
        vga = SDL_SetVideoMode(vga_an, vga_al, 8, 0xC0000001u);
        if (!vga) {
            vlog("Failed, trying alternative\n");
            fsmode = 0;
            vga = SDL_SetVideoMode(vga_an, vga_al, 8, kWindowFlags);
        }
    } else {
        vlog("Failed, trying alternative\n");
        vga = SDL_SetVideoMode(vga_an, vga_al, 8, kWindowFlags);
    }
    if (!vga) {
        vlog("no video mode %dx%d: %s\n", vga_an, vga_al, SDL_GetError());
        splashtime = 0;
        return;
    }
    vlog("Set mode: %d,%d\n", vga->w, vga->h);
    SDL_WM_SetCaption("QORA", "");
    vlog("Screen shit\n");
    if (after_mode_set) after_mode_set();
    if (splashtime > 0) madewith();
}

#if defined(QORA_WEB)
namespace {

uint32_t le32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The page's SDL reads no pictures from memory: the splash BMP (32 bits per
// pixel, blue, green, red, alpha; rows bottom up) is drawn here, each pixel
// in the nearest colour of the system palette it is shown in.
void splash_on_page(const SDL_Color* colours)
{
    const uint8_t* bmp = splash_bmp;
    const uint32_t data = le32(bmp + 10);
    const int w = static_cast<int>(le32(bmp + 18)), h = static_cast<int>(le32(bmp + 22));
    if (bmp[28] != 32 || w <= 0 || h <= 0 || data + static_cast<uint64_t>(w) * h * 4 > kSplashBmpSize) return;
    SDL_LockSurface(vga);
    auto* px = static_cast<uint8_t*>(vga->pixels);
    for (int y = 0; y < h && y < vga->h; ++y) {
        const uint8_t* row = bmp + data + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) * 4;
        for (int x = 0; x < w && x < vga->w; ++x) {
            const uint8_t* p = row + 4 * x;
            int best = 0, best_d = 1 << 30;
            for (int c = 0; c < 256 && best_d; ++c) {
                const int dr = colours[c].r - p[2], dg = colours[c].g - p[1], db = colours[c].b - p[0];
                const int d = dr * dr + dg * dg + db * db;
                if (d < best_d) best = c, best_d = d;
            }
            px[y * vga->pitch + x] = static_cast<uint8_t>(best);
        }
    }
    SDL_UnlockSurface(vga);
}

}  // namespace
#endif

void madewith()
{
    if (!vga) return;
    // The shown palette is still black; the picture is shown in the colours
    // nearest to it in the system palette.
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {static_cast<uint8_t>(system_dac[3 * i] * 4), static_cast<uint8_t>(system_dac[3 * i + 1] * 4),
                      static_cast<uint8_t>(system_dac[3 * i + 2] * 4), 0};
#if defined(QORA_WEB)
    SDL_SetPalette(vga, 3, colours, 0, 256);
    splash_on_page(colours);
#else
    SDL_RWops* rw = SDL_RWFromConstMem(splash_bmp, static_cast<int>(kSplashBmpSize));
    SDL_Surface* pic = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
    if (!pic) return;
    SDL_SetPalette(vga, 3, colours, 0, 256);
    SDL_UpperBlit(pic, nullptr, vga, nullptr);
    SDL_FreeSurface(pic);
    SDL_Flip(vga);
#endif
}

void set_dac(const uint8_t* shown)
{
    palette_deferred = false;
    if (shown != shown_palette) std::memcpy(shown_palette, shown, sizeof shown_palette);
    if (splashtime > 0 || !vga) return;
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {static_cast<uint8_t>(shown_palette[3 * i] * 4), static_cast<uint8_t>(shown_palette[3 * i + 1] * 4),
                      static_cast<uint8_t>(shown_palette[3 * i + 2] * 4), 0};
    if (SDL_SetPalette(vga, 3, colours, 0, 256) == 0) vlog("Failed to set palette :(\n");
    if (vout) std::fflush(vout);
}

void set_dac_deferred(const uint8_t* shown)
{
    std::memcpy(shown_palette, shown, sizeof shown_palette);
    palette_deferred = true;
}

void flush_deferred_palette()
{
    if (palette_deferred) set_dac(shown_palette);
}

void fade_now(int32_t target, int32_t speed)
{
    dacout_r = dacout_g = dacout_b = target;
    dacout_speed = speed;
    do {
        set_paleta();
        set_dac(dac);
    } while (now_dacout_r != dacout_r || now_dacout_g != dacout_g || now_dacout_b != dacout_b);
}

void volcadosdl(uint8_t* frame)
{
    const bool lines = log_frame_lines();
    if (lines) vlog("update screen\n");
    flush_deferred_palette();
    if (!vga) {
        if (!video_started()) return;
        vlog("setting up screen for first time %d %d\n", vga_an, vga_al);
        svmode();
        set_dac(shown_palette);
        if (!vga) return;
    }
    const bool lock = needs_lock(vga);
    if (lock) SDL_LockSurface(vga);
    uint8_t* dst = static_cast<uint8_t*>(vga->pixels);
    const int rows = vga_al < vga->h ? vga_al : vga->h;
    const size_t width = static_cast<size_t>(vga_an < vga->w ? vga_an : vga->w);
    for (int r = 0; r < rows; ++r, dst += vga->pitch)
        std::memcpy(dst, frame + static_cast<size_t>(r) * static_cast<size_t>(vga_an), width);
    if (lines) vlog("an: %d al: %d pitch: %d pitch: %d\n", vga_an, vga_al, vga->pitch, vga->pitch);
    if (lock) SDL_UnlockSurface(vga);
    if (lines) vlog("flippin' screen\n");
    SDL_Flip(vga);
}

void volcado_parcial(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (w == vga_an && h == vga_al && x == 0 && y == 0) {
        volcado_completo = 1;
        return;
    }
    if (h <= 0 || w <= 0 || x >= vga_an || y >= vga_al) return;
    // 64-bit sums: rectangles come from game cells.
    int64_t x0 = x, y0 = y, ww = w, hh = h;
    clip_to_screen(x0, y0, ww, hh);
    if (ww <= 0 || hh <= 0) return;
    const int64_t last = y0 + hh < kScanRows ? y0 + hh : kScanRows;   // rows past the table are always restored
    for (int64_t r = y0; r < last; ++r)
        merge_span(&scan[r * 4], static_cast<int32_t>(x0), static_cast<int32_t>(x0 + ww));
}

void restore(uint8_t* dst, const uint8_t* src)
{
    const size_t an = static_cast<size_t>(vga_an);
    const int rows = vga_al < kScanRows ? vga_al : kScanRows;
    for (int r = 0; r < rows; ++r) {
        const int16_t* s = &scan[r * 4];
        const size_t base = static_cast<size_t>(r) * an;
        if (s[1]) std::memcpy(dst + base + s[0], src + base + s[0], static_cast<size_t>(s[1]));
        if (s[3]) std::memcpy(dst + base + s[2], src + base + s[2], static_cast<size_t>(s[3]));
    }
    // Rows beyond the span table are restored whole.
    if (vga_al > kScanRows)
        std::memcpy(dst + kScanRows * an, src + kScanRows * an, static_cast<size_t>(vga_al - kScanRows) * an);
}

void init_volcado()
{
    std::memset(scan, 0, sizeof scan);
    volcado_completo = 0;
}

int SDL_ToggleFS()
{
    if (!vga) return 0;
#if defined(QORA_WEB)
    // The page shows its canvas full screen (Alt+Enter is a user gesture).
    return EM_ASM_INT({ return Module.qoraToggleFullscreen ? Module.qoraToggleFullscreen() : 0; });
#endif
    if (vga->flags & 0x80000000u) {
        vga = SDL_SetVideoMode(vga_an, vga_al, 8, kWindowFlags);
        if (!vga) return 0;
        fsmode = 0;
        set_dac(shown_palette);
        return 1;
    }
    const int w = vga->w, h = vga->h;
    vga = SDL_SetVideoMode(w, h, 8, 0xC0000001u);
    if (vga) {
        fsmode = 1;
        set_dac(shown_palette);
        return 1;
    }
    vga = SDL_SetVideoMode(vga_an, vga_al, 8, kWindowFlags);
    set_dac(shown_palette);
    fsmode = 0;
    return 0;
}

void rvmode()
{
    if (vga && (vga->flags & 0x80000000u)) SDL_ToggleFS();
}

void save_display_bmp(const char* name)
{
    if (!vga) return;
#if defined(QORA_WEB)
    (void)name;   // the page's SDL cannot write pictures: no recorder there
    return;
#endif
    flush_deferred_palette();
    if (SDL_RWops* rw = SDL_RWFromFile(name, "wb")) SDL_SaveBMP_RW(vga, rw, 1);
}

void retrazo() {}

const uint8_t* shown_colours()
{
    return shown_palette;
}

bool video_open()
{
    return vga != nullptr;
}
int video_width()
{
    return vga ? vga->w : 0;
}
int video_height()
{
    return vga ? vga->h : 0;
}
bool video_fullscreen()
{
    return vga && (vga->flags & 0x80000000u);
}

uint32_t video_palette_entry(int i)
{
#if defined(QORA_WEB)
    // The page's surface keeps its colours out of reach: the last upload.
    if (!vga || i < 0 || i > 255) return 0;
    return static_cast<uint32_t>(shown_palette[3 * i] * 4) << 16 | static_cast<uint32_t>(shown_palette[3 * i + 1] * 4) << 8 |
           static_cast<uint32_t>(shown_palette[3 * i + 2] * 4);
#endif
    if (!vga || !vga->format->palette || i < 0 || i >= vga->format->palette->ncolors) return 0;
    const SDL_Color c = vga->format->palette->colors[i];
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

void video_reset()
{
    vga = nullptr;
    if (vout) std::fclose(vout);
    vout = nullptr;
    mode_set_once = false;
    fsmode = 0;
    splashtime = 0;
    std::memset(shown_palette, 0, sizeof shown_palette);
    palette_deferred = false;
    vga_an = 320;
    vga_al = 200;
    std::free(copia);
    std::free(copia2);
    copia = copia2 = nullptr;
    set_video_mode = buffer_to_video = after_mode_set = nullptr;
    oldticks = 0;
    init_volcado();
}
