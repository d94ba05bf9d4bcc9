#include "plugins/dll.h"

#include "vm/errors.h"

void (*ExternDirs[kExternSlots])() = {};
int32_t nExt = 0;
void* pe[kMaxPlugins] = {};
int32_t nDLL = 0;

void load_plugin_instruction(int32_t)
{
    runtime_fault("loading plug-ins is not available yet");
}

void unload_all_plugins() {}
