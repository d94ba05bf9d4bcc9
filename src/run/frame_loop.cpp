#include "run/frame_loop.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "files/fileio.h"
#include "graphics/pcx.h"
#include "input/joystick.h"
#include "input/mouse.h"
#include "input/keyboard.h"
#include "input/script.h"
#include "plugins/loader.h"
#include "render/frame.h"
#include "run/capture.h"
#include "video/screen.h"
#include "vm/arithmetic.h"
#include "vm/clock.h"
#include "vm/interrupt.h"
#include "vm/memory.h"
#include "vm/processes.h"

using namespace layout;

int64_t frames_run = 0;
int64_t frame_budget = 0;

int32_t ss_status = 1;
int32_t ss_time = 3000;
int32_t ss_time_counter = 0;
int32_t ss_exit = 0;
int32_t key_check = 0, last_key_check = 0;
int32_t mou_check = 0, last_mou_check = 0;
int32_t joy_check = 0, last_joy_check = 0;
void (*ss_init)() = nullptr;
void (*ss_frame)() = nullptr;
void (*ss_end)() = nullptr;

int32_t recording = 0;
int32_t framecount = 0;
const char* const kRecorderFolder = "frames";

namespace {

bool first_frame_done = false;

// Record one frame (the surface, which still shows the previous frame).
void recorder_step()
{
    const int32_t n = ++framecount;
    int32_t q = mem[layout::fps] / 12;
    if (q < 1) q = 1;   // below 12 frames per second every frame is kept
    if (n % q == 0 && n > 5 && n <= 29999 && video_open()) {
        mkdir(kRecorderFolder, 0777);
        char name[64];
        std::snprintf(name, sizeof name, "%s/out%05d.bmp", kRecorderFolder, n);
        save_display_bmp(name);
    }
    if (n > 30000) alt_x = 1;
}

// Drains events until the key is released (the presentation's services act
// once per press however long it is held). In a deterministic run input
// arrives only at frame starts, so the service is not repeated while its
// key is held instead: it acts again after a frame without the key.
bool held_through[kKeyCodes] = {};
void wait_release(int code)
{
    if (deterministic_run) {
        held_through[code] = true;
        return;
    }
    while (kbdFLAGS[code]) {
        release_waiting_key(code);
        tecla();
        if (kbdFLAGS[code]) sleep_ms(2);
    }
}

// A service key pressed anew (or held since the last live wait ended).
bool service_key(int code)
{
    if (!kbdFLAGS[code]) {
        held_through[code] = false;
        return false;
    }
    return !held_through[code];
}

}  // namespace

int32_t key_activity()
{
    int32_t n = 0;
    for (int k = 0; k < 128; ++k) n += kbdFLAGS[k] != 0;
    return n;
}

int32_t mouse_activity()
{
    const int32_t* m = mem + mouse;
    return add32(add32(add32(add32(m[0], m[1]), m[9]), m[11]), m[10]);
}

int32_t joy_activity()
{
    const int32_t* j = mem + joy;
    return add32(add32(add32(add32(add32(j[0], j[1]), j[4]), j[5]), j[6]), j[7]);
}

// The saver's own loop: it runs until input changes or a plug-in ends it.
// Game processes do not run meanwhile; the timers catch up afterwards.
void screen_saver()
{
    // A deterministic run takes input only at frame starts, so nothing could
    // end the saver's loop: its frames would never end.
    if (deterministic_run) return;
    if (ss_status == 0 || !ss_frame || get_reloj() <= ss_time_counter) return;
    if (ss_init) ss_init();
    ss_exit = 0;
    while (ss_exit == 0) {
        key_check = key_activity();
        if (key_check != last_key_check) ss_exit = 1;
        readmouse();
        mou_check = mouse_activity();
        if (mou_check != last_mou_check) ss_exit = 1;
        if (mem[joystick_enabled] != 0) {
            read_joy();
            joy_check = joy_activity();
            if (joy_check != last_joy_check) ss_exit = 3;
        }
        ss_frame();
        volcado_completo = 1;
        if (buffer_to_video)
            buffer_to_video();
        else
            volcado(copia);
    }
    if (ss_end) ss_end();
    std::memcpy(copia, copia2, static_cast<size_t>(vga_an) * static_cast<size_t>(vga_al));
    volcado_completo = 1;
    ss_time_counter = add32(get_reloj(), ss_time);
}

