#include "vm/clock.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "vm/arithmetic.h"
#include "vm/builtin_args.h"
#include "vm/memory.h"

using namespace layout;

int32_t reloj = 0;
int32_t o_reloj = 0;
double ireloj = 100.0 / 24;
double freloj = 100.0 / 24;
int32_t ultimo_reloj = 0;
int32_t max_saltos = 0;
int32_t volcados_saltados = 0;
int32_t saltar_volcado = 0;
float ffps = 24.0f;
int32_t dfps = 24;

static uint32_t sdl_ticks()
{
    return SDL_GetTicks();
}
static void sdl_sleep(uint32_t ms)
{
    SDL_Delay(ms);
}
uint32_t (*tick_source)() = sdl_ticks;
void (*sleep_ms)(uint32_t ms) = sdl_sleep;

bool deterministic_run = false;

namespace {

uint32_t frame_clock_ms = 0;    // the frame clock's own milliseconds
bool paced_by_wall = false;     // frames also follow the wall clock
uint32_t wall_start_ms = 0;     // SDL ticks when frame-clock time 0 was

uint32_t frame_clock_ticks()
{
    return frame_clock_ms;
}
void frame_clock_sleep(uint32_t ms)
{
    frame_clock_ms += ms;
}

// Waits in real time until the wall clock has caught up with the frame
// clock. A run that fell behind by more than a tenth of a second (a slow
// frame, a window being moved) starts counting again from now instead of
// rushing the following frames.
void follow_wall_clock()
{
    const uint32_t due = wall_start_ms + frame_clock_ms;
    const uint32_t now = SDL_GetTicks();
    const int32_t ahead = static_cast<int32_t>(due - now);
    if (ahead > 0)
        SDL_Delay(static_cast<uint32_t>(ahead));
    else if (ahead < -100)
        wall_start_ms = now - frame_clock_ms;
}

}  // namespace

void use_frame_clock(bool wall_paced)
{
    deterministic_run = true;
    paced_by_wall = wall_paced;
    frame_clock_ms = 0;
    reloj = o_reloj = 0;   // the clock starts again from the frame clock's 0
    wall_start_ms = SDL_GetTicks();
    tick_source = frame_clock_ticks;
    sleep_ms = frame_clock_sleep;
}

int32_t get_reloj()
{
    const int32_t t = static_cast<int32_t>(tick_source() / 10);
    reloj = add32(reloj, sub32(t, o_reloj));
    o_reloj = t;
    return reloj;
}

namespace {

// QORA_UNPACED=1 (benchmarks only; off by default): frames follow each other
// without waiting, so a benchmark measures the run-time, not the clock.
bool unpaced()
{
    static const bool set = [] {
        const char* v = std::getenv("QORA_UNPACED");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return set;
}

}  // namespace

void init_clock()
{
    ireloj = freloj = 100.0 / 24;
    dfps = 24;
    reloj = ultimo_reloj = 0;
    max_saltos = volcados_saltados = saltar_volcado = 0;
    ffps = 24.0f;
}

void advance_timers()
{
    const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(get_reloj()) - static_cast<uint32_t>(ultimo_reloj));
    for (int i = 0; i < timers_count; ++i) mem[timers + i] = add32(mem[timers + i], elapsed);
}

void measure_fps()
{
    const int32_t now = get_reloj();
    if (now > ultimo_reloj) {
        const float frame_cs = static_cast<float>(static_cast<int64_t>(now) - ultimo_reloj);
        ffps = (ffps * 9.0f + 100.0f / frame_cs) / 10.0f;
        mem[fps] = static_cast<int32_t>(ffps);
    }
    ultimo_reloj = get_reloj();
}

// Waits until the clock reaches the due time. It sleeps for the time still
// missing instead of polling, and checks the clock again after every sleep,
// so a frame never starts before `freloj`.
static void wait_until(int32_t due)
{
    for (;;) {
        const uint32_t now_ms = tick_source();
        const int32_t now = get_reloj();
        if (now >= due) return;
        // Milliseconds left until the tick count reaches the due centisecond.
        const int64_t left = (static_cast<int64_t>(due) - now) * 10 - static_cast<int64_t>(now_ms % 10);
        sleep_ms(left > 0 ? static_cast<uint32_t>(left) : 1u);
    }
}

void pace_frame()
{
    const int32_t t = get_reloj();
    if (unpaced() && !deterministic_run) {
        freloj = t + ireloj;
        volcados_saltados = saltar_volcado = 0;
        return;
    }
    if (t > freloj + ireloj / 3) {
        if (volcados_saltados < max_saltos) {
            freloj += ireloj;
            ++volcados_saltados;
            saltar_volcado = 1;
        } else {
            freloj = get_reloj() + ireloj;
            volcados_saltados = 0;
            saltar_volcado = 0;
        }
        return;
    }
    wait_until(static_cast<int32_t>(freloj));
    if (deterministic_run && paced_by_wall) follow_wall_clock();
    freloj += ireloj;
    volcados_saltados = 0;
    saltar_volcado = 0;
}

// set_fps(frames per second, presentations that may be skipped) -> the rate
// set. The new rate takes effect from the next frame's pacing.
void bi_set_fps()
{
    int32_t* p = builtin_params(2);
    int32_t f = p[0];
    const int32_t s = p[1];
    max_saltos = s < 0 ? 0 : s > 10 ? 10 : s;
    if (f <= 3) {
        f = 4;
        ireloj = 25;
    } else if (f > 100) {
        f = 100;
        ireloj = 1;
    } else {
        ireloj = 100.0 / f;
    }
    dfps = f;
    builtin_result(2, f);
}

void clock_reset()
{
    init_clock();
    o_reloj = 0;
    tick_source = sdl_ticks;
    sleep_ms = sdl_sleep;
    deterministic_run = paced_by_wall = false;
    frame_clock_ms = wall_start_ms = 0;
}
