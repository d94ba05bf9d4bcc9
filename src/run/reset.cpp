/*
 * Puts the process-wide state of the run back to its starting values, so that one process can
 * carry out several runs in turn. It calls the subsystems' own resets and directly clears the few
 * globals handled here, with open files and the archive buffer released on the way.
 */
#include "run/reset.h"

#include <cstdlib>

#include "audio/sound.h"
#include "files/archive.h"
#include "files/blocks.h"
#include "files/confine.h"
#include "files/fileio.h"
#include "files/lookup.h"
#include "files/packfile.h"
#include "graphics/font.h"
#include "graphics/graphic_table.h"
#include "graphics/loaders.h"
#include "input/keyboard.h"
#include "input/script.h"
#include "plugins/loader.h"
#include "render/frame.h"
#include "render/set_mode.h"
#include "run/capture.h"
#include "run/frame_loop.h"
#include "run/listing.h"
#include "run/loader.h"
#include "run/options.h"
#include "scene/draw.h"
#include "scene/path_find.h"
#include "scene/mode7.h"
#include "scene/scroll.h"
#include "video/colors.h"
#include "video/screen.h"
#include "vm/budget.h"
#include "vm/clock.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "vm/interrupt.h"
#include "vm/memory.h"
#include "vm/processes.h"
#include "vm/translate.h"

namespace {

void files_reset()
{
    for (auto& f : tabfiles) {
        // Empty slots are skipped, and a closed one is nulled so that a second reset cannot close
        // it again.
        if (f) std::fclose(f);
        f = nullptr;
    }
    for (auto& b : qormalloc) b = {};
    std::free(zipptr);
    // Nulled because free accepts null, which makes a repeated reset harmless.
    zipptr = nullptr;
    ziplen = 0;
    exebin.clear();
    datastartpos = 0;
    packptr = nullptr;   // its reader handed it over to the caller
    packfile_reset();
    lookup_reset();
    confine_reset();
}

}  // namespace

void reset_subsystems()
{
    errors_reset();
    interrupt_reset();
    listing_reset();
    interp_reset();
    translate_reset();   // a new image may lie where the last one was
    procesos_reset();
    clock_reset();
    sp = 0;
    files_reset();
    video_reset();
    colors_reset();
    graphics_table_reset();
    loaders_reset();
    clear_fonts_and_texts();
    frame_reset();
    stop_scroll_plane = stop_mode7_plane = nullptr;
    reset_set_mode();
    ia_reset();
    scroll_reset();
    // The planes only borrow pixels from the graphics table, so zeroing them frees nothing.
    init_mode7();
    init_drawings();
    input_reset();
    input_script_reset();
    sound_reset();
    plugins_reset();
    frame_loop_reset();
    capture_reset();
    // A fresh object brings back the member defaults, which are not all zero: capture_every and
    // seed return to 1.
    run_options = RunOptions{};
    demo = 0;
    budget_reset();   // last: the resets above free what the budget counted
}
