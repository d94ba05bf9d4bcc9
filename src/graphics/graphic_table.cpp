/*
 * Maps a file number and code to a graphic pointer, with init_graphics_table needed before file 0
 * can hold graphics and graphics_table_reset freeing everything.
 */
#include "graphics/graphic_table.h"

#include <cstdlib>

#include "vm/budget.h"
#include "vm/errors.h"

Grafico g[kGraphicFiles] = {};
int32_t max_grf = kFileCodes;
int32_t next_map_code = kFirstMapCode;

uint8_t* graphic_lookup(int32_t file, int32_t code)
{
    if (file < 0 || file >= kGraphicFiles) {
        e(109);
        return nullptr;
    }
    // Set before the code check, so it changes even when that fails: code 1000 passes for file 0
    // but gives 110 for file 5.
    max_grf = file == 0 ? kFile0Codes : kFileCodes;
    if (code < 1 || code >= max_grf) {
        e(110);
        return nullptr;
    }
    if (!g[file].grf) {
        e(111);
        return nullptr;
    }
    uint8_t* gr = g[file].grf[code];
    if (!gr) e(121);
    return gr;
}

void init_graphics_table()
{
    // A repeated call keeps the existing array and its graphics.
    if (!g[0].grf) g[0].grf = static_cast<uint8_t**>(std::calloc(kFile0Codes, sizeof(uint8_t*)));
    if (!g[0].grf) exer(1);
    next_map_code = kFirstMapCode;
}

void graphics_table_reset()
{
    // The FPG files, the graphic arrays and the blocks of single graphics
    // (map codes: each block starts 1330 bytes before its graphic).
    if (g[0].grf)
        for (int c = kFirstMapCode; c < kFile0Codes; ++c) {
            uint8_t* block = g[0].grf[c] ? g[0].grf[c] - 1330 : nullptr;
            budget_remove(block);
            std::free(block);
        }
    // Runs after the map blocks are freed, since that loop reads g[0].grf; codes 1..999 point into
    // fpg and go with it.
    for (auto& entry : g) {
        budget_remove(entry.fpg);
        std::free(entry.fpg);
        std::free(entry.grf);
        entry = {};
    }
    max_grf = kFileCodes;
    next_map_code = kFirstMapCode;
}
