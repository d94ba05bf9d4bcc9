/*
 * Finds which process of a given type the running process touches, or whether the mouse lies on
 * it. bi_collision takes the caller's box from process_box, draws its graphic into buffer, moves
 * the box to screen coordinates and then tests the mouse pixel or hands over to
 * comprobar_colisiones. That scan draws each candidate over the mask with the Test operation,
 * which reports through colisiona. The cursor and type kept in the caller's block let repeated
 * calls return one colliding process after another.
 */
#include "render/collision.h"

#include <algorithm>
#include <vector>

#include "graphics/graphic_table.h"
#include "render/blit.h"
#include "render/raster.h"
#include "render/sprite.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "vm/layout.h"
#include "vm/memory.h"
#include "vm/processes.h"

int32_t colisiona = 0;
int32_t buffer_an = 0, buffer_al = 0;

namespace {

// The mask keeps its room between calls (the results are the same as with
// a fresh one: it is cleared for every call).
std::vector<uint8_t> buffer;

// d is a mask pixel and s the candidate's; a hit needs both to be nonzero. The mask is only read,
// so it serves every candidate of the scan.
struct Test {
    static bool put(uint8_t* d, uint8_t s)
    {
        if (s && *d) {
            colisiona = 1;
            return true;
        }
        return false;
    }
};

// Built anew for each drawing, because resizing buffer can move its storage.
raster::Target mask_target()
{
    return {buffer.data(), buffer_an, 0, 0, buffer_an, buffer_al};
}

// Draws (Op = Opaque or Ghost) or tests (Op = Test) a graphic placed at
// (x, y) in mask coordinates; a rotated graphic takes its corners from `p`
// shifted by (ox, oy).
template <class Op>
void place(const ProcessBox& pb, int32_t x, int32_t y, int32_t size, int32_t flags, int32_t ox, int32_t oy)
{
    const raster::Target t = mask_target();
    const uint8_t* pix = gr_pixels(pb.gr);
    const int32_t w = gr_width(pb.gr), h = gr_height(pb.gr);
    if (w <= 0 || h <= 0) return;
    if (pb.angle != 0) {
        Corner c[4];
        // The corners come from the shared p and not from pb, so a turned graphic must be placed
        // before process_box is run for another process.
        for (int k = 0; k < 4; ++k) c[k] = {p[k].x + ox, p[k].y + oy};
        raster::rotated<Op>(t, pix, w, h, c, flags);
    } else if (size == 100) {
        raster::unscaled_any<Op>(t, pix, raster::place_x(x, w, pb.cx, flags), raster::place_y(y, h, pb.cy, flags), w,
                                 h, flags);
    } else {
        raster::scaled<Op>(t, pix, w, h, raster::scaled_place(x, y, w, h, pb.cx, pb.cy, size, flags), flags);
    }
}

// The first running scroll plane that a plane mask selects (0 selects all).
bool plane_of(int32_t plane_mask, int32_t* n, PlaneView* v)
{
    if (!scroll_plane_view) return false;
    for (int32_t k = 0; k < 10; ++k)
        if ((plane_mask == 0 || (plane_mask & (1 << k))) && scroll_plane_view(k, v)) {
            *n = k;
            return true;
        }
    return false;
}

struct CallerBox {
    int32_t x0, y0, x1, y1;   // screen coordinates, inclusive
};

int32_t comprobar_colisiones(int32_t start, int32_t t, int32_t plane, const CallerBox& cb)
{
    int32_t* me = mem + id;
    for (int32_t q = start; q <= id_end && iloc_len > 0; q += iloc_len) {
        const int32_t* b = mem + q;
        if (q == id || b[layout::process_type] != t) continue;
        if (b[layout::status] != layout::status_alive && b[layout::status] != layout::status_frozen) continue;
        if (b[layout::coord_type] > 1 || b[layout::coord_type] < 0) continue;
        int32_t offx = 0, offy = 0;
        if (b[layout::coord_type] == 1) {
            PlaneView v{};
            int32_t n = 0;
            // A negative plane means the caller is in screen coordinates, so the candidate is
            // taken in the first running plane its mask selects. Otherwise it must be visible in
            // the caller's own plane.
            if (plane < 0) {
                if (!plane_of(b[layout::plane_mask], &n, &v)) continue;
            } else {
                if (b[layout::plane_mask] != 0 && !(b[layout::plane_mask] & (1 << plane))) continue;
                if (!scroll_plane_view || !scroll_plane_view(plane, &v)) continue;
            }
            offx = v.win_x - v.fg_x;
            offy = v.win_y - v.fg_y;
        }
        ProcessBox pb{};
        // A candidate without a usable graphic is passed over silently; only the caller's own
        // graphic reports errors.
        if (!process_box(q, pb, false, nullptr)) continue;
        // The box test stands for the rough distance test too: a rotated
        // candidate's box is its exact rotated extent wherever its centre lies.
        const int64_t x0 = int64_t{pb.x0} + offx, y0 = int64_t{pb.y0} + offy;
        const int64_t x1 = int64_t{pb.x1} + offx, y1 = int64_t{pb.y1} + offy;
        if (x1 < cb.x0 || x0 > cb.x1 || y1 < cb.y0 || y0 > cb.y1) continue;
        // Test only ever sets the flag, so it must be cleared before each candidate.
        colisiona = 0;
        // Positions are made relative to the caller's box, whose corner is mask pixel (0, 0): a
        // candidate at 120 against a box starting at 100 is placed at 20.
        place<Test>(pb, pb.x + offx - cb.x0, pb.y + offy - cb.y0, clamp_size(b[layout::size]), b[layout::flags],
                    offx - cb.x0, offy - cb.y0);
        if (colisiona) {
            // The next call with the same type resumes at the block after this one, so no process
            // is returned twice in a scan.
            me[layout::scan_cursor] = q + iloc_len;
            return q;
        }
    }
    // A cursor beyond id_end marks the scan as finished. bi_collision then answers 0 until the
    // cursor is 0 again or another type is asked for.
    me[layout::scan_cursor] = id_end + iloc_len;
    return 0;
}

}  // namespace

