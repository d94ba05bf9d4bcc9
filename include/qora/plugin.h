/*
 * qora plug-in interface, for C and C++.
 *
 * A plug-in is a shared library (cc -shared -fPIC) that the run-time opens
 * with the dynamic loader. It defines two entry points, and may define a
 * third; the run-time looks each up by name:
 *
 *   qormain(import, export)      required: import what you need, export hooks
 *   qorlibrary(com_export)       required: register functions for the language
 *   qorend(import, remove)       optional: called before the library is closed
 *
 * Everything passes through the export list, a list of named pointers. The
 * run-time's own names (QOR_NAME_*) are there from the start; a plug-in adds
 * its hooks (QOR_HOOK_*) with export(). The first export of a name wins.
 *
 * Functions for the language: each com_export(name, function, nparams) call
 * gives the function the next number, which compiled programs call with the
 * call_plugin instruction. The function takes no C arguments: its nparams
 * parameters are on the run-time's stack (QOR_NAME_STACK, QOR_NAME_SP), the
 * last one at stack[*sp], and it must replace them by exactly one result,
 * as QOR_RESULT does. A function leaving the stack otherwise ends the run
 * with an error.
 *
 * See docs/plugins.md for a complete example.
 */
#ifndef QORA_PLUGIN_H
#define QORA_PLUGIN_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One entry of the export list, as export() returns it. */
typedef struct QOR_ExportEntry {
    struct QOR_ExportEntry* next;
    const char* name;        /* not copied: the string must stay valid */
    void* pointer;
} QOR_ExportEntry;

/* The functions handed to the entry points. */
typedef void* (*QOR_import_fn)(const char* name);
typedef QOR_ExportEntry* (*QOR_export_fn)(const char* name, void* pointer);
typedef void (*QOR_remove_fn)(const char* name);
typedef void (*QOR_function)(void);
typedef void (*QOR_com_export_fn)(const char* name, QOR_function function, int32_t nparams);

#if defined(__GNUC__)
#define QOR_PLUGIN_API __attribute__((visibility("default")))
#else
#define QOR_PLUGIN_API
#endif

/* The entry points a plug-in defines. */
QOR_PLUGIN_API void qormain(QOR_import_fn qor_import, QOR_export_fn qor_export);
QOR_PLUGIN_API void qorlibrary(QOR_com_export_fn qor_com_export);
QOR_PLUGIN_API void qorend(QOR_import_fn qor_import, QOR_remove_fn qor_remove);

/* Names the run-time exports, in its order, with what import() gives. */
#define QOR_NAME_FOPEN          "qor_fopen"        /* FILE* (*)(const char*, const char*) */
#define QOR_NAME_FCLOSE         "qor_fclose"       /* int (*)(FILE*) */
#define QOR_NAME_MALLOC         "qor_malloc"       /* void* (*)(size_t) */
#define QOR_NAME_FREE           "qor_free"         /* void (*)(void*) */
#define QOR_NAME_RAND           "qor_rand"         /* int (*)(int lower, int upper), both included */
#define QOR_NAME_TEXT_OUT       "qor_text_out"     /* void (*)(const char* s, int x, int y), system font */
#define QOR_NAME_STACK          "stack"            /* int32_t[2624]: the evaluation stack */
#define QOR_NAME_SP             "sp"               /* int32_t*: index of the stack's top */
#define QOR_NAME_WIDE           "wide"             /* int32_t*: screen width */
#define QOR_NAME_HEIGHT         "height"           /* int32_t*: screen height */
#define QOR_NAME_BUFFER         "buffer"           /* uint8_t**: the frame being composed */
#define QOR_NAME_BACKGROUND     "background"       /* uint8_t**: the background */
#define QOR_NAME_SS_TIME        "ss_time"          /* int32_t*: idle time before the saver, 1/100 s */
#define QOR_NAME_SS_STATUS      "ss_status"        /* int32_t*: 1 = saver enabled */
#define QOR_NAME_SS_EXIT        "ss_exit"          /* int32_t*: non-zero ends the saver */
#define QOR_NAME_PROCESS_SIZE   "process_size"     /* int32_t*: cells of a process block */
#define QOR_NAME_ID             "id_offset"        /* int32_t*: the running process */
#define QOR_NAME_ID_INIT        "id_init_offset"   /* int32_t*: the init process's block */
#define QOR_NAME_ID_START       "id_start_offset"  /* int32_t*: first process block */
#define QOR_NAME_ID_END         "id_end_offset"    /* int32_t*: last process block */
#define QOR_NAME_SET_PALETTE    "set_palette"      /* int32_t*: frames in which to upload the palette */
#define QOR_NAME_GHOST          "ghost"            /* uint8_t**: translucency table, [s * 256 + d] */
#define QOR_NAME_REGION         "region"           /* int32_t[32][4]: left, right, top, bottom */
#define QOR_NAME_MEM            "mem"              /* int32_t*: the memory image, cell 0 */
#define QOR_NAME_PALETTE        "palette"          /* uint8_t[768]: game palette, 0..63 */
#define QOR_NAME_ACTIVE_PALETTE "active_palette"   /* uint8_t[768]: the palette shown */
#define QOR_NAME_KEY            "key"              /* uint8_t[128]: 1 while the key is held */

