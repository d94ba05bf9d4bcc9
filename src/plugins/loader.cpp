#include "plugins/loader.h"

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "files/dos_names.h"
#include "graphics/font.h"
#include "graphics/loaders.h"
#include "graphics/text.h"
#include "input/keyboard.h"
#include "lib/math.h"
#include "render/frame.h"
#include "render/sprite.h"
#include "scene/mode7.h"
#include "scene/scroll.h"
#include "files/confine.h"
#include "video/colors.h"
#include "video/screen.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "vm/memory.h"
#include "vm/processes.h"
#include "vm/image_strings.h"
#include "vm/trace.h"

ExportEntry* pool = nullptr;
const char* dll_error = nullptr;
void* pe[kMaxPlugins] = {};
int32_t nDLL = 0;
int32_t dll_loaded = 0;
ComExport COM_export = CMP_export;
SaverLinks saver_links;

namespace {

// The sound hook, which nothing calls: looked up and kept like the others.
void (*process_sound)() = nullptr;

// The library whose entry point is running: it owns what is exported or
// registered meanwhile.
void* loading = nullptr;

// What a plug-in registered for each function number: the function itself
// (ExternDirs holds a checking trampoline), its parameter count, its owner
// and a copy of its name for fault reports.
constexpr int kFunctionNameLen = 48;
void (*plugin_fn[kExternSlots])() = {};
int32_t plugin_nparams[kExternSlots] = {};
void* plugin_owner[kExternSlots] = {};
char plugin_fn_name[kExternSlots][kFunctionNameLen] = {};

using MainEntry = void (*)(void* (*)(const char*), ExportEntry* (*)(const char*, void*));
using LibraryEntry = void (*)(ComExport);
using EndEntry = void (*)(void* (*)(const char*), void (*)(const char*));

const char* const kMainNames[] = {"qormain", "_qormain", "W?qormain"};
const char* const kLibraryNames[] = {"qorlibrary", "_qorlibrary", "W?qorlibrary"};
const char* const kEndNames[] = {"qorend", "_qorend", "W?qorend"};

void* find_entry(void* handle, const char* const (&names)[3])
{
    for (const char* n : names)
        if (void* f = dlsym(handle, n)) return f;
    return nullptr;
}

// True when address p lies inside the library of `handle` (its code or data).
bool lies_in(const void* p, void* handle)
{
    if (!p || !handle) return false;
#if defined(QORA_WEB)
    return false;   // no library is ever loaded in the browser
#else
    link_map* target = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &target) != 0 || !target) return false;
    Dl_info info;
    link_map* found = nullptr;
    if (!dladdr1(p, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP)) return false;
    return found == target;
#endif
}

// ---- Hooks -------------------------------------------------------------

struct HookSlot {
    const char* name;
    void* (*get)();
    void (*set)(void* p);
};

template <auto& Slot>
void* get_global()
{
    return reinterpret_cast<void*>(Slot);
}

template <auto& Slot>
void set_global(void* p)
{
    Slot = reinterpret_cast<std::remove_reference_t<decltype(Slot)>>(p);
}

template <void (**SaverLinks::*Member)()>
void* get_saver()
{
    void (**slot)() = saver_links.*Member;
    return slot ? reinterpret_cast<void*>(*slot) : nullptr;
}

template <void (**SaverLinks::*Member)()>
void set_saver(void* p)
{
    if (void (**slot)() = saver_links.*Member) *slot = reinterpret_cast<void (*)()>(p);
}

#define GLOBAL_HOOK(name, global) {name, get_global<global>, set_global<global>}
#define SAVER_HOOK(name, member) {name, get_saver<&SaverLinks::member>, set_saver<&SaverLinks::member>}

// In the order of the look-up.
const HookSlot kHooks[] = {
    GLOBAL_HOOK("set_video_mode", set_video_mode),
    GLOBAL_HOOK("process_palette", process_palette),
    GLOBAL_HOOK("process_active_palette", process_active_palette),
    GLOBAL_HOOK("process_sound", process_sound),
    GLOBAL_HOOK("process_fpg", process_fpg),
    GLOBAL_HOOK("process_map", process_map),
    GLOBAL_HOOK("process_fnt", process_fnt),
    GLOBAL_HOOK("background_to_buffer", background_to_buffer),
    GLOBAL_HOOK("buffer_to_video", buffer_to_video),
    GLOBAL_HOOK("post_process_scroll", post_process_scroll),
    GLOBAL_HOOK("post_process_m7", post_process_m7),
    GLOBAL_HOOK("post_process_buffer", post_process_buffer),
    GLOBAL_HOOK("pre_process_buffer", pre_process_buffer),
    GLOBAL_HOOK("post_process", post_process),
    GLOBAL_HOOK("put_sprite", put_sprite_hook),
    SAVER_HOOK("ss_init", ss_init),
    SAVER_HOOK("ss_frame", ss_frame),
    SAVER_HOOK("ss_end", ss_end),
};
constexpr int kHookCount = sizeof kHooks / sizeof kHooks[0];

