/* Frame capture: every presented frame is appended to a file instead of
 * being shown (the window stays as it was). It loads by itself: put
 * capture.so beside the game. The file is "capture.qfr", or the name in
 * QORA_CAPTURE. Each frame is one record:
 *
 *   offset  size      meaning
 *   0       4         "QFRM"
 *   4       4         width, little-endian
 *   8       4         height, little-endian
 *   12      768       the shown palette, R G B per colour, 0..63
 *   780     w x h     the pixels, row by row, one colour index each
 */
#include <stdio.h>
#include <stdlib.h>

#include <qora/plugin.h>

static uint8_t** buffer;
static int32_t* wide;
static int32_t* height;
static uint8_t* active_palette;
static FILE* out;

static void put32(int32_t v)
{
    const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    fwrite(b, 1, 4, out);
}

static void capture_frame(void)
{
    if (!out) {
        const char* name = getenv("QORA_CAPTURE");
        out = fopen(name && *name ? name : "capture.qfr", "wb");
        if (!out) return;
    }
    fwrite("QFRM", 1, 4, out);
    put32(*wide);
    put32(*height);
    fwrite(active_palette, 1, 768, out);
    fwrite(*buffer, 1, (size_t)*wide * (size_t)*height, out);
    fflush(out);
}

void qormain(QOR_import_fn qor_import, QOR_export_fn qor_export)
{
    buffer = (uint8_t**)qor_import(QOR_NAME_BUFFER);
    wide = (int32_t*)qor_import(QOR_NAME_WIDE);
    height = (int32_t*)qor_import(QOR_NAME_HEIGHT);
    active_palette = (uint8_t*)qor_import(QOR_NAME_ACTIVE_PALETTE);
    if (!buffer || !wide || !height || !active_palette) return;
    qor_export(QOR_NAME_AUTOLOAD, (void*)capture_frame);
    qor_export(QOR_HOOK_BUFFER_TO_VIDEO, (void*)capture_frame);
}

void qorlibrary(QOR_com_export_fn qor_com_export)
{
    (void)qor_com_export;
}

void qorend(QOR_import_fn qor_import, QOR_remove_fn qor_remove)
{
    (void)qor_import;
    (void)qor_remove;
    if (out) fclose(out);
    out = NULL;
}
