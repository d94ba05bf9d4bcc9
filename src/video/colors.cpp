/*
 * Turns the 6-bit game palette into what drawing and display need: the faded palette in dac,
 * nearest-colour searches and the table of translucent mixes. A palette change goes through
 * nueva_paleta, which prepares the colour-cube lists, marks the mixes stale, recolours the system
 * font and takes one fade step. The fade built-ins set only targets and speed, and set_paleta
 * moves the offsets one step per call. set_color and roll_palette write paleta and request a
 * recompute, but leave the cube lists as the last change made them.
 */
#include "video/colors.h"

#include <cstdlib>
#include <cstring>

#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/memory.h"

// clang-format off
const uint8_t system_dac[768] = {
    0,0,0, 4,4,4, 8,8,8, 12,12,12, 16,16,16, 21,21,21, 25,25,25, 29,29,29,
    33,33,33, 37,37,37, 42,42,42, 46,46,46, 50,50,50, 54,54,54, 58,58,58, 63,63,63,
    10,0,0, 18,0,0, 27,0,0, 36,0,0, 45,0,0, 54,0,0, 63,0,0, 63,8,0,
    63,16,0, 63,24,0, 63,32,0, 63,40,0, 63,45,14, 63,50,28, 63,55,42, 63,60,56,
    0,10,0, 0,15,0, 0,21,0, 0,27,0, 0,33,0, 0,39,0, 0,45,0, 0,51,0,
    0,57,0, 0,63,0, 12,63,8, 24,63,16, 36,63,24, 48,63,33, 54,63,44, 60,63,55,
    0,0,10, 0,0,18, 0,0,26, 0,0,35, 0,0,43, 0,0,52, 0,0,63, 0,12,63,
    0,25,63, 0,37,63, 0,50,63, 0,63,63, 14,63,63, 28,63,63, 42,63,63, 56,63,63,
    7,7,0, 13,13,0, 19,19,0, 25,25,0, 31,31,0, 38,38,0, 44,44,0, 50,50,0,
    56,56,0, 63,63,0, 63,63,9, 63,63,18, 63,63,27, 63,63,36, 63,63,45, 63,63,55,
    7,0,7, 13,0,13, 19,0,19, 25,0,25, 31,0,31, 38,0,38, 44,0,44, 50,0,50,
    56,0,56, 63,0,63, 63,9,63, 63,18,63, 63,28,63, 63,37,63, 63,46,63, 63,56,63,
    0,5,5, 0,10,10, 0,15,15, 0,20,20, 0,26,25, 0,31,30, 0,36,36, 0,41,41,
    0,47,46, 0,52,51, 0,57,56, 0,63,62, 11,63,62, 23,63,62, 35,63,62, 47,63,62,
    6,3,0, 11,6,0, 16,9,0, 21,12,0, 27,15,0, 32,18,0, 37,21,0, 42,24,0,
    48,28,0, 49,32,7, 51,36,15, 53,40,23, 54,45,30, 56,49,38, 58,53,46, 60,58,54,
    6,3,3, 10,5,5, 15,8,8, 20,11,11, 24,13,13, 29,16,16, 34,19,19, 39,22,22,
    44,26,26, 49,30,30, 54,34,34, 60,38,38, 60,42,42, 61,47,47, 61,51,51, 62,56,56,
    6,5,3, 11,9,6, 17,13,9, 22,18,12, 28,22,15, 33,26,18, 39,31,22, 43,35,25,
    47,39,28, 51,44,31, 55,48,34, 60,53,38, 60,54,42, 61,56,47, 61,58,51, 62,60,56,
    8,2,0, 15,4,0, 22,7,0, 30,9,0, 37,12,0, 44,14,0, 52,17,0, 54,22,0,
    56,28,0, 58,34,0, 60,40,0, 63,46,0, 63,50,14, 63,54,28, 63,58,42, 63,63,56,
    5,3,3, 9,6,6, 14,9,9, 18,12,12, 23,16,16, 27,19,19, 32,22,22, 36,25,25,
    41,29,29, 43,33,33, 46,37,37, 48,41,41, 51,45,45, 53,49,49, 56,53,53, 59,58,58,
    3,5,3, 6,9,6, 9,14,9, 12,18,12, 16,23,16, 19,27,19, 22,32,22, 25,36,25,
    29,41,29, 33,43,33, 37,46,37, 41,48,41, 45,51,45, 49,53,49, 53,56,53, 58,59,58,
    3,3,4, 6,6,8, 9,9,12, 12,12,16, 16,16,20, 19,19,24, 22,22,28, 25,25,32,
    29,29,37, 33,33,40, 37,37,43, 41,41,46, 45,45,49, 49,49,52, 53,53,55, 58,58,59,
    10,0,0, 20,0,0, 31,0,0, 41,0,0, 52,0,0, 63,0,0, 63,10,0, 63,21,0,
    63,31,0, 63,42,0, 63,52,0, 63,63,0, 63,63,11, 63,63,23, 63,63,35, 63,63,47,
    0,0,0, 0,0,22, 0,0,32, 0,0,42, 0,0,52, 0,0,62, 10,0,62, 21,0,62,
    31,0,62, 42,0,62, 52,0,62, 63,0,63, 63,13,63, 63,27,63, 63,41,63, 63,55,63,
};
// clang-format on

