// Picture tests through the game's own built-ins: each case makes its
// graphics with new_map and map_put_pixel, draws with processes (composed
// as a frame) or with the blitting built-ins, captures the 32 x 24 screen
// with screen_copy into a graphic of the screen's size, writes that graphic
// with save_map (or save_pcx) and compares the written file's pixels with a
// text grid kept in pictures.txt beside this file ('.' is colour 0, '1'..'9'
// and 'a'..'z' the colours 1..35).
//
// The test sprite is 12 x 7 and asymmetric, so a mirror, a swapped axis or
// a turn the wrong way shows (centre (6, 3), no control points):
//   111111111112      top row 1, right column 2,
//   3..44......2      left column 3, bottom row 5,
//   3..44......2      a 2 x 2 block of 4 near the top-left corner
//   3..........2      and a single 6 near the bottom-right one
//   3..........2
//   3.........62
//   355555555552
//
// Set QORA_PICTURES_OUT=FILE to write every captured picture in the same
// format (to look at them, or to review a change).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphic_table.h"
#include "graphics/graphics_fixture.h"
#include "render/frame.h"
#include "video/colors.h"
#include "video/screen.h"
#include "vm/layout.h"
#include "vm/processes.h"

namespace {

constexpr int32_t kScreenW = 32, kScreenH = 24;

const char* const kSprite[7] = {
    "111111111112", "3..44......2", "3..44......2", "3..........2",
    "3..........2", "3.........62", "355555555552",
};

using Grid = std::vector<std::string>;

int value_of(char c)
{
    if (c == '.') return 0;
    if (c >= '1' && c <= '9') return c - '0';
    return 10 + (c - 'a');
}

char char_of(uint8_t v)
{
    if (v == 0) return '.';
    if (v < 10) return static_cast<char>('0' + v);
    if (v < 36) return static_cast<char>('a' + (v - 10));
    return '#';
}

// The expected pictures: "# name" then the rows.
std::map<std::string, Grid> load_pictures()
{
    std::string path = __FILE__;
    path = path.substr(0, path.find_last_of('/') + 1) + "pictures.txt";
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::map<std::string, Grid> out;
    std::string line, name;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0) {
            name = line.substr(2);
            out[name];
        } else if (!name.empty() && !line.empty() && line[0] != ';') {
            out[name].push_back(line);
        }
    }
    return out;
}

class Pictures : public GraphicsFixture {
public:
    int32_t sprite = 0;    // the 12 x 7 test sprite (map code)
    int32_t capture = 0;   // the screen-sized graphic screen_copy fills
    int32_t first_end = 0, first_count = 0;

    void SetUp() override
    {
        GraphicsFixture::SetUp();
        vga_an = kScreenW;
        vga_al = kScreenH;
        alloc_screen_buffers();
        init_regions();
        mem[layout::restore_type] = 1;   // complete restore every frame
        old_restore_type = 1;
        // Translucency for the pictures: colour s over an empty pixel gives
        // s + 10 ('a'..), over a drawn one s + 20 ('k'..); colour 0 leaves
        // the target as it is.
        if (!ghost) alloc_ghost();
        ghost_ready();   // the test's table is not replaced by the build at first use
        for (int s = 0; s < 256; ++s)
            for (int d = 0; d < 256; ++d)
                ghost[s * 256 + d] = static_cast<uint8_t>(s == 0 ? d : d == 0 ? s + 10 : s + 20);
        sprite = make_graphic(kSprite, 7, -1, -1);
        capture = call("new_map", {kScreenW, kScreenH, 0, 0, 0});
        ASSERT_GT(capture, 0);
        first_end = id_end;
        first_count = processes;
    }

    // Before each case: only the main process, both screen buffers at
    // colour 0, every region the whole screen.
    void restart_screen()
    {
        for (int32_t q = first_end + iloc_len; q <= id_end; q += iloc_len) mem[q + layout::status] = 0;
        id_end = first_end;
        processes = first_count;
        std::memset(copia, 0, static_cast<size_t>(kScreenW * kScreenH));
        std::memset(copia2, 0, static_cast<size_t>(kScreenW * kScreenH));
        init_regions();
    }

