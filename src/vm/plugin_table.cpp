/*
 * Holds the plug-in function table and two replaceable loader hooks, whose defaults fault on load
 * and ignore unload.
 */
#include "vm/plugin_table.h"

#include "vm/errors.h"

void (*ExternDirs[kExternSlots])() = {};
int32_t nExt = 0;

namespace {

void no_plugin_loader(int32_t)
{
    runtime_fault("loading plug-ins is not available yet");
}

void nothing_to_unload() {}

}  // namespace

void (*load_plugin_instruction)(int32_t k) = no_plugin_loader;
void (*unload_all_plugins)() = nothing_to_unload;

// Clears pointers only; the current unload hook is not called.
void plugin_table_reset()
{
    for (auto& f : ExternDirs) f = nullptr;
    nExt = 0;
    load_plugin_instruction = no_plugin_loader;
    unload_all_plugins = nothing_to_unload;
}
