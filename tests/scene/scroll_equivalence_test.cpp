// The incremental redraw against a plain per-pixel model: after every one
// of a few hundred random moves (small and large, both directions, exactly
// half a window and one more, far past the graphic, wrapping and clamped,
// one and two layers) the window shows what the model computes straight
// from the graphics at the position the model expects, and the scroll
// record shows that position.
// A second run changes pixels of the graphics between the moves and now and
// then calls refresh_scroll: a pixel the window showed keeps its value until
// it leaves the window, a move of more than half the window redraws all, and
// refresh_scroll shows the graphics as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "scroll_fixture.h"

namespace {

// One layer as the model sees it.
struct ModelLayer {
    int32_t gw, gh;
    std::vector<uint8_t> pix;
    bool wrap_x, wrap_y;
    int64_t x = 0, y = 0;
    int32_t w = 0, h = 0;       // the window
    std::vector<uint8_t> held = {};   // what the window holds, w x h

    void set_window(int32_t ww, int32_t wh)
    {
        w = ww;
        h = wh;
        refresh();
    }

    int64_t clamp(int64_t v, int32_t win, int32_t size, bool wraps) const
    {
        if (wraps) return std::clamp<int64_t>(v, -kFarPosition, kFarPosition);
        if (v < 0) v = 0;
        if (v + win >= size) v = size - win;
        return v;
    }
    // The window moves with the layer: a pixel still inside it keeps its
    // value, an exposed one is read from the graphic; a move of more than
    // half the window on either axis reads them all.
    void go_to(int64_t nx, int64_t ny)
    {
        const int64_t ox = x, oy = y;
        x = clamp(nx, w, gw, wrap_x);
        y = clamp(ny, h, gh, wrap_y);
        const int64_t dx = x - ox, dy = y - oy;
        const bool whole = std::abs(dx) > w / 2 || std::abs(dy) > h / 2;
        std::vector<uint8_t> next(held.size());
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) {
                const int64_t si = i + dx, sj = j + dy;
                const bool kept = !whole && si >= 0 && si < w && sj >= 0 && sj < h;
                next[size_t(j) * size_t(w) + size_t(i)] = kept ? held[size_t(sj) * size_t(w) + size_t(si)] : at(i, j);
            }
        held = std::move(next);
    }
    void refresh()
    {
        held.resize(size_t(w) * size_t(h));
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) held[size_t(j) * size_t(w) + size_t(i)] = at(i, j);
    }
    uint8_t shown(int32_t i, int32_t j) const { return held[size_t(j) * size_t(w) + size_t(i)]; }
    uint8_t at(int32_t i, int32_t j) const
    {
        const int64_t gx = ((x + i) % gw + gw) % gw, gy = ((y + j) % gh + gh) % gh;
        return pix[size_t(gy) * size_t(gw) + size_t(gx)];
    }
};

// Front graphics with every kind of row: all transparent, all opaque, a few
// long runs, and noise with far more than 32 runs.
std::vector<uint8_t> front_pixels(std::mt19937& rng, int32_t w, int32_t h)
{
    std::vector<uint8_t> p(size_t(w) * size_t(h));
    for (int32_t j = 0; j < h; ++j) {
        const int style = int(rng() % 5);
        for (int32_t i = 0; i < w; ++i) {
            uint8_t v = 0;
            switch (style) {
            case 0: v = 0; break;
            case 1: v = uint8_t(1 + rng() % 200); break;
            case 2: v = ((i / 7 + j) % 3 == 0) ? uint8_t(1 + (i + j) % 250) : 0; break;
            default: v = rng() % 2 ? uint8_t(1 + rng() % 250) : 0; break;
            }
            p[size_t(j) * size_t(w) + size_t(i)] = v;
        }
    }
    return p;
}

std::vector<uint8_t> back_pixels(std::mt19937& rng, int32_t w, int32_t h)
{
    std::vector<uint8_t> p(size_t(w) * size_t(h));
    for (auto& v : p) v = uint8_t(rng() % 256);   // 0 here is an ordinary colour
    return p;
}

