#include "vm/arithmetic.h"
#include "vm/processes.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "vm/plugin_table.h"
#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "vm/memory.h"
#include "vm/image_strings.h"

using namespace layout;

int32_t ide = 0;
int32_t id2 = 0;
int32_t id_init = 0;
int32_t id_start = 0;
int32_t id_end = 0;
int32_t id_old = 0;
int32_t iloc_len = 0;
int32_t iloc_pub_len = 0;
int32_t iloc = 0;
int32_t imem = 0;
int32_t processes = 0;
int64_t alloc_probes = 0;
int32_t old_restore_type = 0;
int32_t old_dump_type = 0;
void (*post_process)() = nullptr;
void (*frame_end_hook)() = nullptr;

namespace {

// Saved stack segments of callers waiting for a function. A process's
// `saved_stack` cell holds the segment's handle (index + 1). The segment
// records its owner, so a handle the game has overwritten or copied into
// another block is never honoured.
struct Segment {
    int32_t owner = 0;   // 0 = slot free
    int32_t lo = 0, hi = -1;
    std::vector<int32_t> cells;
};
std::vector<Segment> segments;
std::vector<int32_t> free_segments;

}  // namespace

int32_t& block_cell_outside(int64_t index)
{
    if (index > INT32_MAX) cell_out_of_range(index);
    return cell(static_cast<int32_t>(index));
}

namespace {

Segment* owned_segment(int32_t p)
{
    const int32_t h = block_cell(p, saved_stack);
    if (h <= 0 || h > static_cast<int32_t>(segments.size())) return nullptr;
    Segment& s = segments[h - 1];
    return s.owner == p ? &s : nullptr;
}

[[gnu::noinline]] void free_saved_segment(int32_t p, int32_t& handle)
{
    if (Segment* s = owned_segment(p)) {
        s->owner = 0;
        s->cells.clear();
        s->cells.shrink_to_fit();
        free_segments.push_back(static_cast<int32_t>(s - segments.data()));
    }
    handle = 0;
}

// Inline for the common case, a block with nothing saved (every return of
// a function that never yielded).
inline void free_segment(int32_t p)
{
    int32_t& handle = block_cell(p, saved_stack);
    if (handle != 0) [[unlikely]]
        free_saved_segment(p, handle);
}

// Whether [index, index + count) lies in the image: the inline test of the
// common case before the full one, which also knows the blocks beyond it.
inline bool range_in_image(int64_t index, int64_t count)
{
    if (index >= 0 && count >= 0 && index + count <= static_cast<int64_t>(mem_cells)) [[likely]]
        return true;
    return cell_range_ok(index, count);
}

// Upper bound of the steps of any walk along tree links: more than this
// means the links the game can write have been corrupted into a cycle.
int32_t max_walk()
{
    return iloc_len > 0 ? (id_end - id_init) / iloc_len + 2 : 2;
}

// The stack cell that receives the value of the call that created p.
int32_t call_slot(int32_t p)
{
    const int64_t slot = static_cast<int64_t>(block_cell(p, param_cursor)) - block_cell(p, param_count);
    if (slot < 0 || slot >= stack_cells) [[unlikely]] {
        runtime_faultf("the call slot of process %d lies outside the stack", p);
    }
    return static_cast<int32_t>(slot);
}

// Every block from id_start up to (not including) this one is in use, as
// far as the run-time's own removals go: the search for a free block starts
// here, so a storm of clones costs a constant per clone instead of a walk
// over every block. Removal lowers it; each frame start puts it back at
// id_start, so a block the game or a plug-in freed by writing its status
// cell is found again from the next frame on.
int32_t lowest_free = 0;

inline int32_t alloc_block(bool shortcut)
{
    const int32_t L = iloc_len;
    int32_t candidate = lowest_free < id_start ? id_start : lowest_free;
    if (candidate > id_end) candidate = id_end + L;
    if (shortcut && id_start + static_cast<int64_t>(processes - 1) * L == id_end) {
        candidate = id_end + L;
    } else {
        while (candidate <= id_end && mem[candidate + status] != status_free) {
            candidate += L;
            ++alloc_probes;
        }
    }
    if (candidate > id_end) {
        if (candidate > imem_max - L) exer(2);
        id_end = candidate;
    }
    lowest_free = candidate + L;
    return candidate;
}

inline void link_child(int32_t parent_id, int32_t p)
{
    const int32_t older = block_cell(parent_id, youngest_child);
    block_cell(p, older_sibling) = older;
    if (older != 0) block_cell(older, younger_sibling) = p;
    block_cell(parent_id, youngest_child) = p;
}

bool is_process(int32_t t)
{
    return (t & 1) && t >= id_init && t <= id_end && mem[t + self_id] == t;
}

// Sets the status of p and, when `tree`, of every descendant of p.
void set_status(int32_t p, int32_t value, bool tree)
{
    block_cell(p, status) = value;
    if (!tree) return;
    std::vector<int32_t> pending{block_cell(p, youngest_child)};
    int32_t budget = max_walk();
    while (!pending.empty() && budget-- > 0) {
        const int32_t c = pending.back();
        pending.pop_back();
        if (c == 0) continue;
        block_cell(c, status) = value;
        pending.push_back(block_cell(c, older_sibling));
        pending.push_back(block_cell(c, youngest_child));
    }
}

void signal_one(int32_t p, int32_t s)
{
    const int64_t value = s < 100 ? int64_t{s} + 1 : int64_t{s} - 99;
    // A status of 0 or less would mark a block free while it is still linked
    // in the tree; such signal values are ignored.
    if (value <= 0 || value > INT32_MAX) return;
    set_status(p, static_cast<int32_t>(value), s >= 100);
}

}  // namespace

