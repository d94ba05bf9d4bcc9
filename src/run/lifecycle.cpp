#include "run/lifecycle.h"

#include <cstring>
#include <ctime>

#include "audio/sound.h"
#include "files/blocks.h"
#include "files/fileio.h"
#include "files/packfile.h"
#include "geometry/angles.h"
#include "graphics/font.h"
#include "graphics/graphic_table.h"
#include "graphics/loaders.h"
#include "input/mouse.h"
#include "input/keyboard.h"
#include "lib/math.h"
#include "plugins/loader.h"
#include "render/frame.h"
#include "render/set_mode.h"
#include "render/sprite.h"
#include "run/loader.h"
#include "run/options.h"
#include "run/registry.h"
#include "scene/draw.h"
#include "scene/mode7.h"
#include "scene/scroll.h"
#include "video/colors.h"
#include "video/modes.h"
#include "video/screen.h"
#include "vm/clock.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "vm/memory.h"
#include "vm/processes.h"

using namespace layout;

namespace {

// The composition, the mode change and the graphics table reach the scroll
// planes, which lie above them, through these.
void wire_scroll_planes()
{
    scroll_plane_view = scroll_view;
    draw_scroll_plane = pinta_scroll;
    scroll0_covers_screen = scroll0_fills_screen;
    stop_scroll_plane = stop_scroll_plane_if_running;
    on_graphics_released(scroll_graphics_released);
}

void init_mouse_record()
{
    int32_t* m = mem + mouse;
    m[0] = vga_an / 2;
    m[1] = vga_al / 2;
    m[2] = -512;
    m[6] = 100;
    m[13] = 2;
}

void init_plane_records()
{
    for (int i = 0; i < 10; ++i) {
        int32_t* s = mem + scroll + scroll_len * i;
        s[0] = 512;
        s[2] = 200;
        s[4] = s[5] = -1;
        int32_t* r = mem + m7 + m7_len * i;
        r[0] = 256;
        r[2] = 32;
        r[3] = 64;
        r[5] = 256;
        mem[m8 + m8_len * i] = 256;
    }
}

void init_palette_state()
{
    std::memset(paleta, 0, sizeof paleta);
    std::memset(dac, 0, sizeof dac);
    dacout_speed = 8;
    dacout_r = dacout_g = dacout_b = 0;
    now_dacout_r = now_dacout_g = now_dacout_b = 64;
    set_dac_deferred(dac);
}

// The demo text, centred on the screen after every mode set when the
// program carries the demo flag.
void place_demo_text()
{
    TextObject& d = texto[kDemoText];
    if (demo) {
        d.kind = 0;
        d.font = fonts[0];
        d.font_number = 0;
        d.generation = font_generation[0];
        d.x = vga_an / 2;
        d.y = vga_al / 2;
        d.alignment = 4;
    } else {
        d.font = nullptr;
    }
}

}  // namespace

// Start-up of every subsystem, in the order compiled programs rely on:
// each step may use what the steps before it set up.
void inicializacion()
{
    register_builtins();
    // The records are reached through `layout` cell numbers, so there are
    // no pointers into the predefined cells to record. The run-time's copies
    // of the header's block layout come first: the process area needs them.
    iloc_pub_len = mem[public_local_count];
    iloc_len = mem[private_local_count] + iloc_pub_len;
    if (iloc_len & 1) ++iloc_len;
    imem = mem[code_end];
    if (!(imem & 1)) ++imem;
    inicio_privadas = iloc_pub_len;
    iloc = mem[local_template];
    alloc_screen_buffers();
    init_qormalloc();
    alloc_ghost();
    init_procesos();   // the init process and the main process
    init_regions();
    init_graphics_table();
    clear_fonts_and_texts();
    std::memset(mem + video_modes, 0, sizeof(int32_t) * video_modes_len);
    system_font();
    // Seeded with the time in seconds; deterministic runs (and --seed) start
    // from the seed of the options.
    init_rnd(deterministic_run || run_options.seed_given ? static_cast<int32_t>(run_options.seed)
                                                         : static_cast<int32_t>(std::time(nullptr)));
    detectar_vesa();
    after_mode_set = place_demo_text;
    svmode();
    on_exit_restore(kbdReset);
    init_palette_state();   // black, fading in from the first frame
    init_dirinfo();
    init_mouse_record();
    check_mouse();
    init_plane_records();   // scroll, mode-7 and mode-8 records
    wire_scroll_planes();
    init_mode7();
    init_drawings();
    init_clock();
    nomitidos = 0;
    frames_run = 0;
    init_sin_cos();
    std::memcpy(paleta, system_dac, sizeof paleta);
    nueva_paleta();
    busca_packfile();
    init_volcado();
    // Exports to plug-ins; the screen saver's state lives in this layer.
    saver_links = {&ss_time, &ss_status, &ss_exit, &ss_init, &ss_frame, &ss_end};
    init_plugins();
    // Screen saver state.
    ss_time = 3000;
    ss_status = 1;
    activar_paleta = 0;
    ss_time_counter = 0;
    init_tabfiles();
    LookForAutoLoadDlls();
    // The sound and song slots, emptied, and the sound system; the
    // path-finding arrays come with the first search.
    for (Sonido& s : sonido) s = Sonido{};
    for (Cancion& c : cancion) c = Cancion{};
    InitSound();
    frame_end_hook = frame_end;
    readmouse_hook = readmouse;   // the pointer is read again right before it is drawn
    // The mode-7 planes and the drawings, drawn by the composition.
    m7_plane_view = m7_view;
    pinta_m7_hook = pinta_m7;
    stop_mode7_plane = stop_m7_plane_if_running;
    drawings_in_use = any_drawing;
    pinta_drawings_hook = pinta_drawings;
    drawings_drawn_areas = register_drawings;
}

void interprete()
{
    inicializacion();
    while (processes != 0) {
        if ((kbdFLAGS[1] && kbdFLAGS[29]) || alt_x) break;
        if (frame_budget > 0 && frames_run >= frame_budget) break;
        mainloop();
    }
    finalizacion();
}

void finalizacion()
{
    unload_all_plugins();
    fade_now(64, 4);
    rvmode();
    kbdReset();
    // Silence now; the device itself is left to the process's end, which
    // does not wait for the mixer's thread (hold_mixer_at_exit).
    StopSound();
}
