// Plug-ins: shared libraries that add functions to the language and hooks to
// the frame pipeline. This module owns the table of plug-in functions that
// compiled programs call by number.
#pragma once

#include <cstdint>

constexpr int kExternSlots = 1024;
constexpr int kMaxPlugins = 128;

extern void (*ExternDirs[kExternSlots])();   // plug-in functions, in registration order
extern int32_t nExt;                         // next free number
extern void* pe[kMaxPlugins];                // handles of loaded plug-ins
extern int32_t nDLL;                         // handles in use

// The instruction that loads the plug-in named by the string at cell k.
void load_plugin_instruction(int32_t k);
// Unloads every plug-in, the most recently loaded first.
void unload_all_plugins();