#undef GLOBAL_HOOK
#undef SAVER_HOOK

void* hook_owner[kHookCount] = {};   // library whose export supplied the hook

// ---- Functions of the language ------------------------------------------

// Calls the function registered as number k, with the checks a built-in
// gets: its parameters must be on the stack, and it must leave exactly one
// result in their place.
void call_registered(int k)
{
    const int32_t n = plugin_nparams[k];
    const char* name = plugin_fn_name[k];
    if (sp - n + 1 < 0) runtime_faultf("the stack does not hold the parameters of %s", name);
    const int32_t expected = sp - n + 1;
    if (expected >= layout::stack_cells) runtime_faultf("stack overflow in %s", name);
    plugin_fn[k]();
    if (sp != expected) runtime_faultf("the plug-in function %s left the stack unbalanced", name);
}

template <int K>
void call_slot()
{
    call_registered(K);
}

template <std::size_t... K>
constexpr std::array<void (*)(), sizeof...(K)> make_trampolines(std::index_sequence<K...>)
{
    return {&call_slot<static_cast<int>(K)>...};
}

constexpr auto kTrampolines = make_trampolines(std::make_index_sequence<kExternSlots>{});

// ---- Closing ------------------------------------------------------------

// True when another loaded slot still holds the same library (the dynamic
// loader then keeps it mapped when this reference is closed).
bool still_held(void* handle)
{
    for (int i = 0; i < nDLL; ++i)
        if (pe[i] == handle) return true;
    return false;
}

bool belongs_to(const ExportEntry* e, void* handle)
{
    return e->owner == handle || lies_in(e->name, handle) || lies_in(e->pointer, handle);
}

// Withdraws every export entry, hook and registered function the library
// supplied, so that nothing of it is read or called after it is closed.
void forget_library(void* handle)
{
    for (ExportEntry** link = &pool; *link;) {
        ExportEntry* e = *link;
        if (belongs_to(e, handle)) {
            *link = e->next;
            std::free(e);
        } else {
            link = &e->next;
        }
    }
    for (int i = 0; i < kHookCount; ++i) {
        void* h = kHooks[i].get();
        if (h && (hook_owner[i] == handle || lies_in(h, handle))) {
            kHooks[i].set(nullptr);
            hook_owner[i] = nullptr;
        }
    }
    for (int k = 0; k < nExt && k < kExternSlots; ++k) {
        if (plugin_fn[k] && (plugin_owner[k] == handle || lies_in(reinterpret_cast<void*>(plugin_fn[k]), handle))) {
            plugin_fn[k] = nullptr;
            plugin_owner[k] = nullptr;
            ExternDirs[k] = nullptr;
        }
    }
}

void close_library(void* handle)
{
    if (!still_held(handle)) forget_library(handle);
    dlclose(handle);
}

// Closes a library whose load failed, with its message.
void* load_failed(void* handle, const char* message)
{
    close_library(handle);
    std::puts(message);
    dll_error = message;
    return nullptr;
}

// ---- Exported functions ---------------------------------------------------

// "qor_text_out": a string in the system font, top left at (x, y), clipped
// to the screen, into the frame being composed.
void plugin_text_out(const char* s, int x, int y)
{
    if (s) text_out(s, x, y);
}

template <typename T>
void* as_pointer(T* p)
{
    return reinterpret_cast<void*>(p);
}

bool plugins_disabled()
{
    const char* v = std::getenv("QORA_NO_PLUGINS");
    return v && *v && std::strcmp(v, "0") != 0;
}

// The load_plugin instruction: the plug-in named by the string at cell k.
void load_plugin_from_program(int32_t k)
{
    const StrView v = string_at(k);
    std::string name(reinterpret_cast<const char*>(v.p), static_cast<std::size_t>(v.len));
    // The program's string keeps the slashes, as the loader changes its
    // name in place.
    uint8_t* bytes = const_cast<uint8_t*>(v.p);
    for (int32_t i = 0; i < v.len; ++i)
        if (bytes[i] == '\\') bytes[i] = '/';
    if (nDLL >= kMaxPlugins) {
        std::printf("Plug-in %s not loaded: %d plug-ins are loaded already\n", name.c_str(), kMaxPlugins);
        return;
    }
    if (void* h = QOR_LoadDll(name.data())) pe[nDLL++] = h;
}

