#include "vm/lifecycle.h"

#include <cstring>
#include <ctime>

#include "audio/qorsound.h"
#include "files/blocks.h"
#include "files/fileio.h"
#include "files/packfile.h"
#include "geometry/angles.h"
#include "graphics/font.h"
#include "input/mouse.h"
#include "input/qorkeybo.h"
#include "lib/math.h"
#include "plugins/dll.h"
#include "render/colors.h"
#include "render/det_vesa.h"
#include "render/frame.h"
#include "render/v.h"
#include "vm/errors.h"
#include "vm/interp.h"
#include "vm/mem.h"
#include "vm/procesos.h"

using namespace layout;

int64_t frames_run = 0;
int64_t frame_budget = 0;

namespace {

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
    set_dac();
}

}  // namespace

// Start-up of every subsystem, in the order compiled programs rely on. Steps
// whose subsystem does not exist in this version are marked "not built yet".
void inicializacion()
{
    // 1. Record pointers into the predefined cells: the records are reached
    //    through `layout` cell numbers, so there is nothing to point.
    // 2. Run-time copies of the header's block layout.
    iloc_pub_len = mem[public_local_count];
    iloc_len = mem[private_local_count] + iloc_pub_len;
    if (iloc_len & 1) ++iloc_len;
    imem = mem[code_end];
    if (!(imem & 1)) ++imem;
    inicio_privadas = iloc_pub_len;
    iloc = mem[local_template];
    // 3. Back buffer and background.
    alloc_screen_buffers();
    // 4. Table of extra memory blocks.
    init_qormalloc();
    // 5. Translucency tables and the table of squares.
    alloc_ghost();
    // 6. Process area with the init process and the main process.
    init_procesos();
    // 7. Clipping regions.
    init_regions();
    // 8. Graphics table: not built yet (graphics).
    // 9. Fonts, texts and the video mode cells (drawings: not built yet).
    clear_fonts_and_texts();
    std::memset(mem + video_modes, 0, sizeof(int32_t) * video_modes_len);
    // 10. System font.
    system_font();
    // 11. Random generator, seeded with the time in seconds.
    init_rnd(static_cast<int32_t>(std::time(nullptr)));
    // 12. Video modes and the video mode.
    detectar_vesa();
    svmode();
    // 13. Palette, black, fading in from the first frame.
    init_palette_state();
    // 14. Directory listing cells.
    init_dirinfo();
    // 15. Mouse record.
    init_mouse_record();
    check_mouse();
    // 16. Scroll, mode-7 and mode-8 records.
    init_plane_records();
    // 17. Clock, frame rate, suppression list.
    init_clock();
    nomitidos = 0;
    frames_run = 0;
    // 18. Sine and cosine tables.
    init_sin_cos();
    // 19. System palette.
    std::memcpy(paleta, system_dac, sizeof paleta);
    nueva_paleta();
    // 20. Pack file search.
    busca_packfile();
    // 21. Presentation state.
    init_volcado();
    // 22. Exports to plug-ins: not built yet (plug-ins).
    // 23. Screen saver state.
    ss_time = 3000;
    ss_status = 1;
    activar_paleta = 0;
    ss_time_counter = 0;
    // 24. Table of open game files.
    init_tabfiles();
    // 25. Auto-loading plug-ins: not built yet (plug-ins).
    // 26. Sound and song slots, emptied, and the sound system (path finding
    //     state: not built yet).
    for (Sonido& s : sonido) s = Sonido{};
    for (Cancion& c : cancion) c = Cancion{};
    InitSound();
    frame_end_hook = frame_end;
}

void frame_start()
{
    mem[ascii] = 0;
    mem[scan_code] = 0;
    tecla();
    screen_saver();
    remove_killed_processes();
    advance_timers();
    measure_fps();
    pace_frame();
    reset_frame_marks();
    readmouse();
    check_activity();
}

// One frame. During the splash a frame only drains the events.
void mainloop()
{
    if (splashtime > 0) {
        if (static_cast<int64_t>(tick_source()) - oldticks < splashtime) {
            tecla();
            sleep_ms(5);
            return;
        }
        splashtime = 0;
    }
    frame_start();
    process_pass();
    ++frames_run;
}

void interprete()
{
    inicializacion();
    while (procesos != 0) {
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
    CloseSound();
}
