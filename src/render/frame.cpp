#include "render/frame.h"

#include <climits>
#include <cstring>

#include "render/v.h"
#include "vm/clock.h"
#include "vm/mem.h"
#include "vm/procesos.h"

int32_t region[kRegions][4] = {};
void (*pre_process_buffer)() = nullptr;
void (*background_to_buffer)() = nullptr;
void (*post_process_buffer)() = nullptr;
void (*frame_hooks_lookup)() = nullptr;
bool (*scroll0_covers_screen)() = nullptr;
void (*pinta_sprite_hook)() = nullptr;

namespace {

bool first_frame_done = false;

void restore_back_buffer()
{
    const int32_t type = mem[layout::restore_type];
    if (type != 0 && type != 1) return;   // no restore: the last picture stays under the new one
    if (scroll0_covers_screen && scroll0_covers_screen()) return;
    if (background_to_buffer) {
        background_to_buffer();
    } else if (old_restore_type == 0) {
        restore(copia, copia2);
    } else {
        std::memcpy(copia, copia2, static_cast<size_t>(vga_an) * static_cast<size_t>(vga_al));
    }
}

void reset_process_marks()
{
    for (int32_t p = id_start; p <= id_end && iloc_len > 0; p += iloc_len) {
        mem[p + layout::frame_done] = 0;
        mem[p + layout::box_x1] = -1;
    }
}

// Painter's order, the deepest first. Only processes take part so far: the
// planes, texts, drawings and pointer join the choice with their modules.
void draw_in_depth_order()
{
    for (;;) {
        int32_t best = 0;
        int64_t best_z = INT64_MIN;
        for (int32_t p = id_start; p <= id_end && iloc_len > 0; p += iloc_len) {
            const int32_t* b = mem + p;
            const int32_t st = b[layout::status];
            if ((st != layout::status_alive && st != layout::status_frozen) || b[layout::coord_type] != 0
                || b[layout::frame_done] != 0)
                continue;
            // Starts below every depth: INT32_MIN never wins, as in the
            // plane and layer choices.
            if (b[layout::z] > best_z && b[layout::z] != INT32_MIN) {
                best_z = b[layout::z];
                best = p;
            }
        }
        if (best == 0) return;
        ide = best;
        if ((mem[best + layout::graphic] > 0 || mem[best + layout::direction_table] > 0) && pinta_sprite_hook)
            pinta_sprite_hook();
        mem[best + layout::frame_done] = 1;
    }
}

void palette_step()
{
    int32_t& fade_active = mem[layout::fade_active];
    if (now_dacout_r != dacout_r || now_dacout_g != dacout_g || now_dacout_b != dacout_b) {
        set_paleta();
        set_dac();
        fade_active = 1;
    } else if (activar_paleta != 0) {
        set_paleta();
        set_dac();
        --activar_paleta;
        fade_active = 0;
    } else {
        fade_active = 0;
        if (mem[layout::vsync] != 0) retrazo();
    }
}

// What this frame drew, so that the next partial restore erases it.
void register_drawn_areas()
{
    if (mem[layout::dump_type] != 0 && mem[layout::restore_type] != 0) return;
    for (int32_t p = id_start; p <= id_end && iloc_len > 0; p += iloc_len) {
        const int32_t* b = mem + p;
        if (b[layout::box_x1] == -1) continue;
        volcado_parcial(b[layout::box_x0], b[layout::box_y0],
                        static_cast<int32_t>(static_cast<uint32_t>(b[layout::box_x1]) - static_cast<uint32_t>(b[layout::box_x0]) + 1u),
                        static_cast<int32_t>(static_cast<uint32_t>(b[layout::box_y1]) - static_cast<uint32_t>(b[layout::box_y0]) + 1u));
    }
    // The windows of the planes, the pointer box and the texts' rectangles
    // are registered by those layers once they exist.
}

}  // namespace

void init_regions()
{
    for (auto& r : region) {
        r[0] = 0;
        r[1] = vga_an;
        r[2] = 0;
        r[3] = vga_al;
    }
}

void frame_end()
{
    if (!first_frame_done) {
        first_frame_done = true;
        if (frame_hooks_lookup) frame_hooks_lookup();
        ss_time_counter = get_reloj() + ss_time;
    }
    if (saltar_volcado) return;
    restore_back_buffer();
    if (pre_process_buffer) pre_process_buffer();
    reset_process_marks();
    draw_in_depth_order();
    if (post_process_buffer) post_process_buffer();
    palette_step();
    if (buffer_to_video) {
        buffer_to_video();
        return;
    }
    volcado(copia);
    register_drawn_areas();
}

void frame_reset()
{
    first_frame_done = false;
}