    // A graphic from rows of the grid alphabet, through new_map and
    // map_put_pixel; centre (cx, cy), or the default when cx < 0.
    int32_t make_graphic(const char* const* rows, int32_t h, int32_t cx, int32_t cy)
    {
        const int32_t w = static_cast<int32_t>(std::string(rows[0]).size());
        const int32_t code = call("new_map", {w, h, cx < 0 ? w / 2 : cx, cy < 0 ? h / 2 : cy, 0});
        EXPECT_GT(code, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (const int v = value_of(rows[y][x])) call("map_put_pixel", {0, code, x, y, v});
        return code;
    }

    // A screen process drawing the test sprite.
    int32_t sprite_process(int32_t px, int32_t py, int32_t flags = 0, int32_t size = 100, int32_t angle = 0)
    {
        const int32_t p = add_process(px, py);
        int32_t* b = mem + p;
        b[layout::file] = 0;
        b[layout::graphic] = sprite;
        b[layout::flags] = flags;
        b[layout::size] = size;
        b[layout::angle] = angle;
        return p;
    }

    // One frame composed, the screen captured and written, the file read
    // back: its pixels as a grid.
    Grid picture(bool as_pcx = false)
    {
        compose_frame();
        EXPECT_EQ(call("screen_copy", {0, 0, capture, 0, 0, kScreenW, kScreenH}), 0);
        const char* name = as_pcx ? "shot.pcx" : "shot.map";
        testing::internal::CaptureStdout();   // the writer names the file it looks for
        const int32_t written = call(as_pcx ? "save_pcx" : "save_map", {0, capture, str(kName, name)});
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(written, 1);
        Bytes pixels;
        if (as_pcx) {
            // Read back through the game's own PCX loader.
            const int32_t code = call("load_map/pcx", {str(kName, name)});
            EXPECT_GT(code, 0);
            if (code <= 0) return {};
            EXPECT_EQ(gr_width(g[0].grf[code]), kScreenW);
            EXPECT_EQ(gr_height(g[0].grf[code]), kScreenH);
            pixels = pixels_of(0, code);
            call("unload_map/pcx", {code});
        } else {
            const Bytes file = read_file(name);
            EXPECT_GE(file.size(), 1394u);
            if (file.size() < 1394) return {};
            const int32_t w = file[8] | file[9] << 8, h = file[10] | file[11] << 8;
            const int32_t points = file[1392] | file[1393] << 8;
            EXPECT_EQ(w, kScreenW);
            EXPECT_EQ(h, kScreenH);
            const size_t at = 1394 + 4 * static_cast<size_t>(points);
            EXPECT_EQ(file.size(), at + static_cast<size_t>(kScreenW * kScreenH));
            if (file.size() != at + static_cast<size_t>(kScreenW * kScreenH)) return {};
            pixels.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
        }
        Grid grid;
        for (int32_t y = 0; y < kScreenH; ++y) {
            std::string row;
            for (int32_t x = 0; x < kScreenW; ++x) row += char_of(pixels[static_cast<size_t>(y * kScreenW + x)]);
            grid.push_back(row);
        }
        return grid;
    }
};

struct Case {
    const char* name;
    std::function<void(Pictures&)> draw;
    bool as_pcx = false;
    const char* same_as = nullptr;   // the expected picture of another case
};

std::string text_of(const Grid& g)
{
    std::string s;
    for (const std::string& r : g) s += r + "\n";
    return s;
}

}  // namespace

