// What the interpreter calls of the plug-ins: the table of plug-in
// functions that compiled programs call by number, and the two entry points
// of the plug-in loader. The plug-in module fills them at start-up; until it
// does, calling an empty slot does nothing and loading a plug-in is a clear
// run-time fault.
#pragma once

#include <cstdint>

constexpr int kExternSlots = 1024;

extern void (*ExternDirs[kExternSlots])();   // plug-in functions, in registration order
extern int32_t nExt;                         // next free number

// The instruction that loads the plug-in named by the string at cell k.
extern void (*load_plugin_instruction)(int32_t k);
// Unloads every plug-in, the most recently loaded first (the exit built-in
// and the shut-down call it).
extern void (*unload_all_plugins)();

// Returns the table and the entry points to their start values (tests).
void plugin_table_reset();
