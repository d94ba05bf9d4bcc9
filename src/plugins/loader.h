// Plug-ins: shared libraries that add functions to the language and hooks to
// the frame pipeline. They meet the run-time through the export list `pool`:
// named pointers into which the run-time exports its variables and a few
// functions, and into which plug-ins export their hooks. The functions a
// plug-in registers are numbered into `ExternDirs` (the interpreter's table,
// vm/plugin_table.h), which compiled programs call by number.
//
// Nothing a closed library supplied is used again: when a library is closed
// every export entry it added is withdrawn, every hook that points into it is
// dropped and every function slot it filled is emptied (the numbers stay
// taken, so later registrations keep their numbers).
#pragma once

#include <cstdint>

#include "vm/plugin_table.h"

constexpr int kMaxPlugins = 128;
constexpr int kPluginPathLen = 256;          // "./", the name and its NUL

// One entry of the export list. The first three fields are what plug-ins
// see (include/qora/plugin.h); `owner` is the library whose code added it,
// null for the run-time's own exports.
struct ExportEntry {
    ExportEntry* next;
    const char* name;                        // not copied: the exporter's string
    void* pointer;
    void* owner;
};

extern ExportEntry* pool;                    // newest first
extern const char* dll_error;                // message of the last failed load, or null
extern void* pe[kMaxPlugins];                // handles of loaded plug-ins
extern int32_t nDLL;                         // handles in use
extern int32_t dll_loaded;                   // 1 once the hooks were looked up

// Registration function handed to a plug-in's library entry: the function
// gets the next number of `ExternDirs`.
using ComExport = void (*)(const char* name, void (*function)(), int32_t nparams);
extern ComExport COM_export;

// What the run layer owns and plug-ins see: the screen-saver variables and
// hooks. The run layer fills this before `init_plugins`.
struct SaverLinks {
    int32_t* ss_time = nullptr;
    int32_t* ss_status = nullptr;
    int32_t* ss_exit = nullptr;
    void (**ss_init)() = nullptr;
    void (**ss_frame)() = nullptr;
    void (**ss_end)() = nullptr;
};
extern SaverLinks saver_links;

// The export list.
ExportEntry* QOR_export(const char* name, void* pointer);
void* QOR_import(const char* name);
void QOR_RemoveExport(const char* name);
ExportEntry* findexportentry(const char* name);

// Registration: `CMP_export` numbers and prints, `CNT_export` ignores.
void CMP_export(const char* name, void (*function)(), int32_t nparams);
void CNT_export(const char* name, void (*function)(), int32_t nparams);

// Loads one plug-in: the handle, or null (with the printed reason).
void* QOR_LoadDll(char* name);
// Calls the end entry when there is one, then closes the library.
void QOR_UnLoadDll(void* handle);
// The start-up search of the working directory for auto-loading plug-ins
// (skipped when QORA_NO_PLUGINS=1 is set).
void LookForAutoLoadDlls();

// Step "exports to plug-ins" of the start-up: exports the run-time's names
// in their fixed order and installs the loader's entry points into the
// interpreter's table.
void init_plugins();
// Looks up the plug-ins' frame hooks, once, at the end of the first frame.
void frame_hooks_lookup();
// Forgets every plug-in state and closes every library still open (tests).
void plugins_reset();