int64_t random_step(std::mt19937& rng, int32_t win, int32_t size)
{
    const int64_t sign = rng() % 2 ? 1 : -1;
    switch (rng() % 20) {
    case 0: return 0;
    case 1: case 2: return sign * (win / 2);       // the largest incremental move
    case 3: case 4: return sign * (win / 2 + 1);   // the smallest full redraw
    case 5: case 6: return sign * int64_t(rng() % uint32_t(std::max(1, win / 2) + 1));
    case 7: return sign * int64_t(win + rng() % uint32_t(3 * size + 1));
    case 8: return sign * int64_t(1000000 + rng() % 2000000000u);
    default: return sign * int64_t(1 + rng() % 3);
    }
}

int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A few pixels of a graphic changed, in the graphic and in the model alike;
// front pixels may turn transparent or opaque.
void change_pixels(std::mt19937& rng, ModelLayer& m, uint8_t* pixels, bool front)
{
    const int count = int(rng() % 12);
    for (int c = 0; c < count; ++c) {
        const size_t at = rng() % m.pix.size();
        const uint8_t v = front && rng() % 3 == 0 ? 0 : uint8_t(1 + rng() % 255);
        m.pix[at] = v;
        pixels[at] = v;
    }
}

struct Case {
    const char* name;
    int32_t win_w, win_h;
    int32_t fg_w, fg_h;
    int32_t bg_w, bg_h;   // 0: one graphic
    int32_t flags;
};

}  // namespace

class ScrollEquivalenceTest : public ScrollFixture {
public:
    // Every case of the table through 400 random frames; with
    // `change_graphics`, pixels change between them and some frames begin
    // with refresh_scroll, and the window is compared with what the model's
    // window holds instead of with the graphics.
    void run_cases(bool change_graphics, uint32_t seed);
};