// Every picture of the table against its grid. The cases draw with process
// sprites (sprite_process, composed by the frame) or with the built-ins on
// the background (which the complete restore copies into the frame).
TEST_F(Pictures, MatchTheirGrids)
{
    const std::map<std::string, Grid> expected = load_pictures();
    const auto band = [](Pictures& t) {   // a background band of colour 20 ('k') under columns 8..11
        for (int32_t y = 0; y < kScreenH; ++y)
            for (int32_t x = 8; x < 12; ++x) t.call("put_pixel", {x, y, 20});
    };
    const Case cases[] = {
        {"plain", [](Pictures& t) { t.sprite_process(10, 8); }},
        {"horizontal mirror", [](Pictures& t) { t.sprite_process(10, 8, 1); }},
        {"vertical mirror", [](Pictures& t) { t.sprite_process(10, 8, 2); }},
        {"both mirrors", [](Pictures& t) { t.sprite_process(10, 8, 3); }},
        {"translucent over a band",
         [band](Pictures& t) {
             band(t);
             t.sprite_process(10, 8, 4);
         }},
        {"translucent and mirrored over a band",
         [band](Pictures& t) {
             band(t);
             t.sprite_process(10, 8, 5);
         }},
        {"scaled 50", [](Pictures& t) { t.sprite_process(10, 8, 0, 50); }},
        {"scaled 150", [](Pictures& t) { t.sprite_process(12, 10, 0, 150); }},
        {"scaled 300", [](Pictures& t) { t.sprite_process(16, 12, 0, 300); }},
        {"scaled 150, horizontal mirror", [](Pictures& t) { t.sprite_process(12, 10, 1, 150); }},
        {"rotated 90000", [](Pictures& t) { t.sprite_process(16, 12, 0, 100, 90000); }},
        {"rotated 30000", [](Pictures& t) { t.sprite_process(16, 12, 0, 100, 30000); }},
        {"rotated 360000", [](Pictures& t) { t.sprite_process(16, 12, 0, 100, 360000); }},
        {"rotated -90000", [](Pictures& t) { t.sprite_process(16, 12, 0, 100, -90000); }},
        {"rotated 90000, horizontal mirror", [](Pictures& t) { t.sprite_process(16, 12, 1, 100, 90000); }},
        {"rotated 30000, 150", [](Pictures& t) { t.sprite_process(16, 12, 0, 150, 30000); }},
        {"clipped at the left edge", [](Pictures& t) { t.sprite_process(2, 8); }},
        {"clipped at the right edge", [](Pictures& t) { t.sprite_process(29, 8); }},
        {"clipped at the top edge", [](Pictures& t) { t.sprite_process(10, 1); }},
        {"clipped at the bottom edge", [](Pictures& t) { t.sprite_process(10, 22); }},
        {"rotated 30000 clipped at the left edge", [](Pictures& t) { t.sprite_process(2, 12, 0, 100, 30000); }},
        {"clipped by a region",
         [](Pictures& t) {
             EXPECT_EQ(t.call("define_region", {1, 12, 7, 6, 6}), 1);
             const int32_t p = t.sprite_process(10, 8);
             mem[p + layout::region] = 1;
         }},
        {"scaled 300 clipped by a region",
         [](Pictures& t) {
             EXPECT_EQ(t.call("define_region", {2, 4, 4, 20, 12}), 1);
             const int32_t p = t.sprite_process(16, 12, 0, 300);
             mem[p + layout::region] = 2;
         }},
        {"equal depths: the later block in front",
         [](Pictures& t) {
             t.sprite_process(10, 8);
             t.sprite_process(14, 10, 3);
         }},
        {"a larger depth behind",
         [](Pictures& t) {
             const int32_t back = t.sprite_process(14, 10, 3);
             mem[back + layout::z] = 1;
             t.sprite_process(10, 8);
         }},
        {"direction table: four directions",
         [](Pictures& t) {
             // {4, sprite, -sprite, sprite, sprite}: 90000 picks entry 2,
             // the sprite mirrored; the graphic is not turned.
             const int32_t table = kData;
             mem[table] = 4;
             mem[table + 1] = t.sprite;
             mem[table + 2] = -t.sprite;
             mem[table + 3] = t.sprite;
             mem[table + 4] = t.sprite;
             const int32_t a = t.sprite_process(8, 5, 0, 100, 90000);
             mem[a + layout::direction_table] = table;
             const int32_t b = t.sprite_process(22, 17, 0, 100, 44999);
             mem[b + layout::direction_table] = table;
         }},
        {"put and xput on the background",
         [](Pictures& t) {
             t.call("put", {0, t.sprite, 6, 3});
             t.call("xput", {0, t.sprite, 24, 14, 0, 100, 3, 0});
         }},
        {"put_screen",
         [](Pictures& t) {
             t.call("put_pixel", {31, 23, 9});   // cleared by put_screen
             t.call("put_screen", {0, t.sprite});
         }},
        {"map_put, map_xput and map_block_copy into a graphic put on the screen",
         [](Pictures& t) {
             const int32_t canvas = t.call("new_map", {30, 22, 0, 0, 0});
             t.call("map_put", {0, canvas, t.sprite, 6, 3});
             t.call("map_xput", {0, canvas, t.sprite, 24, 10, 0, 100, 1});
             // The block of 4 and the 6 beside it, copied under the rest.
             t.call("map_block_copy", {0, canvas, 2, 16, t.sprite, 3, 1, 9, 5});
             t.call("put", {0, canvas, 0, 0});
         }},
        {"plain, written as PCX", [](Pictures& t) { t.sprite_process(10, 8); }, true},
        // The background built-ins draw what a process with the same cells
        // shows.
        {"xput turned 90000", [](Pictures& t) { t.call("xput", {0, t.sprite, 16, 12, 90000, 100, 0, 0}); }, false,
         "rotated 90000"},
        {"xput turned 30000 at 150", [](Pictures& t) { t.call("xput", {0, t.sprite, 16, 12, 30000, 150, 0, -1}); },
         false, "rotated 30000, 150"},
        {"xput scaled 150, mirrored", [](Pictures& t) { t.call("xput", {0, t.sprite, 12, 10, 0, 150, 1, 0}); }, false,
         "scaled 150, horizontal mirror"},
        {"xput translucent over a band",
         [band](Pictures& t) {
             band(t);
             t.call("xput", {0, t.sprite, 10, 8, 0, 100, 4, 0});
         },
         false, "translucent over a band"},
        {"map_xput turned 90000 into a screen-sized graphic put on the screen",
         [](Pictures& t) {
             const int32_t canvas = t.call("new_map", {kScreenW, kScreenH, 0, 0, 0});
             t.call("map_xput", {0, canvas, t.sprite, 16, 12, 90000, 100, 0});
             t.call("put", {0, canvas, 0, 0});
         },
         false, "rotated 90000"},
        {"pixels: put_pixel and map_put_pixel",
         [](Pictures& t) {
             for (int32_t k = 0; k < 8; ++k) t.call("put_pixel", {k, k / 2, k + 1});
             t.call("put_pixel", {-1, 0, 9});
             t.call("put_pixel", {kScreenW, 0, 9});
             t.call("put_pixel", {0, kScreenH, 9});
             t.call("map_put_pixel", {0, t.sprite, 0, 0, 7});
             t.call("map_put_pixel", {0, t.sprite, 12, 0, 9});   // outside: nothing
             t.call("put", {0, t.sprite, 20, 14});
         }},
    };
    std::ostringstream written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart_screen();
        c.draw(*this);
        const Grid got = picture(c.as_pcx);
        if (!c.same_as) written << "# " << c.name << "\n" << text_of(got) << "\n";
        const auto it = expected.find(c.same_as ? c.same_as : c.name);
        if (it == expected.end()) {
            ADD_FAILURE() << "no expected picture \"" << c.name << "\"; this one was drawn:\n" << text_of(got);
            continue;
        }
        EXPECT_EQ(text_of(got), text_of(it->second));
    }
    if (const char* out = std::getenv("QORA_PICTURES_OUT")) std::ofstream(out) << written.str();
}

