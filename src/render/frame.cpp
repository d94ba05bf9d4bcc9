#include "render/frame.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "graphics/font.h"
#include "graphics/text.h"
#include "render/collision.h"
#include "render/sprite.h"
#include "video/colors.h"
#include "video/screen.h"
#include "vm/errors.h"
#include "vm/layout.h"
#include "vm/memory.h"
#include "vm/processes.h"

int32_t region[kRegions][4] = {};
void (*pre_process_buffer)() = nullptr;
void (*background_to_buffer)() = nullptr;
void (*post_process_buffer)() = nullptr;
bool (*scroll0_covers_screen)() = nullptr;
bool (*m7_plane_view)(int32_t, PlaneView*) = nullptr;
void (*draw_scroll_plane)(int32_t) = nullptr;
void (*pinta_m7_hook)(int32_t) = nullptr;
bool (*drawings_in_use)() = nullptr;
void (*pinta_drawings_hook)() = nullptr;
void (*drawings_drawn_areas)() = nullptr;
void (*readmouse_hook)() = nullptr;
int32_t mouse_box[4] = {0, 0, -1, 0};

namespace {

void restore_back_buffer()
{
    const int32_t type = mem[layout::restore_type];
    if (type != 0 && type != 1) return;   // no restore: the last picture stays under the new one
    if (scroll0_covers_screen && scroll0_covers_screen()) return;
    if (background_to_buffer) {
        background_to_buffer();
    } else if (old_restore_type == 0 && volcado_completo == 0) {
        // A registered rectangle that covered the whole screen left no
        // spans, only the flag: then the whole screen is restored.
        restore(copia, copia2);
    } else {
        std::memcpy(copia, copia2, static_cast<size_t>(vga_an) * static_cast<size_t>(vga_al));
    }
}

// Clears a block's marks of the last frame: drawn (frame_done) and the box
// it was drawn in.
inline void reset_marks(int32_t q)
{
    mem[q + layout::frame_done] = 0;
    mem[q + layout::box_x1] = -1;
}

[[gnu::always_inline]] inline bool drawable(int32_t q)
{
    const int32_t* b = mem + q;
    const int32_t st = b[layout::status];
    // A depth of INT32_MIN never wins the choice (it starts below every
    // depth), so such a process is not drawn.
    return (st == layout::status_alive || st == layout::status_frozen) && b[layout::coord_type] == 0
           && b[layout::frame_done] == 0 && b[layout::z] != INT32_MIN;
}

bool plane_runs(bool (*view)(int32_t, PlaneView*), int32_t n, PlaneView* out)
{
    return view && view(n, out);
}

struct OrderEntry {
    int32_t depth;
    int64_t rank;   // among equal depths, the lower rank is drawn first
    DrawItem item;
};

// Painter's order: the deepest object first. The rule is that of choosing,
// again and again, the first process block with the largest depth among
// those not yet drawn, after which the mode-7 planes 0..9, the scroll planes
// 0..9, the texts, the pointer and the drawings each take the choice over
// when their depth is at least the best so far. The last category that
// could take the choice wins a tie, so equal depths are drawn drawings,
// pointer, texts, scroll 9..0, mode-7 9..0, processes in block order; a
// process at the lowest depth never wins the choice (it starts below every
// depth), every other layer always does in the end. Sorting the candidates
// once by (depth, rank) gives the same order without a scan of every block
// per drawn object (10,000 processes would otherwise cost 10^8 steps a
// frame). The list keeps its room from frame to frame.
std::vector<OrderEntry> order;
std::vector<DrawItem> order_items;

// With `reset`, each block's marks of the last frame are cleared first, in
// the same pass (a block's choice reads only its own cells).
void build_order(bool reset)
{
    order.clear();
    for (int32_t q = id_start; q <= id_end && iloc_len > 0; q += iloc_len) {
        if (reset) reset_marks(q);
        if (!drawable(q)) continue;
        // A process with nothing to draw only takes its turn: where it
        // falls in the order changes nothing, so it needs no place in it.
        if (mem[q + layout::graphic] > 0 || mem[q + layout::direction_table] > 0)
            order.push_back({mem[q + layout::z], int64_t{23} + q, {Layer::process, q}});
        else
            mem[q + layout::frame_done] = 1;
    }
    PlaneView view{};
    for (int32_t n = 0; n < 10; ++n) {
        if (plane_runs(m7_plane_view, n, &view))
            order.push_back({mem[layout::m7 + n * layout::m7_len], 13 + (9 - n), {Layer::m7_plane, n}});
        if (plane_runs(scroll_plane_view, n, &view))
            order.push_back({mem[layout::scroll + n * layout::scroll_len], 3 + (9 - n), {Layer::scroll_plane, n}});
    }
    order.push_back({mem[layout::text_depth], 2, {Layer::texts, 0}});
    order.push_back({mem[layout::mouse + 2], 1, {Layer::pointer, 0}});
    order.push_back({mem[layout::drawing_depth], 0, {Layer::drawings, 0}});
    std::sort(order.begin(), order.end(), [](const OrderEntry& a, const OrderEntry& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.rank < b.rank;
    });
    order_items.clear();
    for (const OrderEntry& en : order) order_items.push_back(en.item);
}

bool any_text()
{
    for (int i = 0; i < kDemoText; ++i)
        if (texto[i].font) return true;
    return false;
}

void draw_pointer()
{
    if (readmouse_hook) readmouse_hook();
    mouse_box[2] = -1;
    const int32_t* m = mem + layout::mouse;
    const int32_t saved = v_function;
    v_function = -1;   // errors of the pointer's graphic are not reported
    x1s = -1;
    put_sprite(m[3], m[4], m[0], m[1], m[5], m[6], m[7], m[8], copia, vga_an, vga_al);
    v_function = saved;
    if (x1s != -1) {
        mouse_box[0] = x0s;
        mouse_box[1] = y0s;
        mouse_box[2] = x1s;
        mouse_box[3] = y1s;
    }
}

void draw_item(const DrawItem& it)
{
    switch (it.layer) {
    case Layer::drawings:
        if (drawings_in_use && drawings_in_use() && pinta_drawings_hook) pinta_drawings_hook();
        break;
    case Layer::pointer:
        draw_pointer();
        break;
    case Layer::texts:
        if (any_text()) {
            for (int k = 0; k < layout::temp_string_count; ++k)
                reinterpret_cast<uint8_t*>(mem + imem_max + k * layout::temp_string_stride + 1)[0] = 0;
            pinta_textos(0);
        }
        break;
    case Layer::scroll_plane:
        snum = it.index;
        // The scroll module draws plane snum and its processes here.
        if (draw_scroll_plane) draw_scroll_plane(it.index);
        break;
    case Layer::m7_plane:
        // The mode-7 module draws plane n and its processes here.
        if (pinta_m7_hook) pinta_m7_hook(it.index);
        break;
    case Layer::process:
        if (!drawable(it.index)) break;   // changed while the ones before it were drawn
        ide = it.index;
        pinta_sprite();
        mem[it.index + layout::frame_done] = 1;
        break;
    }
}

void draw_in_depth_order()
{
    mouse_box[2] = -1;
    build_order(true);
    const int32_t saved_ide = ide;
    for (const DrawItem& it : order_items) draw_item(it);
    ide = saved_ide;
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
    draw_in_depth_order();   // clears the processes' marks of the last frame first
    pinta_textos(kDemoText);   // the demo text on top (set up only in demo mode)
    if (post_process_buffer) post_process_buffer();
}

void palette_step()
{
    flush_deferred_palette();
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
    for (int32_t q = id_start; q <= id_end && iloc_len > 0; q += iloc_len) {
        const int32_t* b = mem + q;
        if (b[layout::box_x1] == -1) continue;
        volcado_parcial(b[layout::box_x0], b[layout::box_y0],
                        static_cast<int32_t>(static_cast<uint32_t>(b[layout::box_x1]) - static_cast<uint32_t>(b[layout::box_x0]) + 1u),
                        static_cast<int32_t>(static_cast<uint32_t>(b[layout::box_y1]) - static_cast<uint32_t>(b[layout::box_y0]) + 1u));
    }
    PlaneView view{};
    for (int32_t n = 0; n < 10; ++n) {
        if (plane_runs(m7_plane_view, n, &view)) volcado_parcial(view.win_x, view.win_y, view.win_w, view.win_h);
        if (plane_runs(scroll_plane_view, n, &view)) volcado_parcial(view.win_x, view.win_y, view.win_w, view.win_h);
    }
    if (mouse_box[2] != -1)
        volcado_parcial(mouse_box[0], mouse_box[1],
                        static_cast<int32_t>(static_cast<uint32_t>(mouse_box[2]) - static_cast<uint32_t>(mouse_box[0]) + 1u),
                        static_cast<int32_t>(static_cast<uint32_t>(mouse_box[3]) - static_cast<uint32_t>(mouse_box[1]) + 1u));
    // The demo text too: it blinks, and the frame that hides it must erase it.
    for (int i = 0; i <= kDemoText; ++i)
        if (texto[i].font && texto[i].drawn_w != 0)
            volcado_parcial(texto[i].drawn_x, texto[i].drawn_y, texto[i].drawn_w, texto[i].drawn_h);
    if (drawings_drawn_areas) drawings_drawn_areas();
}

const DrawItem* draw_order(int32_t* count)
{
    build_order(false);
    *count = static_cast<int32_t>(order_items.size());
    return order_items.data();
}

void frame_reset()
{
    std::memset(region, 0, sizeof region);
    pre_process_buffer = background_to_buffer = post_process_buffer = nullptr;
    scroll0_covers_screen = nullptr;
    m7_plane_view = nullptr;
    draw_scroll_plane = nullptr;
    pinta_m7_hook = nullptr;
    drawings_in_use = nullptr;
    pinta_drawings_hook = nullptr;
    drawings_drawn_areas = nullptr;
    readmouse_hook = nullptr;
    mouse_box[0] = mouse_box[1] = mouse_box[3] = 0;
    mouse_box[2] = -1;
    order.clear();
    order_items.clear();
    sprite_reset();
    collision_reset();
}
