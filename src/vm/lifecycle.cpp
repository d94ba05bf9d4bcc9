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

void inicializacion()
{
    // Run-time copies of the header's block layout.
    iloc_pub_len = mem[public_local_count];
    iloc_len = mem[private_local_count] + iloc_pub_len;
    if (iloc_len & 1) ++iloc_len;
    imem = mem[code_end];
    if (!(imem & 1)) ++imem;
    inicio_privadas = iloc_pub_len;
    iloc = mem[local_template];

    init_procesos();

    init_rnd(static_cast<int32_t>(std::time(nullptr)));

    ireloj = freloj = 100.0 / 24;
    max_saltos = 0;
    nomitidos = 0;
    frames_run = 0;

    init_sin_cos();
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