void unload_every_plugin()
{
    while (nDLL > 0) {
        void* h = pe[--nDLL];
        pe[nDLL] = nullptr;
        QOR_UnLoadDll(h);
    }
}

}  // namespace

// ---- The export list --------------------------------------------------------

ExportEntry* findexportentry(const char* name)
{
    if (!name) return nullptr;
    for (ExportEntry* e = pool; e; e = e->next)
        if (std::strcmp(e->name, name) == 0) return e;
    return nullptr;
}

ExportEntry* QOR_export(const char* name, void* pointer)
{
    if (!name) return nullptr;
    if (ExportEntry* e = findexportentry(name)) return e;
    auto* e = static_cast<ExportEntry*>(std::malloc(sizeof(ExportEntry)));
    if (!e) return nullptr;
    *e = {pool, name, pointer, loading};
    pool = e;
    return e;
}

void* QOR_import(const char* name)
{
    if (dll_error) return nullptr;
    const ExportEntry* e = findexportentry(name);
    return e ? e->pointer : nullptr;
}

// The head entry moves into the place of the removed one.
void QOR_RemoveExport(const char* name)
{
    ExportEntry* e = findexportentry(name);
    if (!e) return;
    ExportEntry* head = pool;
    e->name = head->name;
    e->pointer = head->pointer;
    e->owner = head->owner;
    pool = head->next;
    std::free(head);
}

// ---- Registration ---------------------------------------------------------

void CNT_export(const char*, void (*)(), int32_t) {}

void CMP_export(const char* name, void (*function)(), int32_t nparams)
{
    if (!name) name = "";
    if (nExt >= kExternSlots) {
        std::printf("Plug-in function %s refused: the table of %d plug-in functions is full\n", name, kExternSlots);
        return;
    }
    if (nparams < 0 || nparams > layout::stack_cells) {
        std::printf("Plug-in function %s refused: %d parameters\n", name, nparams);
        return;
    }
    trace_line("%s[%d] %x %d \n", name, nExt, static_cast<unsigned>(reinterpret_cast<uintptr_t>(function)),
                nparams);
    const int k = nExt++;
    plugin_fn[k] = function;
    plugin_nparams[k] = nparams;
    plugin_owner[k] = loading;
    std::snprintf(plugin_fn_name[k], kFunctionNameLen, "%s", name);
    ExternDirs[k] = function ? kTrampolines[k] : nullptr;
}

// ---- Loading and unloading ------------------------------------------------

void* QOR_LoadDll(char* name)
{
    for (char* c = name; *c; ++c)
        if (*c == '\\') *c = '/';
    dll_error = nullptr;
    // A name that does not fit the path is refused, never cut into another.
    if (std::strlen(name) + 3 > static_cast<std::size_t>(kPluginPathLen)) {
        trace_line("Loading dll [./%s]\n", name);
        trace_line("Not found\n");
        return nullptr;
    }
    char path[kPluginPathLen];
    std::snprintf(path, sizeof path, "./%s", name);
    trace_line("Loading dll [%s]\n", path);
#if defined(QORA_WEB)
    // A page cannot load native libraries.
    trace_line("Not found\n");
    std::fprintf(stderr, "qora: plug-ins cannot run in the browser (%s)\n", path);
    return nullptr;
#endif
    void* h = game_path_ok(path) ? dlopen(path, RTLD_LAZY) : nullptr;
    if (!h) {
        trace_line("Not found\n");
        if (const char* why = dlerror()) std::fprintf(stderr, "%s\n", why);
        return nullptr;
    }
    // A plug-in may read the translucency table at any time through its
    // exported address: from now on it is kept built.
    ghost_eager = true;
    ghost_ready();
    void* const outer = loading;
    loading = h;
    auto main_entry = reinterpret_cast<MainEntry>(find_entry(h, kMainNames));
    if (!main_entry) {
        loading = outer;
        return load_failed(h, "Couldn't find QOR entrypoint");
    }
    main_entry(QOR_import, QOR_export);
    if (dll_error) {
        loading = outer;
        close_library(h);
        return nullptr;
    }
    auto library_entry = reinterpret_cast<LibraryEntry>(find_entry(h, kLibraryNames));
    if (!library_entry) {
        loading = outer;
        return load_failed(h, "Couldn't find QOR qorlibrary");
    }
    library_entry(COM_export);
    loading = outer;
    if (dll_error) {
        close_library(h);
        return nullptr;
    }
    return h;
}