void check_activity()
{
    if (mem[joystick_enabled] != 0) {
        read_joy();
        joy_check = joy_activity();
        if (joy_check != last_joy_check) {
            last_joy_check = joy_check;
            ss_time_counter = add32(get_reloj(), ss_time);
        }
    }
    key_check = key_activity();
    if (key_check != last_key_check) {
        last_key_check = key_check;
        ss_time_counter = add32(get_reloj(), ss_time);
    }
    mou_check = mouse_activity();
    if (mou_check != last_mou_check) {
        last_mou_check = mou_check;
        ss_time_counter = add32(get_reloj(), ss_time);
    }
}

void snapshot(const uint8_t* frame)
{
    char name[32];
    for (int n = 0; n < 10000; ++n) {
        std::snprintf(name, sizeof name, "SNAP%04d.PCX", n);
        if (FILE* probe = std::fopen(name, "rb")) {
            std::fclose(probe);
            continue;
        }
        FILE* out = std::fopen(name, "wb");
        if (!out) return;
        graba_PCX(frame, vga_an, vga_al, out);
        std::fclose(out);
        return;
    }
}

void volcado(uint8_t* frame)
{
    const int32_t shift = mem[layout::shift_state];
    const bool ctrl_alt = (shift & 0x0C) == 0x0C;
    bool record = true;
    if (ctrl_alt) {
        if (kbdFLAGS[11]) recording = 1;
        if (kbdFLAGS[10]) {
            recording = 0;
            record = false;
        }
    }
    if (record && recording == 1) recorder_step();
    const bool snap = service_key(25), toggle = service_key(28);
    if (ctrl_alt && snap) {
        snapshot(frame);
        wait_release(25);
    }
    if ((mem[layout::shift_state] & 0x08) && toggle) {
        SDL_ToggleFS();
        wait_release(28);
    }
    volcadosdl(frame);
    init_volcado();
}

void frame_start()
{
    mem[ascii] = 0;
    mem[scan_code] = 0;
    release_tapped_keys();
    poll_frame_input(frames_run);
    screen_saver();
    remove_killed_processes();
    advance_timers();
    measure_fps();
    pace_frame();
    reset_frame_marks();
    readmouse();
    check_activity();
    keys_seen();
}

// The end of a frame: the plug-in hooks are looked up on the first one; a
// frame whose presentation is skipped is not composed either.
void frame_end()
{
    if (!first_frame_done) {
        first_frame_done = true;
        frame_hooks_lookup();
        ss_time_counter = get_reloj() + ss_time;
    }
    if (saltar_volcado) return;
    compose_frame();
    palette_step();
    if (capture_active()) capture_frame(frames_run, copia, vga_an, vga_al, shown_colours());
    if (buffer_to_video) {
        buffer_to_video();
        return;
    }
    volcado(copia);
    register_drawn_areas();
}

// One frame. During the splash a frame only drains the events. A stop asked
// for by a signal ends the run here, before anything of the frame runs.
void mainloop()
{
    poll_stop();
    if (splashtime > 0) {
        if (static_cast<int64_t>(tick_source()) - oldticks < splashtime) {
            tecla();
            sleep_ms(5);
            return;
        }
        splashtime = 0;
    }
    ++frames_run;   // frame 1 is the first after start-up (and the splash)
    frame_start();
    process_pass();
}

void frame_loop_reset()
{
    frames_run = frame_budget = 0;
    ss_status = 1;
    ss_time = 3000;
    ss_time_counter = ss_exit = 0;
    key_check = last_key_check = mou_check = last_mou_check = joy_check = last_joy_check = 0;
    ss_init = ss_frame = ss_end = nullptr;
    recording = framecount = 0;
    first_frame_done = false;
    std::memset(held_through, 0, sizeof held_through);
}