uint8_t* ghost = nullptr;
int32_t cuad[64][64] = {};
uint8_t dac4[768] = {};
int16_t vcubos[512] = {};
Punto tpuntos[256] = {};
uint8_t find_col = 0;
int32_t palcrc = 0;
uint8_t paleta[768] = {};
uint8_t dac[768] = {};
int32_t dacout_r = 0, dacout_g = 0, dacout_b = 0;
// Starting at 64 with target 0, the picture begins black and reaches normal after eight steps of
// 8.
int32_t now_dacout_r = 64, now_dacout_g = 64, now_dacout_b = 64;
int32_t dacout_speed = 8;
int32_t activar_paleta = 0;
void (*process_active_palette)() = nullptr;
uint8_t* system_font_ink = nullptr;

uint8_t last_c1 = 1;
int32_t hacer_fade = 0;
void (*process_palette)() = nullptr;
bool ghost_reuse = false;
bool ghost_stale = false;
bool ghost_eager = false;

namespace {

uint8_t* ghost_tables = nullptr;   // 66048 bytes; ghost starts 512 bytes in
uint8_t ghost_palette[768];        // the palette the table was built from (ghost_reuse)
uint8_t ghost_source[768];         // the palette init_ghost prepared the search for
bool ghost_built = false;          // the table holds the mixes of ghost_palette

// Components of the palette for the searches, 6-bit (anything above 63 a
// game stored directly counts as 63, so it stays inside the tables).
uint8_t comp[256][3];

// Keeps the top three bits of each 6-bit component, giving 0..511: (63, 0, 8) falls in cube 7 * 64
// + 0 + 1 = 449.
int cube_of(int r, int g, int b)
{
    return (r >> 3) * 64 + (g >> 3) * 8 + (b >> 3);
}

// Running state of one nearest-colour search. The count adds up over all the cubes visited, and
// ghost_search widens the search by it.
struct Search {
    int r, g, b;
    int32_t best = 65536;
    int count = 0;
    uint8_t found = 0;

    void examine(int c)
    {
        ++count;
        const int32_t d = cuad[r][comp[c][0]] + cuad[g][comp[c][1]] + cuad[b][comp[c][2]];
        // Strict comparison: on a tie the colour examined first stays.
        if (d < best) {
            best = d;
            found = static_cast<uint8_t>(c);
        }
    }
    void cube(int cr, int cg, int cb)
    {
        // Cubes outside the 8 x 8 x 8 grid are skipped, so callers can pass neighbours of an edge
        // cube unchecked.
        if (cr < 0 || cr > 7 || cg < 0 || cg > 7 || cb < 0 || cb > 7) return;
        for (int c = vcubos[cr * 64 + cg * 8 + cb]; c >= 0; c = tpuntos[c].next) examine(c);
    }
};

// Absolute value through unsigned arithmetic, so the lowest int32 gives 2147483648 instead of
// overflowing.
uint32_t magnitude(int32_t v)
{
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

bool offsets_are(int32_t v)
{
    return now_dacout_r == v && now_dacout_g == v && now_dacout_b == v;
}

}  // namespace

void alloc_ghost()
{
    // Keeps the mixes and ghost_built, so build_ghost can skip the rebuild; only the 512 bytes
    // before the table are cleared.
    if (ghost_reuse && ghost_tables) {
        std::memset(ghost_tables, 0, 512);
        crea_cuad();
        return;
    }
    std::free(ghost_tables);
    ghost_tables = static_cast<uint8_t*>(std::calloc(66048, 1));
    if (!ghost_tables) exer(1);
    ghost = ghost_tables + 512;
    ghost_built = false;
    ghost_stale = false;
    crea_cuad();
}

void crea_cuad()
{
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) cuad[i][j] = (i - j) * (i - j);
}