void ScrollEquivalenceTest::run_cases(bool change_graphics, uint32_t seed)
{
    const Case cases[] = {
        {"one layer, clamped", 40, 30, 97, 71, 0, 0, 0},
        {"one layer, wrapping", 40, 30, 53, 41, 0, 0, 3},
        {"one layer, graphic smaller than the window", 40, 30, 13, 7, 0, 0, 0},
        {"one layer, wraps across only", 31, 17, 45, 60, 0, 0, 1},
        {"two layers, clamped", 40, 30, 97, 71, 61, 45, 0},
        {"two layers, both wrap", 40, 30, 53, 41, 67, 39, 15},
        {"two layers, front wraps, back clamped", 40, 30, 53, 41, 67, 39, 3},
        {"two layers, back wraps, front clamped", 40, 30, 53, 41, 67, 39, 12},
        {"two layers, graphics smaller than the window", 40, 30, 17, 9, 5, 3, 0},
        {"two layers, wide window, rows of many runs", 150, 12, 190, 33, 160, 20, 15},
        {"two layers, rows of about 32 runs", 64, 8, 70, 9, 64, 8, 1},
        {"two layers, one column", 1, 16, 9, 20, 4, 25, 0},
        {"two layers, one row", 33, 1, 40, 5, 50, 2, 15},
        {"two layers, two by two", 2, 2, 3, 3, 2, 5, 15},
        {"two layers, odd sizes", 7, 5, 11, 13, 8, 6, 0},
        {"two layers, window as wide as the graphic", 40, 30, 40, 30, 40, 30, 0},
    };
    std::mt19937 rng(seed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        start();
        id = id_start;
        set_region(1, 3, 4, c.win_w, c.win_h);
        ModelLayer fg{c.fg_w, c.fg_h, front_pixels(rng, c.fg_w, c.fg_h), false, false};
        ModelLayer bg{c.bg_w, c.bg_h, {}, false, false};
        const bool two = c.bg_w > 0;
        if (two) bg.pix = back_pixels(rng, c.bg_w, c.bg_h);
        // A kind-1 plane shows its front pixels of value 0 as colour 0.
        const int32_t code1 = make_map(c.fg_w, c.fg_h, fg.pix, c.fg_w / 3, c.fg_h / 4);
        const int32_t code2 = two ? make_map(c.bg_w, c.bg_h, bg.pix, c.bg_w - 1, c.bg_h - 1) : 0;
        ASSERT_EQ(call("start_scroll", {2, 0, code1, code2, 1, c.flags}), 0);
        fg.wrap_x = (c.flags & 1) || c.win_w > c.fg_w;
        fg.wrap_y = (c.flags & 2) || c.win_h > c.fg_h;
        bg.wrap_x = (c.flags & 4) || c.win_w > c.bg_w;
        bg.wrap_y = (c.flags & 8) || c.win_h > c.bg_h;
        fg.x = fg.clamp(c.fg_w / 3, c.win_w, c.fg_w, fg.wrap_x);
        fg.y = fg.clamp(c.fg_h / 4, c.win_h, c.fg_h, fg.wrap_y);
        fg.set_window(c.win_w, c.win_h);
        if (two) {
            bg.x = bg.clamp(c.bg_w - 1, c.win_w, c.bg_w, bg.wrap_x);
            bg.y = bg.clamp(c.bg_h - 1, c.win_h, c.bg_h, bg.wrap_y);
            bg.set_window(c.win_w, c.win_h);
        }
        int32_t* r = rec(2);
        for (int step = 0; step < 400; ++step) {
            if (change_graphics) {
                change_pixels(rng, fg, gr_pixels(g[0].grf[code1]), two);
                if (two) change_pixels(rng, bg, gr_pixels(g[0].grf[code2]), false);
                if (rng() % 16 == 0) {
                    call("refresh_scroll", {2});
                    fg.refresh();
                    if (two) bg.refresh();
                }
            }
            // Some frames keep the plane still; the others move one layer
            // or both.
            const int which = change_graphics && rng() % 6 == 0 ? 3 : int(rng() % 3);   // 0 front, 1 back, 2 both
            if (which == 0 || which == 2 || (which == 1 && !two)) {
                r[6] = saturate(fg.x + random_step(rng, c.win_w, c.fg_w));
                r[7] = saturate(fg.y + random_step(rng, c.win_h, c.fg_h));
                fg.go_to(r[6], r[7]);
            }
            if (two && (which == 1 || which == 2)) {
                r[8] = saturate(bg.x + random_step(rng, c.win_w, c.bg_w));
                r[9] = saturate(bg.y + random_step(rng, c.win_h, c.bg_h));
                bg.go_to(r[8], r[9]);
            }
            clear_screen_buffer();
            pinta_scroll(2);
            ASSERT_EQ(r[6], fg.x) << "step " << step;
            ASSERT_EQ(r[7], fg.y) << "step " << step;
            if (two) {
                ASSERT_EQ(r[8], bg.x) << "step " << step;
                ASSERT_EQ(r[9], bg.y) << "step " << step;
            }
            int bad = 0, first_i = -1, first_j = -1;
            for (int32_t j = 0; j < c.win_h; ++j)
                for (int32_t i = 0; i < c.win_w; ++i) {
                    const uint8_t f = change_graphics ? fg.shown(i, j) : fg.at(i, j);
                    const uint8_t b = !two ? 0 : change_graphics ? bg.shown(i, j) : bg.at(i, j);
                    const uint8_t want = two && f == 0 ? b : f;
                    if (copia[size_t(4 + j) * size_t(vga_an) + size_t(3 + i)] != want && bad++ == 0) {
                        first_i = i;
                        first_j = j;
                    }
                }
            ASSERT_EQ(bad, 0) << "step " << step << ": first wrong pixel at (" << first_i << ", " << first_j
                              << ") with the front at (" << fg.x << ", " << fg.y << ")";
        }
        // Nothing outside the window was touched.
        for (int32_t j = 0; j < vga_al; ++j)
            for (int32_t i = 0; i < vga_an; ++i) {
                if (i < 3 || i >= 3 + c.win_w || j < 4 || j >= 4 + c.win_h) {
                    ASSERT_EQ(copia[size_t(j) * size_t(vga_an) + size_t(i)], 0) << i << ", " << j;
                }
            }
    }
}

TEST_F(ScrollEquivalenceTest, IncrementalPictureEqualsPerPixelModel) { run_cases(false, 20240611); }

TEST_F(ScrollEquivalenceTest, WindowKeepsItsPixelsUntilTheyLeaveOrARefresh) { run_cases(true, 20261219); }