void reset_saved_stacks()
{
    segments.clear();
    free_segments.clear();
}

int saved_stack_count()
{
    int n = 0;
    for (const Segment& s : segments) n += s.owner != 0;
    return n;
}

void init_procesos()
{
    const int32_t L = iloc_len;
    id_init = imem;
    processes = 1;
    imem = id_start = id_end = id_init + L;
    if (!cell_range_ok(iloc, iloc_pub_len) || !cell_range_ok(id_init, 2 * static_cast<int64_t>(L))
        || id_start > imem_max - L)
        exer(2);
    cell(iloc + box_x1) = -1;
    for (const int32_t p : {id_init, id_start}) {
        for (int32_t i = 0; i < iloc_pub_len; ++i) mem[p + i] = mem[iloc + i];
        mem[p + self_id] = p;
        mem[p + scan_cursor] = p;
        mem[p + status] = status_alive;
    }
    mem[id_start + code_position] = mem[main_entry];
    mem[id_init + youngest_child] = id_start;
    mem[id_start + parent] = id_init;
    lowest_free = id_start + L;
    alloc_probes = 0;
    reset_saved_stacks();
}

void guarda_pila(int32_t p, int32_t lo, int32_t hi)
{
    free_segment(p);
    if (lo < 0) lo = 0;
    if (hi >= stack_cells) hi = stack_cells - 1;
    int32_t slot;
    if (!free_segments.empty()) {
        slot = free_segments.back();
        free_segments.pop_back();
    } else {
        slot = static_cast<int32_t>(segments.size());
        segments.emplace_back();
    }
    Segment& s = segments[slot];
    s.owner = p;
    s.lo = lo;
    s.hi = hi;
    s.cells.assign(hi >= lo ? pila + lo : pila, hi >= lo ? pila + hi + 1 : pila);
    block_cell(p, saved_stack) = slot + 1;
}

void carga_pila(int32_t p)
{
    Segment* s = block_cell(p, saved_stack) == 0 ? nullptr : owned_segment(p);
    if (!s) {
        sp = 0;
        return;
    }
    for (size_t i = 0; i < s->cells.size(); ++i) pila[s->lo + static_cast<int32_t>(i)] = s->cells[i];
    sp = s->hi;
    free_segment(p);
}

void actualiza_pila(int32_t p, int32_t v)
{
    if (Segment* s = owned_segment(p); s && !s->cells.empty()) s->cells.back() = v;
}