int32_t palette_checksum(const uint8_t* pal)
{
    uint32_t sum = 0;
    // The sum is unsigned, so its overflow wraps.
    for (int k = 0; k < 768; ++k) sum = (sum + pal[k]) << 1;
    return static_cast<int32_t>(sum);
}

void init_ghost()
{
    // The table may be built much later, when paleta has already been edited; this copy records
    // which colours the mixes will stand for.
    std::memcpy(ghost_source, paleta, sizeof ghost_source);
    for (int k = 0; k < 768; ++k) {
        dac4[k] = static_cast<uint8_t>(paleta[k] * 4);
        comp[k / 3][k % 3] = paleta[k] > 63 ? 63 : paleta[k];
    }
    for (auto& head : vcubos) head = -1;
    for (int c = 0; c < 256; ++c) {
        const int cube = cube_of(comp[c][0], comp[c][1], comp[c][2]);
        // Each colour is put at the head of its cube's list, so the old head must be read here
        // before the next line replaces it. Lists therefore run from the highest colour number
        // down, and on equal distance within a cube the higher number wins.
        tpuntos[c] = {comp[c][0] * 4, comp[c][1] * 4, comp[c][2] * 4, vcubos[cube]};
        vcubos[cube] = static_cast<int16_t>(c);
    }
}

// The cube of the colour first, its six face neighbours when it held at most
// one colour, three diagonal neighbours when at most two, and the even
// colours as the last resort.
uint8_t ghost_search(int r, int g, int b)
{
    // The components must be 0..63, as they index cuad and select the cube. init_ghost must have
    // run first.
    Search s{r, g, b};
    const int cr = r >> 3, cg = g >> 3, cb = b >> 3;
    s.cube(cr, cg, cb);
    if (s.count <= 1) {
        s.cube(cr - 1, cg, cb);
        s.cube(cr + 1, cg, cb);
        s.cube(cr, cg - 1, cb);
        s.cube(cr, cg + 1, cb);
        s.cube(cr, cg, cb - 1);
        s.cube(cr, cg, cb + 1);
    }
    if (s.count <= 2) {
        // Each diagonal steps toward the lower cube, or upward from cube 0, so it stays inside the
        // grid.
        const int dr = cr > 0 ? -1 : 1, dg = cg > 0 ? -1 : 1, db = cb > 0 ? -1 : 1;
        s.cube(cr + dr, cg + dg, cb);
        s.cube(cr + dr, cg, cb + db);
        s.cube(cr, cg + dg, cb + db);
        // Real distances reach at most 3 * 63 * 63 = 11907, so 65536 still standing means that no
        // colour was examined.
        if (s.best == 65536)
            for (int c = 0; c < 256; c += 2) s.examine(c);
    }
    return s.found;
}

// Mixing is symmetric, so each pair is searched once and stored both ways. A mix is the halved sum
// of the components, rounded down: 10 and 21 give 15.
void crear_ghost()
{
    for (int a = 255; a >= 1; --a) {
        for (int j = 0; j < a; ++j) {
            const uint8_t m = ghost_search((comp[a][0] + comp[j][0]) >> 1, (comp[a][1] + comp[j][1]) >> 1,
                                           (comp[a][2] + comp[j][2]) >> 1);
            ghost[a * 256 + j] = m;
            ghost[j * 256 + a] = m;
        }
    }
    for (int c = 0; c < 256; ++c) {
        ghost[c * 256 + c] = static_cast<uint8_t>(c);
        // Row 0 replaces the mixes stored above: colour 0 drawn over anything leaves it unchanged.
        // Column 0, a colour over 0, keeps its mixes.
        ghost[c] = static_cast<uint8_t>(c);
    }
    std::memcpy(ghost_palette, ghost_source, sizeof ghost_palette);
    ghost_built = true;
    ghost_stale = false;
}

