/* A screen saver. It loads by itself: put saver.so beside the game. After
 * the idle time (ss_time, 30 seconds unless QORA_SAVER_DELAY gives another
 * in hundredths of a second) the screen shows moving diagonal stripes until
 * a key, the mouse or the joystick moves; QORA_SAVER_FRAMES=N also ends it
 * after N frames. */
#include <stdlib.h>

#include <qora/plugin.h>

static uint8_t** buffer;
static int32_t* wide;
static int32_t* height;
static int32_t* ss_exit;
static int frame;
static int frame_limit;   /* 0: only input ends the saver */

static void saver_init(void)
{
    frame = 0;
}

static void saver_frame(void)
{
    uint8_t* b = *buffer;
    for (int32_t y = 0; y < *height; ++y)
        for (int32_t x = 0; x < *wide; ++x) b[y * *wide + x] = (uint8_t)(((x + y + frame) / 8) % 16 + 16);
    ++frame;
    if (frame_limit > 0 && frame >= frame_limit) *ss_exit = 2;
}

static void saver_end(void) {}

void qormain(QOR_import_fn qor_import, QOR_export_fn qor_export)
{
    buffer = (uint8_t**)qor_import(QOR_NAME_BUFFER);
    wide = (int32_t*)qor_import(QOR_NAME_WIDE);
    height = (int32_t*)qor_import(QOR_NAME_HEIGHT);
    ss_exit = (int32_t*)qor_import(QOR_NAME_SS_EXIT);
    int32_t* ss_time = (int32_t*)qor_import(QOR_NAME_SS_TIME);
    if (!buffer || !wide || !height || !ss_exit || !ss_time) return;
    const char* delay = getenv("QORA_SAVER_DELAY");
    const char* frames = getenv("QORA_SAVER_FRAMES");
    if (delay) *ss_time = atoi(delay);
    if (frames) frame_limit = atoi(frames);
    qor_export(QOR_NAME_AUTOLOAD, (void*)saver_frame);
    qor_export(QOR_HOOK_SS_INIT, (void*)saver_init);
    qor_export(QOR_HOOK_SS_FRAME, (void*)saver_frame);
    qor_export(QOR_HOOK_SS_END, (void*)saver_end);
}

void qorlibrary(QOR_com_export_fn qor_com_export)
{
    (void)qor_com_export;
}
