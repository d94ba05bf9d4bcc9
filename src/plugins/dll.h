// Plug-ins: shared libraries that add functions to the language and hooks to
// the frame pipeline. The table of plug-in functions that compiled programs
// call by number lives with the interpreter (vm/plugin_table.h); this module
// fills it.
#pragma once

#include <cstdint>

#include "vm/plugin_table.h"

constexpr int kMaxPlugins = 128;

extern void* pe[kMaxPlugins];                // handles of loaded plug-ins
extern int32_t nDLL;                         // handles in use

// Installs the plug-in loader's entry points into the interpreter's table.
void init_plugins();
// Looks up the plug-ins' frame hooks, once, at the end of the first frame.
void frame_hooks_lookup();
// Forgets every plug-in state (tests).
void plugins_reset();