void build_ghost()
{
    // The search tables (init_ghost) still describe the palette of the last
    // change, whatever has been written to `paleta` since.
    if (!(ghost_reuse && ghost_built && std::memcmp(ghost_palette, ghost_source, sizeof ghost_palette) == 0))
        crear_ghost();
    // Also needed when the rebuild was skipped, or ghost_ready would come back here on each call.
    ghost_stale = false;
}

// Scans the current paleta directly, so it sees colours edited since the last palette change. With
// 6-bit components some colour beats the starting 65536, and the lowest number wins a tie.
void find_color(uint8_t r, uint8_t g, uint8_t b)
{
    int32_t best = 65536;
    find_col = 0;
    for (int c = 1; c < 256; ++c) {
        if (c == last_c1) continue;
        const int dr = r - paleta[3 * c], dg = g - paleta[3 * c + 1], db = b - paleta[3 * c + 2];
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            find_col = static_cast<uint8_t>(c);
        }
    }
}

void nueva_paleta()
{
    // The hook comes first so that the checksum, the shown palette and the searches below see
    // whatever it changes in paleta.
    if (process_palette) process_palette();
    palcrc = palette_checksum(paleta);
    std::memcpy(dac, paleta, sizeof dac);
    if (!ghost) alloc_ghost();
    init_ghost();
    ghost_stale = true;
    if (ghost_eager) build_ghost();
    find_color(0, 0, 0);
    // Both searches run while last_c1 is still the old ink, so neither result equals it. The loop
    // below relies on this: a shadow pixel just written cannot be taken for old ink when the scan
    // reaches it.
    const uint8_t black = find_col;
    find_color(63, 63, 63);
    const uint8_t white = find_col;
    if (uint8_t* p = system_font_ink) {
        for (int i = 0; i < kSystemFontInkPixels; ++i) {
            if (p[i] != last_c1) continue;
            p[i] = white;
            // Glyph rows are 8 pixels wide: the last column casts no shadow into the next row,
            // which also keeps i + 1 inside the buffer at the final pixel.
            if (i % 8 != 7 && p[i + 1] != last_c1) p[i + 1] = black;
        }
    }
    // Only now may the ink value change, as the loop finds the glyph pixels by the old one.
    last_c1 = white;
    set_paleta();
    if (hacer_fade) {
        hacer_fade = 0;
        start_fade_in();
    }
}

void set_paleta()
{
    const uint32_t magnitude = dacout_speed < 0 ? 0u - static_cast<uint32_t>(dacout_speed)
                                                : static_cast<uint32_t>(dacout_speed);
    const int32_t step = static_cast<int32_t>(magnitude & 0xFFFFu);
    int32_t* now[3] = {&now_dacout_r, &now_dacout_g, &now_dacout_b};
    const int32_t target[3] = {dacout_r, dacout_g, dacout_b};
    for (int c = 0; c < 3; ++c) {
        int32_t& n = *now[c];
        if (n < target[c]) {
            n += step;
            // Stops at the target instead of overshooting: from 60 toward 64 with step 8 the
            // offset becomes 64. A step of 0 leaves it where it is.
            if (n >= target[c]) n = target[c];
        } else if (n > target[c]) {
            n -= step;
            if (n <= target[c]) n = target[c];
        }
    }
    for (int k = 0; k < 768; ++k) {
        const int32_t v = paleta[k];
        const int32_t off = *now[k % 3];
        // Subtracts the offset and clamps to 0..63: with offset 24, component 40 shows as 16 and
        // 10 as 0; with offset -64, 10 becomes 74 and shows as 63.
        if (v < off) {
            dac[k] = 0;
        } else {
            const uint8_t d = static_cast<uint8_t>(v - off);
            dac[k] = d <= 63 ? d : 63;
        }
    }
    if (process_active_palette) process_active_palette();
}

void start_fade_in()
{
    dacout_r = dacout_g = dacout_b = 0;
    dacout_speed = 8;
    // Raised only when there is a distance to travel; otherwise the flag is left as it was.
    if (!offsets_are(0)) mem[layout::fade_active] = 1;
}

