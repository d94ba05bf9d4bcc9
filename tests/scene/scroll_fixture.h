// Scroll planes under test: graphics made with new_map and filled from
// vectors, windows placed through the region table, and the window's
// pixels read back from the back buffer after the plane is drawn.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "graphics/graphic_table.h"
#include "lib/builtin_fixture.h"
#include "render/frame.h"
#include "scene/scroll.h"
#include "video/screen.h"
#include "vm/layout.h"

class ScrollFixture : public BuiltinFixture {
public:
    // A graphic of file 0 with control point (cx, cy) and these pixels
    // (row by row); returns its map code.
    int32_t make_map(int32_t w, int32_t h, const std::vector<uint8_t>& pixels, int32_t cx = 0, int32_t cy = 0)
    {
        const int32_t code = call("new_map", {w, h, cx, cy, 0});
        EXPECT_GE(code, kFirstMapCode);
        if (code < kFirstMapCode) return 0;
        std::memcpy(gr_pixels(g[0].grf[code]), pixels.data(), std::min<size_t>(pixels.size(), size_t(w) * size_t(h)));
        return code;
    }
    // A graphic from rows of text: '.' is 0, a digit or letter its value
    // (0-9, then a = 10, ...).
    int32_t make_art(const std::vector<std::string>& rows, int32_t cx = 0, int32_t cy = 0)
    {
        std::vector<uint8_t> px;
        for (const std::string& r : rows)
            for (char ch : r) px.push_back(ch == '.' ? 0 : ch <= '9' ? uint8_t(ch - '0') : uint8_t(ch - 'a' + 10));
        return make_map(int32_t(rows[0].size()), int32_t(rows.size()), px, cx, cy);
    }
    void set_region(int r, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        region[r][0] = x;
        region[r][1] = x + w;
        region[r][2] = y;
        region[r][3] = y + h;
    }
    static int32_t* rec(int32_t n) { return mem + layout::scroll + n * layout::scroll_len; }
    // The screen rectangle as text rows, in the alphabet of make_art.
    static std::vector<std::string> screen_art(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        std::vector<std::string> out;
        for (int32_t j = 0; j < h; ++j) {
            std::string r;
            for (int32_t i = 0; i < w; ++i) {
                const uint8_t v = copia[size_t(y + j) * size_t(vga_an) + size_t(x + i)];
                r += v == 0 ? '.' : v < 10 ? char('0' + v) : char('a' + v - 10);
            }
            out.push_back(r);
        }
        return out;
    }
    static void clear_screen_buffer() { std::memset(copia, 0, size_t(vga_an) * size_t(vga_al)); }
};