/* Export this name (any pointer) during the start-up search to stay loaded. */
#define QOR_NAME_AUTOLOAD       "Autoload"

/* Hooks a plug-in may export, in the order the run-time looks them up (once,
 * at the end of the first frame), with their types. */
#define QOR_HOOK_SET_VIDEO_MODE         "set_video_mode"          /* QOR_hook: replaces the mode change */
#define QOR_HOOK_PROCESS_PALETTE        "process_palette"         /* QOR_hook: a new palette arrives */
#define QOR_HOOK_PROCESS_ACTIVE_PALETTE "process_active_palette"  /* QOR_hook: the shown palette was computed */
#define QOR_HOOK_PROCESS_SOUND          "process_sound"           /* looked up, never called */
#define QOR_HOOK_PROCESS_FPG            "process_fpg"             /* QOR_file_hook: an FPG file was read */
#define QOR_HOOK_PROCESS_MAP            "process_map"             /* QOR_file_hook: a MAP file was read */
#define QOR_HOOK_PROCESS_FNT            "process_fnt"             /* QOR_file_hook: a font file was read */
#define QOR_HOOK_BACKGROUND_TO_BUFFER   "background_to_buffer"    /* QOR_hook: replaces the restore */
#define QOR_HOOK_BUFFER_TO_VIDEO        "buffer_to_video"         /* QOR_hook: replaces the presentation */
#define QOR_HOOK_POST_PROCESS_SCROLL    "post_process_scroll"     /* QOR_hook: after a scroll plane's picture */
#define QOR_HOOK_POST_PROCESS_M7        "post_process_m7"         /* QOR_hook: after a mode-7 floor */
#define QOR_HOOK_POST_PROCESS_BUFFER    "post_process_buffer"     /* QOR_hook: the frame is drawn */
#define QOR_HOOK_PRE_PROCESS_BUFFER     "pre_process_buffer"      /* QOR_hook: restored, nothing drawn yet */
#define QOR_HOOK_POST_PROCESS           "post_process"            /* QOR_hook: after each process turn */
#define QOR_HOOK_PUT_SPRITE             "put_sprite"              /* QOR_put_sprite_hook: draws a process */
#define QOR_HOOK_SS_INIT                "ss_init"                 /* QOR_hook: the saver starts */
#define QOR_HOOK_SS_FRAME               "ss_frame"                /* QOR_hook: one saver frame */
#define QOR_HOOK_SS_END                 "ss_end"                  /* QOR_hook: the saver ends */

typedef void (*QOR_hook)(void);
typedef void (*QOR_file_hook)(uint8_t* bytes, int32_t length);
/* pixels: width x height bytes, colour 0 transparent; (x, y) the screen
 * position of the centre (cx, cy) inside the graphic; angle in thousandths
 * of a degree; size in percent; flags bit 0 mirror x, bit 1 mirror y,
 * bit 2 translucent. The result is not used. */
typedef int32_t (*QOR_put_sprite_hook)(uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height,
                                       int32_t cx, int32_t cy, int32_t angle, int32_t size, int32_t flags);

/* Parameter i (0 = first) of a function taking n parameters, and the result
 * that replaces them, given the imported stack and sp. */
#define QOR_PARAM(stack, sp, n, i) ((stack)[*(sp) - (n) + 1 + (i)])
#define QOR_RESULT(stack, sp, n, value)    \
    do {                                   \
        const int32_t qor_result_ = (value); \
        *(sp) -= (n) - 1;                  \
        (stack)[*(sp)] = qor_result_;      \
    } while (0)

#ifdef __cplusplus
}
#endif

#endif /* QORA_PLUGIN_H */