// fade(red %, green %, blue %, speed) -> 0. Percentages 0..200: 100 normal,
// 0 black, 200 white.
void bi_fade()
{
    int32_t* p = builtin_params(4);
    int32_t targets[3];
    for (int c = 0; c < 3; ++c) {
        const int32_t pc = p[c] < 0 ? 0 : p[c] > 200 ? 200 : p[c];
        // 50 % gives 64 - 32 = 32, 0 gives 64 and 200 gives -64. The division truncates, so 33 %
        // gives 64 - 21 = 43.
        targets[c] = 64 - (pc * 64) / 100;
    }
    dacout_r = targets[0];
    dacout_g = targets[1];
    dacout_b = targets[2];
    dacout_speed = p[3];
    if (dacout_r != now_dacout_r || dacout_g != now_dacout_g || dacout_b != now_dacout_b)
        mem[layout::fade_active] = 1;
    builtin_result(4, 0);
}

void bi_fade_on()
{
    start_fade_in();
    builtin_result(0, 0);
}

void bi_fade_off()
{
    // 64 is one above the largest 6-bit component, so even 63 is shown as 0.
    dacout_r = dacout_g = dacout_b = 64;
    dacout_speed = 8;
    if (!offsets_are(64)) mem[layout::fade_active] = 1;
    builtin_result(0, 0);
}

// roll_palette(first, count, step) -> first. Rotates colours first ..
// first + count - 1 by step places (negative: the other way).
void bi_roll_palette()
{
    int32_t* p = builtin_params(3);
    const int64_t a = magnitude(p[0]) & 0xFF;
    int64_t n = magnitude(p[1]);
    // The range is cut at colour 255 rather than wrapping: first 250 with count 10 rotates 6
    // colours.
    if (a + n > 256) n = 256 - a;
    // An empty range would divide by zero in the step below.
    if (n > 0) {
        uint8_t old[768];
        // Sources and destinations overlap, so colours are read from a copy.
        std::memcpy(old, paleta, sizeof old);
        // Brings the step into 0..n - 1: with n = 4, a step of -1 becomes 3, which moves the first
        // colour to the last place and the others down by one.
        const int64_t step = ((static_cast<int64_t>(p[2]) % n) + n) % n;
        for (int64_t k = 0; k < n; ++k) {
            const int64_t to = a + (k + step) % n;
            std::memcpy(&paleta[3 * to], &old[3 * (a + k)], 3);
        }
    }
    // A larger count already pending is kept.
    if (activar_paleta == 0) activar_paleta = 1;
    builtin_result(3, p[0]);
}

// set_color(colour, red, green, blue) -> colour.
void bi_set_color()
{
    int32_t* p = builtin_params(4);
    const uint32_t c = magnitude(p[0]) & 0xFF;
    // Components wrap rather than clamp: 64 stores 0, and -1 stores 1.
    for (int k = 0; k < 3; ++k) paleta[3 * c + k] = static_cast<uint8_t>(magnitude(p[1 + k]) & 63);
    if (activar_paleta == 0) activar_paleta = 1;
    builtin_result(4, p[0]);
}

// find_color(red, green, blue) -> the nearest colour, never 0 nor the
// system font's ink.
void bi_find_color()
{
    int32_t* p = builtin_params(3);
    find_color(static_cast<uint8_t>(magnitude(p[0]) & 63), static_cast<uint8_t>(magnitude(p[1]) & 63),
               static_cast<uint8_t>(magnitude(p[2]) & 63));
    builtin_result(3, find_col);
}

// The ghost allocation and cube lists stay in place; the next nueva_paleta prepares the lists
// again and marks the table stale.
void colors_reset()
{
    std::memset(paleta, 0, sizeof paleta);
    std::memset(dac, 0, sizeof dac);
    dacout_r = dacout_g = dacout_b = 0;
    now_dacout_r = now_dacout_g = now_dacout_b = 64;
    dacout_speed = 8;
    activar_paleta = 0;
    process_active_palette = nullptr;
    process_palette = nullptr;
    system_font_ink = nullptr;
    last_c1 = 1;
    hacer_fade = 0;
    find_col = 0;
    palcrc = 0;
    ghost_reuse = false;
    ghost_stale = false;
    ghost_eager = false;
}