// Texts through the same capture: the system font's "Ab" centred on the
// screen (alignment 4) and "7" at the bottom right corner (alignment 8),
// then the same after move_text and after delete_text of the first.
TEST_F(Pictures, TextsMatchTheirGrids)
{
    const std::map<std::string, Grid> expected = load_pictures();
    restart_screen();
    // The texts' strings away from kName, which picture() names its file in:
    // a text shows its string as it is at each frame.
    const int32_t ab = call("write", {0, 16, 12, 4, str(kData, "Ab")});
    call("write", {0, kScreenW, kScreenH, 8, str(kData + 8, "7")});
    std::ostringstream written;
    const auto check = [&](const char* name) {
        const Grid got = picture();
        written << "# " << name << "\n" << text_of(got) << "\n";
        const auto it = expected.find(name);
        if (it == expected.end()) {
            ADD_FAILURE() << "no expected picture \"" << name << "\"; this one was drawn:\n" << text_of(got);
            return;
        }
        EXPECT_EQ(text_of(got), text_of(it->second)) << name;
    };
    check("text: system font, centred and at the corner");
    call("move_text", {ab, 3, 2});
    check("text: moved to (3, 2), centred there");
    call("delete_text", {ab});
    check("text: the first deleted");
    if (const char* out = std::getenv("QORA_TEXTS_OUT")) std::ofstream(out) << written.str();
}