void QOR_UnLoadDll(void* handle)
{
    if (!handle) return;
    if (auto end_entry = reinterpret_cast<EndEntry>(find_entry(handle, kEndNames))) {
        void* const outer = loading;
        loading = handle;
        end_entry(QOR_import, QOR_RemoveExport);
        loading = outer;
    }
    close_library(handle);
}

void LookForAutoLoadDlls()
{
    nDLL = 0;
    COM_export = CNT_export;
    if (!plugins_disabled()) {
        for (const FindEntry& f : dos_list("*.so", find_files)) {
            if (nDLL >= kMaxPlugins) {
                std::printf("Plug-in %s not loaded: %d plug-ins are loaded already\n", f.name.c_str(), kMaxPlugins);
                break;
            }
            std::string name = f.name;
            void* h = QOR_LoadDll(name.data());
            pe[nDLL] = h;
            if (h && QOR_import("Autoload")) {
                ++nDLL;
            } else if (h) {
                pe[nDLL] = nullptr;
                close_library(h);
            }
        }
    }
    COM_export = CMP_export;
}

// ---- Start-up and the first frame ------------------------------------------

void init_plugins()
{
    const std::pair<const char*, void*> exports[] = {
        {"qor_fopen", as_pointer(&::fopen)},
        {"qor_fclose", as_pointer(&::fclose)},
        {"qor_malloc", as_pointer(&::malloc)},
        {"qor_free", as_pointer(&::free)},
        {"qor_rand", as_pointer(&qor_rand)},
        {"qor_text_out", as_pointer(&plugin_text_out)},
        {"stack", as_pointer(pila)},
        {"sp", as_pointer(&sp)},
        {"wide", as_pointer(&vga_an)},
        {"height", as_pointer(&vga_al)},
        {"buffer", as_pointer(&copia)},
        {"background", as_pointer(&copia2)},
        {"ss_time", as_pointer(saver_links.ss_time)},
        {"ss_status", as_pointer(saver_links.ss_status)},
        {"ss_exit", as_pointer(saver_links.ss_exit)},
        {"process_size", as_pointer(&iloc_len)},
        {"id_offset", as_pointer(&id)},
        {"id_init_offset", as_pointer(&id_init)},
        {"id_start_offset", as_pointer(&id_start)},
        {"id_end_offset", as_pointer(&id_end)},
        {"set_palette", as_pointer(&activar_paleta)},
        {"ghost", as_pointer(&ghost)},
        {"region", as_pointer(region)},
        {"mem", as_pointer(mem)},
        {"palette", as_pointer(paleta)},
        {"active_palette", as_pointer(dac)},
        {"key", as_pointer(kbdFLAGS)},
    };
    for (const auto& [name, pointer] : exports) QOR_export(name, pointer);
    COM_export = CMP_export;
    load_plugin_instruction = load_plugin_from_program;
    unload_all_plugins = unload_every_plugin;
}

// The hooks come from the list as it stands at the first frame's end. A
// failed load earlier (which makes plug-ins' imports return null until the
// next load) does not hide the hooks of the plug-ins that did load.
void frame_hooks_lookup()
{
    if (dll_loaded) return;
    dll_loaded = 1;
    for (int i = 0; i < kHookCount; ++i) {
        const ExportEntry* e = findexportentry(kHooks[i].name);
        if (!e || !e->pointer) continue;
        kHooks[i].set(e->pointer);
        hook_owner[i] = e->owner;
    }
}

void plugins_reset()
{
    while (nDLL > 0) {
        void* h = pe[--nDLL];
        pe[nDLL] = nullptr;
        if (h) close_library(h);
    }
    for (auto& h : pe) h = nullptr;
    while (pool) {
        ExportEntry* next = pool->next;
        std::free(pool);
        pool = next;
    }
    dll_error = nullptr;
    dll_loaded = 0;
    COM_export = CMP_export;
    loading = nullptr;
    process_sound = nullptr;
    process_fnt = nullptr;
    post_process_scroll = nullptr;
    post_process_m7 = nullptr;
    for (auto& o : hook_owner) o = nullptr;
    for (int k = 0; k < kExternSlots; ++k) {
        plugin_fn[k] = nullptr;
        plugin_nparams[k] = 0;
        plugin_owner[k] = nullptr;
        plugin_fn_name[k][0] = '\0';
    }
    saver_links = SaverLinks{};
    plugin_table_reset();
}
