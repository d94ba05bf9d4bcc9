#include "vm/lifecycle.h"

#include <ctime>

#include "geometry/angles.h"
#include "lib/math.h"
#include "plugins/dll.h"
#include "vm/errors.h"
#include "vm/interp.h"
#include "vm/mem.h"
#include "vm/procesos.h"

using namespace layout;

double ireloj = 100.0 / 24;
double freloj = 100.0 / 24;
int32_t max_saltos = 0;
int64_t frames_run = 0;
int64_t frame_budget = 0;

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
    // 3. Back buffer and background: not built yet (video).
    // 4. Table of extra memory blocks: not built yet (files).
    // 5. Translucency tables and the table of squares: not built yet (colour tables).
    // 6. Process area with the init process and the main process.
    init_procesos();
    // 7. Clipping regions: not built yet (blitting).
    // 8. Graphics table: not built yet (graphics).
    // 9. Fonts, texts, drawings, video mode cells: not built yet.
    // 10. System font: not built yet (fonts).
    // 11. Random generator, seeded with the time in seconds.
    init_rnd(static_cast<int32_t>(std::time(nullptr)));
    // 12. Video modes and the video mode: not built yet (video).
    // 13. Palette and the starting fade: not built yet (video).
    // 14. Directory listing cells: not built yet (files).
    // 15. Mouse record: not built yet (input).
    // 16. Scroll, mode-7 and mode-8 records: not built yet (planes).
    // 17. Clock, frame rate, suppression list.
    ireloj = freloj = 100.0 / 24;
    max_saltos = 0;
    nomitidos = 0;
    frames_run = 0;
    // 18. Sine and cosine tables.
    init_sin_cos();
    // 19. System palette: not built yet (colour tables).
    // 20. Pack file search: not built yet (files).
    // 21. Presentation state: not built yet (video).
    // 22. Exports to plug-ins: not built yet (plug-ins).
    // 23. Screen saver state: not built yet (lifecycle with input).
    // 24. Table of open game files: not built yet (files).
    // 25. Auto-loading plug-ins: not built yet (plug-ins).
    // 26. Sound slots and the sound system, path finding state: not built yet.
}

void frame_start()
{
    mem[ascii] = 0;
    mem[scan_code] = 0;
    remove_killed_processes();
    reset_frame_marks();
}

void mainloop()
{
    frame_start();
    process_pass();
    ++frames_run;
}

void interprete()
{
    inicializacion();
    while (procesos != 0) {
        if (frame_budget > 0 && frames_run >= frame_budget) break;
        mainloop();
    }
    finalizacion();
}

void finalizacion()
{
    unload_all_plugins();
}