void elimina_proceso(int32_t p)
{
    block_cell(p, status) = status_free;
    --processes;
    const int32_t f = block_cell(p, parent);
    if (f != 0) {
        if (block_cell(f, youngest_child) == p) block_cell(f, youngest_child) = block_cell(p, older_sibling);
        if (block_cell(p, call_depth) > 0 && block_cell(f, status) == status_asleep) {
            block_cell(f, frame_done) = 0;
            block_cell(f, status) = status_alive;
        }
    }
    const int32_t older = block_cell(p, older_sibling);
    const int32_t younger = block_cell(p, younger_sibling);
    if (older != 0) block_cell(older, younger_sibling) = younger;
    if (younger != 0) block_cell(younger, older_sibling) = older;

    // Orphans are appended, in their order, as the init process's youngest children.
    const int32_t first = block_cell(p, youngest_child);
    if (first != 0) {
        int32_t eldest = first;
        int32_t budget = max_walk();
        for (int32_t c = first; c != 0 && budget-- > 0; c = block_cell(c, older_sibling)) {
            block_cell(c, parent) = id_init;
            block_cell(c, caller) = 0;
            eldest = c;
        }
        const int32_t last = block_cell(id_init, youngest_child);
        if (last != 0) {
            block_cell(eldest, older_sibling) = last;
            block_cell(last, younger_sibling) = eldest;
        }
        block_cell(id_init, youngest_child) = first;
    }
    free_segment(p);
    // Only a real block lowers the hint: the id of a "process" whose caller
    // cell the game pointed elsewhere need not lie on a block boundary.
    // The hint always lies on a block boundary, so the block just below it
    // (the common case: the function called last returns) needs no division.
    if (p == lowest_free - iloc_len && p >= id_start)
        lowest_free = p;
    else if (iloc_len > 0 && p >= id_start && p < lowest_free && (p - id_start) % iloc_len == 0)
        lowest_free = p;
    while (id_end > id_start && mem[id_end + status] == status_free) id_end -= iloc_len;
}

void remove_killed_processes()
{
    for (int32_t p = id_start; p <= id_end; p += iloc_len)
        if (mem[p + status] == status_killed) elimina_proceso(p);
}

void reset_frame_marks()
{
    for (int32_t p = id_start; p <= id_end; p += iloc_len) mem[p + frame_done] = 0;
    id_old = id_start;
    lowest_free = id_start;
}

bool pass_chain = false;

namespace {

bool pass_over = false;   // the pass found no further turn

// Finds the pass's next turn and sets id, ip and sp for it.
bool pass_find_turn()
{
    for (;;) {
        ide = 0;
        int32_t p = id_old;
        while (p <= id_end && !(mem[p + status] == status_alive && mem[p + frame_done] == 0)) p += iloc_len;
        if (p > id_end) {
            pass_over = true;
            return false;
        }
        ide = id_old = p;
        if (mem[p + frame_percent] >= 100) {
            mem[p + frame_percent] -= 100;
            mem[p + frame_done] = 1;
            continue;
        }
        id = p;
        ip = mem[p + code_position];
        if (mem[p + saved_stack] == 0)
            sp = 0;   // carga_pila's answer when nothing is saved, without the call
        else
            carga_pila(p);
        return true;
    }
}

}  // namespace

bool pass_next_turn()
{
    id = ide;
    if (post_process) post_process();
    return pass_find_turn();
}

void process_pass()
{
    old_restore_type = mem[restore_type];
    old_dump_type = mem[dump_type];
    pass_over = false;
    {
        // Cleared however the turns end (a run ending inside one included).
        struct Chaining {
            Chaining() { pass_chain = true; }
            ~Chaining() { pass_chain = false; }
        } chaining;
        bool more = pass_find_turn();
        while (more) {
            nucleo_exec();
            // The interpreter may have gone on to the following turns itself
            // and found the pass's end.
            more = !pass_over && pass_next_turn();
        }
    }
    if (frame_end_hook) frame_end_hook();
}

void process_call()
{
    const int32_t from = id;
    const int32_t k = cell(ip);
    block_cell(from, code_position) = ip + 1;
    if (sp > stack_call_limit) exer(3);
    id2 = from;
    const int32_t p = alloc_block(true);
    ++processes;
    if (!range_in_image(iloc, iloc_pub_len)) cell_out_of_range(iloc);
    // One block copy: a cell-by-cell loop reloads `mem` for every cell.
    std::memmove(mem + p, mem + iloc, static_cast<size_t>(iloc_pub_len > 0 ? iloc_pub_len : 0) * sizeof(int32_t));
    mem[p + self_id] = p;
    link_child(from, p);
    mem[p + caller] = from;
    mem[p + parent] = from;
    ip = k;
    if (cell(add32(k, 2)) == 0) mem[p + call_depth] = add32(block_cell(from, call_depth), 1);
    id = p;
}

void process_clone()
{
    const int32_t from = id;
    ++processes;
    id2 = from;
    const int32_t p = alloc_block(false);
    if (!cell_range_ok(from, iloc_len)) cell_out_of_range(from);
    std::memmove(mem + p, mem + from, static_cast<size_t>(iloc_len > 0 ? iloc_len : 0) * sizeof(int32_t));
    mem[p + self_id] = p;
    mem[p + code_position] = ip + 1;
    mem[p + caller] = 0;
    link_child(from, p);
    mem[p + younger_sibling] = 0;
    mem[p + youngest_child] = 0;
    mem[p + parent] = from;
    ip = cell(ip);
}

