/* Test plug-in supplying every hook. Each hook counts its calls; the
 * functions let a program read them:
 *   0 probe_count(hook)    calls of hook number `hook` (order of kHooks below)
 *   1 probe_value(i)       recorded values: 0 last file length, 1..7 the last
 *                          put_sprite's x, y, w, h, angle, size, flags,
 *                          8 the put_sprite pixel at (0, 0)
 *   2 probe_imports()      1 when import() answers (it does not after a
 *                          failed load), else 0
 *   3 probe_unbalanced()   leaves two values where one belongs
 *   4 probe_pixel(x, y)    the colour at (x, y) of the frame buffer
 * Its put_sprite hook draws the graphic's box in colour 7; its
 * post_process_buffer hook draws colour 9 at (0, 0); its process_fpg hook
 * changes the file's last byte to 5; its process_active_palette hook keeps
 * working after the library is closed only if the run-time forgot to drop
 * it (it would then crash the run). */
#include <stdio.h>

#include <qora/plugin.h>

static QOR_import_fn import_fn;
static int32_t* stack;
static int32_t* sp;
static uint8_t** buffer;
static int32_t* wide;
static int32_t* height;

enum {
    H_SET_VIDEO_MODE, H_PROCESS_PALETTE, H_PROCESS_ACTIVE_PALETTE, H_PROCESS_FPG, H_PROCESS_MAP,
    H_BACKGROUND_TO_BUFFER, H_BUFFER_TO_VIDEO, H_POST_PROCESS_BUFFER, H_PRE_PROCESS_BUFFER, H_POST_PROCESS,
    H_PUT_SPRITE, H_COUNT
};
static int32_t counts[H_COUNT];
static int32_t values[9];

__attribute__((unused)) static void set_video_mode(void) { ++counts[H_SET_VIDEO_MODE]; }
static void process_palette(void) { ++counts[H_PROCESS_PALETTE]; }
static void process_active_palette(void) { ++counts[H_PROCESS_ACTIVE_PALETTE]; }
__attribute__((unused)) static void background_to_buffer(void) { ++counts[H_BACKGROUND_TO_BUFFER]; }
__attribute__((unused)) static void buffer_to_video(void) { ++counts[H_BUFFER_TO_VIDEO]; }
static void pre_process_buffer(void) { ++counts[H_PRE_PROCESS_BUFFER]; }
static void post_process(void) { ++counts[H_POST_PROCESS]; }

static void post_process_buffer(void)
{
    ++counts[H_POST_PROCESS_BUFFER];
    (*buffer)[0] = 9;
}

static void process_fpg(uint8_t* bytes, int32_t length)
{
    ++counts[H_PROCESS_FPG];
    values[0] = length;
    bytes[length - 1] = 5;
}

static void process_map(uint8_t* bytes, int32_t length)
{
    ++counts[H_PROCESS_MAP];
    values[0] = length;
    bytes[length - 1] = 5;
}

static int32_t put_sprite(uint8_t* pixels, int32_t x, int32_t y, int32_t w, int32_t h, int32_t cx, int32_t cy,
                          int32_t angle, int32_t size, int32_t flags)
{
    ++counts[H_PUT_SPRITE];
    values[1] = x; values[2] = y; values[3] = w; values[4] = h;
    values[5] = angle; values[6] = size; values[7] = flags; values[8] = pixels[0];
    for (int32_t j = y - cy; j < y - cy + h; ++j)
        for (int32_t i = x - cx; i < x - cx + w; ++i)
            if (i >= 0 && j >= 0 && i < *wide && j < *height) (*buffer)[j * *wide + i] = 7;
    return 0;
}

static void probe_count(void)
{
    const int32_t n = QOR_PARAM(stack, sp, 1, 0);
    QOR_RESULT(stack, sp, 1, n >= 0 && n < H_COUNT ? counts[n] : -1);
}

static void probe_value(void)
{
    const int32_t n = QOR_PARAM(stack, sp, 1, 0);
    QOR_RESULT(stack, sp, 1, n >= 0 && n < 9 ? values[n] : -1);
}

static void probe_imports(void)
{
    QOR_RESULT(stack, sp, 0, import_fn(QOR_NAME_MEM) != NULL);
}

static void probe_unbalanced(void)
{
    stack[++*sp] = 1;
    stack[++*sp] = 2;
}

static void probe_pixel(void)
{
    const int32_t x = QOR_PARAM(stack, sp, 2, 0), y = QOR_PARAM(stack, sp, 2, 1);
    QOR_RESULT(stack, sp, 2, x >= 0 && y >= 0 && x < *wide && y < *height ? (*buffer)[y * *wide + x] : -1);
}

void qormain(QOR_import_fn qor_import, QOR_export_fn qor_export)
{
    import_fn = qor_import;
    stack = (int32_t*)qor_import(QOR_NAME_STACK);
    sp = (int32_t*)qor_import(QOR_NAME_SP);
    buffer = (uint8_t**)qor_import(QOR_NAME_BUFFER);
    wide = (int32_t*)qor_import(QOR_NAME_WIDE);
    height = (int32_t*)qor_import(QOR_NAME_HEIGHT);
#ifndef PROBE_NO_VIDEO_HOOKS
    qor_export(QOR_HOOK_SET_VIDEO_MODE, (void*)set_video_mode);
    qor_export(QOR_HOOK_BACKGROUND_TO_BUFFER, (void*)background_to_buffer);
    qor_export(QOR_HOOK_BUFFER_TO_VIDEO, (void*)buffer_to_video);
#endif
    qor_export(QOR_HOOK_PROCESS_PALETTE, (void*)process_palette);
    qor_export(QOR_HOOK_PROCESS_ACTIVE_PALETTE, (void*)process_active_palette);
    qor_export(QOR_HOOK_PROCESS_FPG, (void*)process_fpg);
    qor_export(QOR_HOOK_PROCESS_MAP, (void*)process_map);
    qor_export(QOR_HOOK_POST_PROCESS_BUFFER, (void*)post_process_buffer);
    qor_export(QOR_HOOK_PRE_PROCESS_BUFFER, (void*)pre_process_buffer);
    qor_export(QOR_HOOK_POST_PROCESS, (void*)post_process);
    qor_export(QOR_HOOK_PUT_SPRITE, (void*)put_sprite);
}

void qorlibrary(QOR_com_export_fn qor_com_export)
{
    qor_com_export("probe_count", probe_count, 1);
    qor_com_export("probe_value", probe_value, 1);
    qor_com_export("probe_imports", probe_imports, 0);
    qor_com_export("probe_unbalanced", probe_unbalanced, 0);
    qor_com_export("probe_pixel", probe_pixel, 2);
}

void qorend(QOR_import_fn qor_import, QOR_remove_fn qor_remove)
{
    (void)qor_import;
    (void)qor_remove;
    printf("end probe %d\n", counts[H_PROCESS_ACTIVE_PALETTE] > 0);
}
