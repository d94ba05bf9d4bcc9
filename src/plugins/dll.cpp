#include "plugins/dll.h"

void* pe[kMaxPlugins] = {};
int32_t nDLL = 0;

// Loading plug-ins is not built yet: the interpreter's default entry points
// (a clear fault on loading, nothing to unload) stay in place.
void init_plugins() {}

// No plug-in can be loaded yet, so there are no hooks to find.
void frame_hooks_lookup() {}

void plugins_reset()
{
    for (auto& h : pe) h = nullptr;
    nDLL = 0;
    plugin_table_reset();
}