void bi_collision()
{
    const int32_t t = builtin_params(1)[0];
    builtin_result(1, 0);
    int32_t* me = mem + id;
    if (me[layout::coord_type] == 2) return e(139);
    int32_t start = me[layout::scan_cursor];
    if (start == 0 || me[layout::scan_type] != t) {
        me[layout::scan_type] = t;
        start = id_start;
    } else if (start > id_end) {
        return;
    }
    ProcessBox pb{};
    if (!process_box(id, pb, true, nullptr)) return;
    const int64_t an = int64_t{pb.x1} - pb.x0 + 1, al = int64_t{pb.y1} - pb.y0 + 1;
    // The area is computed in 64 bits before anything is allocated. A box of 8192 by 8192 is
    // exactly the limit and still passes.
    if (an <= 0 || al <= 0 || an * al > kMaxMaskPixels) return e(100);
    buffer_an = static_cast<int32_t>(an);
    buffer_al = static_cast<int32_t>(al);
    buffer.assign(static_cast<size_t>(an * al), 0);
    const int32_t fl = me[layout::flags], size = clamp_size(me[layout::size]);
    // Ghost drawing is used only for an unturned graphic; a turned one is drawn opaque.
    // ghost_ready must come before the first ghost pixel.
    if (pb.angle == 0 && (fl & kGhost)) {
        ghost_ready();
        place<raster::Ghost>(pb, pb.x - pb.x0, pb.y - pb.y0, size, fl, -pb.x0, -pb.y0);
    } else
        place<raster::Opaque>(pb, pb.x - pb.x0, pb.y - pb.y0, size, fl, -pb.x0, -pb.y0);
    CallerBox cb{pb.x0, pb.y0, pb.x1, pb.y1};
    int32_t plane = -1;
    if (me[layout::coord_type] == 1) {
        PlaneView v{};
        if (!plane_of(me[layout::plane_mask], &plane, &v)) return;
        // Only the box moves to screen coordinates. The mask was drawn relative to pb and stays
        // valid, since both corners shift by the same amount.
        cb = {cb.x0 + v.win_x - v.fg_x, cb.y0 + v.win_y - v.fg_y, cb.x1 + v.win_x - v.fg_x, cb.y1 + v.win_y - v.fg_y};
    }
    if (t == 0) {
        const int32_t mx = mem[layout::mouse], my = mem[layout::mouse + 1];
        // The box test comes first and keeps the index inside the mask. With the box at (100, 50),
        // a mask 20 wide and the mouse at (103, 52), the pixel read is 2 * 20 + 3 = 43.
        if (mx >= cb.x0 && mx <= cb.x1 && my >= cb.y0 && my <= cb.y1 &&
            buffer[static_cast<size_t>(my - cb.y0) * static_cast<size_t>(buffer_an) + static_cast<size_t>(mx - cb.x0)])
            pila[sp] = id;
        return;
    }
    pila[sp] = comprobar_colisiones(start, t, plane, cb);
}

void collision_reset()
{
    colisiona = 0;
    buffer_an = buffer_al = 0;
    // clear alone would keep the capacity, so shrink_to_fit asks for the memory to be given back.
    buffer.clear();
    buffer.shrink_to_fit();
}
