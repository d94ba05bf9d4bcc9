#include "render/frame.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "video/colors.h"
#include "video/v.h"
#include "vm/mem.h"
#include "vm/procesos.h"

int32_t region[kRegions][4] = {};
void (*pre_process_buffer)() = nullptr;
void (*background_to_buffer)() = nullptr;
void (*post_process_buffer)() = nullptr;
bool (*scroll0_covers_screen)() = nullptr;
void (*pinta_sprite_hook)() = nullptr;

namespace {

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

bool drawable(int32_t p)
{
    const int32_t* b = mem + p;
    const int32_t st = b[layout::status];
    // A depth of INT32_MIN never wins the choice (it starts below every
    // depth), so such a process is not drawn.
    return (st == layout::status_alive || st == layout::status_frozen) && b[layout::coord_type] == 0
           && b[layout::frame_done] == 0 && b[layout::z] != INT32_MIN;
}

// Painter's order: the deepest process first, equal depths in block order.
// That is the order of choosing, again and again, the first block with the
// largest depth among those not yet drawn; sorting the candidates once gives
// the same order without a scan of every block per drawn process (10,000
// processes would otherwise cost 10^8 steps a frame). The list keeps its
// room from frame to frame. Only processes take part so far: the planes,
// texts, drawings and pointer join the choice with their modules.
void draw_in_depth_order()
{
    static std::vector<int32_t> order;
    order.clear();
    for (int32_t p = id_start; p <= id_end && iloc_len > 0; p += iloc_len) {
        if (!drawable(p)) continue;
        // A process with nothing to draw only takes its turn: where it
        // falls in the order changes nothing, so it needs no place in it.
        if (mem[p + layout::graphic] > 0 || mem[p + layout::direction_table] > 0)
            order.push_back(p);
        else
            mem[p + layout::frame_done] = 1;
    }
    std::sort(order.begin(), order.end(), [](int32_t a, int32_t b) {
        const int32_t za = mem[a + layout::z], zb = mem[b + layout::z];
        return za != zb ? za > zb : a < b;
    });
    for (const int32_t p : order) {
        if (!drawable(p)) continue;   // changed while the ones before it were drawn
        ide = p;
        if (pinta_sprite_hook) pinta_sprite_hook();
        mem[p + layout::frame_done] = 1;
    }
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

void compose_frame()
{
    restore_back_buffer();
    if (pre_process_buffer) pre_process_buffer();
    reset_process_marks();
    draw_in_depth_order();
    if (post_process_buffer) post_process_buffer();
}

void palette_step()
{
    int32_t& fade_active = mem[layout::fade_active];
    if (now_dacout_r != dacout_r || now_dacout_g != dacout_g || now_dacout_b != dacout_b) {
        set_paleta();
        set_dac(dac);
        fade_active = 1;
    } else if (activar_paleta != 0) {
        set_paleta();
        set_dac(dac);
        --activar_paleta;
        fade_active = 0;
    } else {
        fade_active = 0;
        if (mem[layout::vsync] != 0) retrazo();
    }
}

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

void frame_reset()
{
    std::memset(region, 0, sizeof region);
    pre_process_buffer = background_to_buffer = post_process_buffer = nullptr;
    scroll0_covers_screen = nullptr;
    pinta_sprite_hook = nullptr;
}
