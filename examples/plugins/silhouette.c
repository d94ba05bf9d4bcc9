/* A put_sprite hook: every process graphic is drawn as a flat silhouette in
 * one colour (colour 15, or the value of QORA_SILHOUETTE_COLOR), unscaled and
 * unturned, mirrored as its flags say, clipped to the screen. Load it with
 * load_plugin "silhouette.so" before the first frame ends. */
#include <stdlib.h>

#include <qora/plugin.h>

static uint8_t** buffer;   /* the frame being composed (follows mode changes) */
static int32_t* wide;
static int32_t* height;
static uint8_t colour = 15;

static int32_t silhouette(uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx, int32_t cy,
                          int32_t angle, int32_t size, int32_t flags)
{
    (void)angle;
    (void)size;
    const int32_t left = (flags & 1) ? x - (w - 1 - cx) : x - cx;
    const int32_t top = (flags & 2) ? y - (h - 1 - cy) : y - cy;
    for (int32_t j = 0; j < h; ++j) {
        const int32_t sy = top + j;
        if (sy < 0 || sy >= *height) continue;
        const int32_t row = (flags & 2) ? h - 1 - j : j;
        for (int32_t i = 0; i < w; ++i) {
            const int32_t sx = left + i;
            const int32_t col = (flags & 1) ? w - 1 - i : i;
            if (sx >= 0 && sx < *wide && pixels[row * w + col] != 0) (*buffer)[sy * *wide + sx] = colour;
        }
    }
    return 0;
}

void qormain(QOR_import_fn qor_import, QOR_export_fn qor_export)
{
    buffer = (uint8_t**)qor_import(QOR_NAME_BUFFER);
    wide = (int32_t*)qor_import(QOR_NAME_WIDE);
    height = (int32_t*)qor_import(QOR_NAME_HEIGHT);
    const char* c = getenv("QORA_SILHOUETTE_COLOR");
    if (c) colour = (uint8_t)atoi(c);
    if (buffer && wide && height) qor_export(QOR_HOOK_PUT_SPRITE, (void*)silhouette);
}

void qorlibrary(QOR_com_export_fn qor_com_export)
{
    (void)qor_com_export;
}