bool process_frame_chain(bool counts_frame)
{
    int32_t p = id;
    sp = call_slot(p);
    block_cell(p, code_position) = ip;
    for (;;) {
        block_cell(p, scan_cursor) = 0;
        block_cell(p, scan_type) = 0;
        pila[sp] = p;
        const int32_t q = block_cell(p, caller);
        id = q;
        if (!(q & 1)) {
            if (counts_frame) block_cell(ide, frame_done) = 1;
            return true;
        }
        ip = block_cell(q, code_position);
        if (block_cell(p, call_depth) <= 0) {
            block_cell(p, caller) = 0;
            if (counts_frame) block_cell(p, frame_done) = 1;
            return false;
        }
        // A function yields before returning: its caller waits, with its
        // stack saved, and yields in turn to its own caller.
        block_cell(p, caller) = add32(q, 1);
        const int32_t hi = sp;
        sp = call_slot(q);
        guarda_pila(q, sp, hi);
        block_cell(q, status) = status_asleep;
        p = q;
    }
}

bool process_end(int32_t value, bool is_return)
{
    const int32_t p = id;
    sp = call_slot(p);
    pila[sp] = value;
    const int32_t q = block_cell(p, caller);
    id = q;
    elimina_proceso(p);
    if (q & 1) {
        ip = block_cell(q, code_position);
        return false;
    }
    if (is_return && q != 0) actualiza_pila(sub32(q, 1), value);
    block_cell(ide, frame_done) = 1;
    return true;
}

// signal(target, value): a live process id, or a process type.
void bi_signal()
{
    int32_t* a = builtin_params(2);
    const int32_t t = a[0];
    const int32_t s = a[1];
    int32_t result = 0;
    if (is_process(t)) {
        if (mem[t + status] != status_free) {
            signal_one(t, s);
            result = t;
        }
    } else {
        for (int32_t p = id_start; p <= id_end; p += iloc_len)
            if (mem[p + status] != status_free && mem[p + process_type] == t) signal_one(p, s);
    }
    builtin_result(2, result);
}

// get_id(type): the next process of that type in this turn's enumeration.
void bi_get_id()
{
    int32_t& a = builtin_params(1)[0];
    const int32_t t = a;
    const int32_t me = id;
    const int32_t want = static_cast<int32_t>(0u - static_cast<uint32_t>(t));
    int32_t pos;
    if (block_cell(me, scan_cursor) == 0 || block_cell(me, scan_type) != want) {
        block_cell(me, scan_type) = want;
        pos = id_init;
    } else {
        pos = block_cell(me, scan_cursor);
        if (pos > id_end) {
            a = 0;
            return;
        }
        if (pos < id_init) pos = id_init;
    }
    for (; pos <= id_end; pos += iloc_len) {
        if (pos == me) continue;
        const int32_t st = block_cell(pos, status);
        if (block_cell(pos, process_type) == t && (st == status_alive || st == status_frozen)) {
            block_cell(me, scan_cursor) = pos + iloc_len;
            a = pos;
            return;
        }
    }
    block_cell(me, scan_cursor) = pos;
    a = 0;
}

void bi_let_me_alone()
{
    for (int32_t p = id_start; p <= id_end; p += iloc_len)
        if (p != id && mem[p + status] != status_free) mem[p + status] = status_killed;
    builtin_result(0, 0);
}

// exit(message, code): the message is a string value; a character prints
// as that one character (0 as an empty line).
void bi_exit()
{
    const int32_t* a = builtin_params(2);
    const int32_t message = a[0];
    const int32_t code = a[1];
    unload_all_plugins();
    restore_host();
    uint8_t one[2];
    const StrView text = string_value(message, one);
    std::fwrite(text.p, 1, static_cast<size_t>(text.len), stdout);
    std::fputc('\n', stdout);
    qor_exit(code);
}

void procesos_reset()
{
    ide = id2 = id_init = id_start = id_end = id_old = 0;
    iloc_len = iloc_pub_len = iloc = imem = processes = 0;
    old_restore_type = old_dump_type = 0;
    post_process = nullptr;
    frame_end_hook = nullptr;
    pass_chain = pass_over = false;
    reset_saved_stacks();
}
