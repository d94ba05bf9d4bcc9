// The interpreter's dispatch loop and its handlers, with the faults they
// report. This file stays long on purpose: every handler is a label inside
// one function, `run_interpreter`, because the computed-goto dispatch can
// only jump between labels of the same function, and the locals that hold
// ip, sp and id must stay in registers across all of them. What the handlers
// call lives elsewhere: the string, byte and 16-bit work in
// string_instructions.cpp, the trace and the image dump in trace.cpp, the
// threaded form's translation in translate.cpp.
#include "vm/interpreter.h"
#include "vm/arithmetic.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vm/plugin_table.h"
#include "vm/call.h"
#include "vm/errors.h"
#include "vm/interrupt.h"
#include "vm/memory.h"
#include "vm/opcodes.h"
#include "vm/processes.h"
#include "vm/translate.h"
#include "vm/image_strings.h"
#include "vm/string_instructions.h"
#include "vm/trace.h"

using namespace layout;

int32_t ip = 0;
int32_t id = 0;
int32_t inicio_privadas = 0;
int32_t oo = 0;
int64_t exec_budget = 0;
int32_t interp_translate = -1;

namespace {

[[noreturn]] void stack_fault(bool overflow)
{
    runtime_fault(overflow ? "the evaluation stack overflowed" : "the evaluation stack underflowed");
}

[[noreturn]] void code_fault(int32_t at)
{
    runtime_faultf("code position %d lies outside the program's memory", at);
}

// The instruction at `at` must lie wholly in memory (slow path of the fetch).
void check_fetch(int32_t at)
{
    op_at = at;
    if (!cell_range_ok(at, 1)) code_fault(at);
    if (!cell_range_ok(at, opcode_length(mem[at] & 0xFF))) code_fault(at);
}

[[noreturn]] void plugin_slot_fault(int32_t k)
{
    runtime_faultf("plug-in function %d does not exist", k);
}

[[noreturn]] void param_fault(int32_t pc)
{
    runtime_faultf("parameter position %d lies outside the stack", pc);
}

// The next parameter of the running process: pila[param_cursor], advancing it.
int32_t take_param(int32_t pid)
{
    int32_t& cursor = cell(pid + param_cursor);
    const int32_t pc = cursor;
    if (static_cast<uint32_t>(pc) >= static_cast<uint32_t>(stack_cells)) param_fault(pc);
    cursor = pc + 1;
    return pila[pc];
}

}  // namespace

// ---- dispatch ----------------------------------------------------------------
//
// One loop body, instantiated four ways: with or without the instruction
// budget (only fuzzing sets one), and reading opcodes from the cells (plain)
// or handlers from the slots of the threaded form (translate.h). Handlers
// are written once; `VMOP(name)` opens the handler of an opcode and
// `VMFUSED(h)` one of the threaded form's own handlers. With computed goto
// each handler ends in its own jump; the portable build (QORA_SWITCH_DISPATCH)
// dispatches through one `switch` on the handler number instead.
//
// The interpreter keeps ip, sp and id in locals and writes them back to the
// shared registers (SAVE) before anything that can see them: built-ins,
// process mechanics, plug-ins and every error report; LOAD takes them back.
//
// The threaded form keeps these rules:
// - Every slot a dispatch can reach lies in the table: straight-line code
//   stops at the last slots, which leave the threaded form, and every
//   control transfer (jumps, resumption after a call-out) checks its target
//   first (JUMPED). Code near the end of the image or in an extra block runs
//   in the plain loop, which checks every fetch.
// - A fused handler checks the stack and every cell it touches for the whole
//   sequence before it changes anything; when a check fails (a cell outside
//   the image or inside translated code, a stack near its limits, a jump
//   target far away, a budget about to run out) it runs the plain handler of
//   the sequence's first instruction instead, which then reports or handles
//   the case exactly as the plain loop does, naming the same cell.
// - Fused sequences contain no instruction that calls out, so ip, sp and id
//   are never seen half way through one.
// - Every store of the interpreter checks the span of translated cells and
//   resets the slots that depend on a cell it wrote.
//
// Returns true when the chain of processes yielded, false when the run must
// go on in the plain loop (ip, sp and id saved; `budget` is what is left).
template <bool Budgeted, bool Threaded>
static bool run_interpreter(int64_t& budget)
{
    int32_t* const m = mem;
    int32_t* const st = pila;
    const uint32_t n = mem_cells;
    const uint32_t fetch_limit = n - 5;   // below it, an instruction's five cells are all in the image
    int32_t lip = ip;
    int32_t lsp = sp;
    int32_t lid = id;
    int32_t at = lip;

#if defined(QORA_SWITCH_DISPATCH)
    static int32_t slot_code[h_count];   // slot value of each handler: its number
    unsigned h = 0;
#define VMOP(name) case static_cast<unsigned>(h_plain) + static_cast<unsigned>(name):
#define VMFUSED(hn) case hn:
#define GOTO_SLOT(v) do { h = static_cast<unsigned>(v); goto dispatch; } while (0)
#define GOTO_PLAIN(op) do { h = h_plain + static_cast<unsigned>(op); goto dispatch; } while (0)
#else
    static void* labels[256];
    static int32_t slot_code[h_count];   // slot value of each handler: its label's distance from the first
    static bool labels_ready = false;
    const char* const tbase = static_cast<const char*>(&&L_h_translate);
    if (!labels_ready) {
        for (auto& l : labels) l = &&L_op_nop;
#define X(number, name, length) labels[number] = &&L_##name;
        OPCODE_LIST(X)
#undef X
        const auto code_of = [&](void* l) { return static_cast<int32_t>(static_cast<const char*>(l) - tbase); };
        for (int op = 0; op < 256; ++op) slot_code[h_plain + op] = code_of(labels[op]);
        slot_code[h_translate] = 0;
        slot_code[h_far] = code_of(&&L_h_far);
#define X(fam, o) slot_code[h_##fam##_##o] = code_of(&&L_h_##fam##_##o);
#define FAM(fam, OPS, cells, ops) OPS(X, fam)
        FUSED_FAMILIES(FAM)
#undef FAM
#undef X
        labels_ready = true;
    }
#define VMOP(name) L_##name:
#define VMFUSED(hn) L_##hn:
#define GOTO_SLOT(v) goto* (const_cast<char*>(tbase) + (v))
#define GOTO_PLAIN(op) goto* labels[op]
#endif

    // The threaded form's table, its limit and the span of translated cells.
    int32_t* tc = nullptr;
    uint32_t tlimit = 0, tlo = 0, tspan = 0;
    if constexpr (Threaded) {
#if defined(QORA_SWITCH_DISPATCH)
        for (int k = 0; k < h_count; ++k) slot_code[k] = k;
#endif
        static int owner = 0;   // which instance filled the table
        constexpr int me = Budgeted ? 1 : 2;
        if (translate_image != m || translate_cells != n || owner != me) {
            if (n < 16 || !translate_prepare(m, n, slot_code[h_far])) return false;
            owner = me;
        }
        tc = translate_slots;
        tlimit = fetch_limit;
        tlo = translate_lo;
        tspan = translate_span;
    }

#define SAVE() (ip = lip, sp = lsp, id = lid, op_at = at)
#define LOAD() (lip = ip, lsp = sp, lid = id)
    // A checked cell of the image or of an extra block.
#define M(x) (*(static_cast<uint32_t>(x) < n ? &m[x] : (SAVE(), &cell_slow(x))))
    // Stack depth checks: `NEED(k)` before reading the top k values,
    // `ROOM(k)` before pushing k values.
#define NEED(k) \
    if (lsp < (k) - 1) [[unlikely]] { SAVE(); stack_fault(false); }
#define ROOM(k) \
    if (lsp > stack_cells - 1 - (k)) [[unlikely]] { SAVE(); stack_fault(true); }
#define OPERAND (m[lip])
#define COUNT_BUDGET()                                    \
    if constexpr (Budgeted) {                             \
        ++dispatches_executed;                            \
        if (trace_out) [[unlikely]] trace_step(lid, at, lsp); \
        if (--budget == 0) [[unlikely]] {                 \
            SAVE();                                       \
            qor_exit(26);                                 \
        }                                                 \
    }
#define NEXT                                                                  \
    do {                                                                      \
        at = lip;                                                             \
        COUNT_BUDGET();                                                       \
        if constexpr (Threaded) {                                             \
            GOTO_SLOT(tc[lip++]);                                             \
        } else {                                                              \
            if (static_cast<uint32_t>(lip) >= fetch_limit) [[unlikely]] {     \
                SAVE();                                                       \
                check_fetch(lip);                                             \
            }                                                                 \
            GOTO_PLAIN(m[lip++] & 0xFF);                                      \
        }                                                                     \
    } while (0)
    // After a control transfer: a stop asked by a signal (Control+C,
    // SIGTERM) ends the run here, so a loop without a frame statement ends
    // too; a target the table does not reach leaves the threaded form.
#define JUMPED()                                                              \
    if (stop_requested) [[unlikely]] {                                        \
        SAVE();                                                               \
        stop_run();                                                           \
    }                                                                         \
    if constexpr (Threaded) {                                                 \
        if (static_cast<uint32_t>(lip) >= tlimit) [[unlikely]] goto leave;    \
    }
    // After a store into cell x (or cells x .. x + k - 1; bytes from byte
    // address x): slots that depend on the cells are reset.
#define STORED(x)                                                             \
    if constexpr (Threaded) {                                                 \
        if (static_cast<uint32_t>(x) - tlo < tspan) [[unlikely]]              \
            code_stored(x, 1);                                                \
    }
#define STORED_CELLS(x, k)                                                    \
    if constexpr (Threaded) {                                                 \
        if (tspan) code_stored(x, k);                                         \
    }
#define STORED_BYTES(x, k)                                                    \
    if constexpr (Threaded) {                                                 \
        if (tspan && bytes_near_span(x, k, tlo, tspan)) code_stored_bytes(x, k); \
    }

    if constexpr (Threaded) {
        JUMPED();
    }
#if defined(QORA_SWITCH_DISPATCH)
    NEXT;
dispatch:
    switch (h) {
    default:   // unassigned opcodes do nothing
#else
    NEXT;
L_op_nop:      // unassigned opcodes do nothing
#endif
    NEXT;

    // ---- stack, arithmetic and logic ----
VMOP(op_push)    // ... -> ... k
    ROOM(1);
    st[++lsp] = OPERAND;
    ++lip;
    NEXT;
VMOP(op_push2)   // ... -> ... k1 k2
    ROOM(2);
    st[lsp + 1] = m[lip];
    st[lsp + 2] = m[lip + 1];
    lsp += 2;
    lip += 2;
    NEXT;
VMOP(op_push3)
    ROOM(3);
    for (int i = 0; i < 3; ++i) st[lsp + 1 + i] = m[lip + i];
    lsp += 3;
    lip += 3;
    NEXT;
VMOP(op_push4)
    ROOM(4);
    for (int i = 0; i < 4; ++i) st[lsp + 1 + i] = m[lip + i];
    lsp += 4;
    lip += 4;
    NEXT;
VMOP(op_pop)     // ... a -> ...
    NEED(1);
    --lsp;
    NEXT;

#define BINARY(expr)                      \
    {                                     \
        NEED(2);                          \
        const int32_t b = st[lsp];        \
        const int32_t a = st[lsp - 1];    \
        const int32_t r = (expr);         \
        st[--lsp] = r;                    \
    }                                     \
    NEXT;

VMOP(op_or)  BINARY(a | b)
VMOP(op_xor) BINARY(a ^ b)
VMOP(op_and) BINARY(a & b)
VMOP(op_eq)  BINARY(a == b)
VMOP(op_ne)  BINARY(a != b)
VMOP(op_gt)  BINARY(a > b)
VMOP(op_lt)  BINARY(a < b)
VMOP(op_le)  BINARY(a <= b)
VMOP(op_ge)  BINARY(a >= b)
VMOP(op_add) BINARY(add32(a, b))
VMOP(op_sub) BINARY(sub32(a, b))
VMOP(op_mul) BINARY(mul32(a, b))
VMOP(op_quot) BINARY((SAVE(), quot32(a, b)))
VMOP(op_mod)  BINARY((SAVE(), rem32(a, b)))
VMOP(op_shr) BINARY(shr32(a, b))
VMOP(op_shl) BINARY(shl32(a, b))

VMOP(op_neg)     // a -> -a
    NEED(1);
    st[lsp] = sub32(0, st[lsp]);
    NEXT;
VMOP(op_not)     // a -> ~a
    NEED(1);
    st[lsp] = ~st[lsp];
    NEXT;

    // ---- constant operand ----
VMOP(op_add_k)   // a -> a + k
    NEED(1);
    st[lsp] = add32(st[lsp], OPERAND);
    ++lip;
    NEXT;
VMOP(op_sub_k)
    NEED(1);
    st[lsp] = sub32(st[lsp], OPERAND);
    ++lip;
    NEXT;
VMOP(op_mul_k)
    NEED(1);
    st[lsp] = mul32(st[lsp], OPERAND);
    ++lip;
    NEXT;
VMOP(op_quot_k)
    NEED(1);
    SAVE();
    st[lsp] = quot32(st[lsp], OPERAND);
    ++lip;
    NEXT;
VMOP(op_index_k) // a b -> a + k * b
    NEED(2);
    st[lsp - 1] = add32(st[lsp - 1], mul32(OPERAND, st[lsp]));
    --lsp;
    ++lip;
    NEXT;
VMOP(op_field_k) // a -> M[a + k]
    NEED(1);
    st[lsp] = M(add32(st[lsp], OPERAND));
    ++lip;
    NEXT;

    // ---- variables ----
VMOP(op_push_global)       // ... -> ... M[k]
    ROOM(1);
    st[lsp + 1] = M(OPERAND);
    ++lsp;
    ++lip;
    NEXT;
VMOP(op_push_local)        // ... -> ... M[id + k]
    ROOM(1);
    st[lsp + 1] = M(add32(lid, OPERAND));
    ++lsp;
    ++lip;
    NEXT;
VMOP(op_push_local_addr)   // ... -> ... id + k
    ROOM(1);
    st[++lsp] = add32(lid, OPERAND);
    ++lip;
    NEXT;
VMOP(op_push_id)           // ... -> ... id
    ROOM(1);
    st[++lsp] = lid;
    NEXT;
VMOP(op_add_id)            // a -> a + id
    NEED(1);
    st[lsp] = add32(st[lsp], lid);
    NEXT;
VMOP(op_load)              // a -> M[a]
    NEED(1);
    st[lsp] = M(st[lsp]);
    NEXT;
VMOP(op_load_local)        // a -> M[id + a]
    NEED(1);
    st[lsp] = M(add32(lid, st[lsp]));
    NEXT;
VMOP(op_load_indexed)      // a b -> M[a + b]
    NEED(2);
    st[lsp - 1] = M(add32(st[lsp - 1], st[lsp]));
    --lsp;
    NEXT;
VMOP(op_store) {           // a b -> b, M[a] = b
    NEED(2);
    const int32_t a = st[lsp - 1];
    M(a) = st[lsp];
    STORED(a);
    st[lsp - 1] = st[lsp];
    --lsp;
    NEXT;
}
VMOP(op_store_pop) {       // a b -> , M[a] = b
    NEED(2);
    const int32_t a = st[lsp - 1];
    M(a) = st[lsp];
    STORED(a);
    lsp -= 2;
    NEXT;
}
VMOP(op_store_k) {         // a -> , M[a] = k
    NEED(1);
    const int32_t a = st[lsp];
    M(a) = OPERAND;
    STORED(a);
    --lsp;
    ++lip;
    NEXT;
}

    // ---- compound assignment: a b -> new, or a -> value ----
#define STEP(pre, delta)                                   \
    {                                                      \
        NEED(1);                                           \
        const int32_t a = st[lsp];                         \
        int32_t& r = M(a);                                 \
        const int32_t old = r;                             \
        r = add32(old, delta);                             \
        st[lsp] = (pre) ? r : old;                         \
        STORED(a);                                         \
    }                                                      \
    NEXT;
VMOP(op_pre_inc)  STEP(true, 1)
VMOP(op_post_inc) STEP(false, 1)
VMOP(op_pre_dec)  STEP(true, -1)
VMOP(op_post_dec) STEP(false, -1)

#define COMPOUND(expr)                                     \
    {                                                      \
        NEED(2);                                           \
        const int32_t at_cell = st[lsp - 1];               \
        int32_t& r = M(at_cell);                           \
        const int32_t a = r;                               \
        const int32_t b = st[lsp];                         \
        r = (expr);                                        \
        st[--lsp] = r;                                     \
        STORED(at_cell);                                   \
    }                                                      \
    NEXT;
VMOP(op_add_to)  COMPOUND(add32(a, b))
VMOP(op_sub_to)  COMPOUND(sub32(a, b))
VMOP(op_mul_to)  COMPOUND(mul32(a, b))
VMOP(op_quot_to) COMPOUND((SAVE(), quot32(a, b)))
VMOP(op_mod_to)  COMPOUND((SAVE(), rem32(a, b)))
VMOP(op_and_to)  COMPOUND(a & b)
VMOP(op_or_to)   COMPOUND(a | b)
VMOP(op_xor_to)  COMPOUND(a ^ b)
VMOP(op_shr_to)  COMPOUND(shr32(a, b))
VMOP(op_shl_to)  COMPOUND(shl32(a, b))

    // ---- control flow ----
VMOP(op_skip)
    ++lip;
    NEXT;
VMOP(op_jump)
    lip = OPERAND;
    JUMPED();
    NEXT;
VMOP(op_jump_false)        // ... v -> ...
    NEED(1);
    lip = (st[lsp--] & 1) ? lip + 1 : OPERAND;
    JUMPED();
    NEXT;
VMOP(op_case_eq)           // ... s c -> ... s
    NEED(2);
    lip = st[lsp - 1] != st[lsp] ? OPERAND : lip + 1;
    --lsp;
    JUMPED();
    NEXT;
VMOP(op_case_range)        // ... s lo hi -> ... s
    NEED(3);
    lip = (st[lsp - 2] < st[lsp - 1] || st[lsp - 2] > st[lsp]) ? OPERAND : lip + 1;
    lsp -= 2;
    JUMPED();
    NEXT;

    // ---- calls ----
VMOP(op_call_builtin)      // parameters -> result
    SAVE();
    function();
    LOAD();
    JUMPED();
    NEXT;
VMOP(op_call_builtin_drop) // parameters ->
    SAVE();
    function();
    LOAD();
    NEED(1);
    --lsp;
    JUMPED();
    NEXT;
VMOP(op_call_plugin) {
    const int32_t k = OPERAND;
    ++lip;
    if (static_cast<uint32_t>(k) >= static_cast<uint32_t>(kExternSlots)) {
        SAVE();
        plugin_slot_fault(k);
    }
    if (ExternDirs[k]) {
        SAVE();
        ExternDirs[k]();
        LOAD();
        if (lsp < -1 || lsp >= stack_cells) {
            at = lip - 2;
            SAVE();
            runtime_fault("a plug-in function left the stack pointer outside the stack");
        }
    }
    JUMPED();
    NEXT;
}
VMOP(op_load_plugin)
    SAVE();
    load_plugin_instruction(OPERAND);
    LOAD();
    ++lip;
    JUMPED();
    NEXT;

    // ---- processes ----
VMOP(op_call_process)
    SAVE();
    process_call();
    LOAD();
    JUMPED();
    NEXT;
VMOP(op_clone)
    SAVE();
    process_clone();
    LOAD();
    JUMPED();
    NEXT;
VMOP(op_frame)
    SAVE();
    if (process_frame(true)) {
        // The turn is over: go on with the pass's next one here, without
        // leaving and entering the interpreter between turns. Not with a
        // per-turn hook: a plug-in may change the image or the code the
        // loop holds on to.
        if constexpr (Threaded && !Budgeted) {
            if (!pass_chain || post_process || !pass_next_turn()) return true;
        } else {
            return true;
        }
    }
    LOAD();
    JUMPED();
    NEXT;
VMOP(op_frame_n) {
    NEED(1);
    const int32_t pct = st[lsp--];
    SAVE();
    int32_t& acc = cell(id + frame_percent);
    acc = add32(acc, pct);
    STORED(id + frame_percent);
    if (acc > 99) {
        acc -= 100;
        cell(id + frame_done) = 1;
        STORED(id + frame_done);
    }
    if (process_frame(false)) return true;
    LOAD();
    JUMPED();
    NEXT;
}
VMOP(op_end)
    SAVE();
    if (process_end(lid, false)) return true;
    LOAD();
    JUMPED();
    NEXT;
VMOP(op_return) {
    NEED(1);
    const int32_t v = st[lsp];
    SAVE();
    if (process_end(v, true)) return true;
    LOAD();
    JUMPED();
    NEXT;
}

    // ---- prologue ----
VMOP(op_prologue)
    M(add32(lid, process_type)) = OPERAND;
    STORED(add32(lid, process_type));
    inicio_privadas = m[public_local_count];
    ++lip;
    NEXT;
VMOP(op_params) {
    const int32_t k = OPERAND;
    M(add32(lid, param_count)) = k;
    STORED(add32(lid, param_count));
    M(add32(lid, param_cursor)) = sub32(lsp, k) + 1;
    STORED(add32(lid, param_cursor));
    ++lip;
    NEXT;
}
VMOP(op_param_local) {
    SAVE();
    const int32_t v = take_param(lid);
    STORED(add32(lid, param_cursor));
    const int32_t a = add32(lid, OPERAND);
    M(a) = v;
    STORED(a);
    ++lip;
    NEXT;
}
VMOP(op_param_to) {
    NEED(1);
    SAVE();
    const int32_t v = take_param(lid);
    STORED(add32(lid, param_cursor));
    const int32_t a = st[lsp];
    M(a) = v;
    STORED(a);
    --lsp;
    NEXT;
}
VMOP(op_private_init) {
    // Copies the cells between the operand and k to the private locals.
    const int32_t k = OPERAND;
    const int64_t count = static_cast<int64_t>(k) - lip - 1;
    if (count > 0) {
        const int64_t dst = static_cast<int64_t>(lid) + inicio_privadas;
        SAVE();
        if (!cell_range_ok(lip + 1, count)) cell_out_of_range(lip + 1);
        if (!cell_range_ok(dst, count)) cell_out_of_range(dst);
        std::memmove(m + dst, m + lip + 1, static_cast<size_t>(count) * 4);
        STORED_CELLS(dst, count);
        inicio_privadas += static_cast<int32_t>(count);
    }
    lip = k;
    JUMPED();
    NEXT;
}
VMOP(op_private_skip)
    inicio_privadas = add32(inicio_privadas, OPERAND);
    ++lip;
    NEXT;

    // ---- byte elements: c i -> b, c i v -> r ----
#define BYTE_STORED(c, i) STORED_BYTES(static_cast<int64_t>(c) * 4 + (i), 1)
#define HALF_STORED(c, i) STORED_BYTES((static_cast<int64_t>(c) * 2 + (i)) * 2, 2)
VMOP(op_load_8)
    NEED(2);
    SAVE();
    st[lsp - 1] = byte_ref(st[lsp - 1], st[lsp]);
    --lsp;
    NEXT;

#define BYTE_ASSIGN(expr)                                  \
    {                                                      \
        NEED(3);                                           \
        SAVE();                                            \
        uint8_t& r = byte_ref(st[lsp - 2], st[lsp - 1]);   \
        const uint32_t b = r;                              \
        const int32_t v = st[lsp];                         \
        r = static_cast<uint8_t>(expr);                    \
        BYTE_STORED(st[lsp - 2], st[lsp - 1]);             \
        lsp -= 2;                                          \
        st[lsp] = r;                                       \
    }                                                      \
    NEXT;
#define BYTE_STEP(pre, delta)                              \
    {                                                      \
        NEED(2);                                           \
        SAVE();                                            \
        uint8_t& r = byte_ref(st[lsp - 1], st[lsp]);       \
        const uint8_t old = r;                             \
        r = static_cast<uint8_t>(old + (delta));           \
        BYTE_STORED(st[lsp - 1], st[lsp]);                 \
        --lsp;                                             \
        st[lsp] = (pre) ? r : old;                         \
    }                                                      \
    NEXT;
VMOP(op_store_8)    BYTE_ASSIGN((static_cast<void>(b), v))
VMOP(op_pre_inc_8)  BYTE_STEP(true, 1)
VMOP(op_post_inc_8) BYTE_STEP(false, 1)
VMOP(op_pre_dec_8)  BYTE_STEP(true, -1)
VMOP(op_post_dec_8) BYTE_STEP(false, -1)
VMOP(op_add_to_8)   BYTE_ASSIGN(b + static_cast<uint32_t>(v))
VMOP(op_sub_to_8)   BYTE_ASSIGN(b - static_cast<uint32_t>(v))
VMOP(op_mul_to_8)   BYTE_ASSIGN(b * static_cast<uint32_t>(v))
VMOP(op_quot_to_8)  BYTE_ASSIGN(static_cast<uint32_t>(quot32(static_cast<int32_t>(b), v & 255)))
VMOP(op_mod_to_8)   BYTE_ASSIGN(static_cast<uint32_t>(rem32(static_cast<int32_t>(b), v & 255)))
VMOP(op_and_to_8)   BYTE_ASSIGN(b & static_cast<uint32_t>(v))
VMOP(op_or_to_8)    BYTE_ASSIGN(b | (static_cast<uint32_t>(v) & 255))
VMOP(op_xor_to_8)   BYTE_ASSIGN(b ^ (static_cast<uint32_t>(v) & 255))
VMOP(op_shr_to_8)   BYTE_ASSIGN(static_cast<uint32_t>(shr32(static_cast<int32_t>(b), v & 255)))
VMOP(op_shl_to_8)   BYTE_ASSIGN(static_cast<uint32_t>(shl32(static_cast<int32_t>(b), v & 255)))
VMOP(op_param_8) {
    NEED(2);
    SAVE();
    uint8_t& r = byte_ref(st[lsp - 1], st[lsp]);
    r = static_cast<uint8_t>(param_byte_value(take_param(lid)));
    STORED(add32(lid, param_cursor));
    BYTE_STORED(st[lsp - 1], st[lsp]);
    lsp -= 2;
    NEXT;
}

    // ---- 16-bit elements ----
VMOP(op_load_16)
    NEED(2);
    SAVE();
    st[lsp - 1] = half_ref(st[lsp - 1], st[lsp]);
    --lsp;
    NEXT;

#define HALF_ASSIGN(expr)                                  \
    {                                                      \
        NEED(3);                                           \
        SAVE();                                            \
        uint16_t& r = half_ref(st[lsp - 2], st[lsp - 1]);  \
        const uint32_t b = r;                              \
        const int32_t v = st[lsp];                         \
        r = static_cast<uint16_t>(expr);                   \
        HALF_STORED(st[lsp - 2], st[lsp - 1]);             \
        lsp -= 2;                                          \
        st[lsp] = r;                                       \
    }                                                      \
    NEXT;
#define HALF_STEP(pre, delta)                              \
    {                                                      \
        NEED(2);                                           \
        SAVE();                                            \
        uint16_t& r = half_ref(st[lsp - 1], st[lsp]);      \
        const uint16_t old = r;                            \
        r = static_cast<uint16_t>(old + (delta));          \
        HALF_STORED(st[lsp - 1], st[lsp]);                 \
        --lsp;                                             \
        st[lsp] = (pre) ? r : old;                         \
    }                                                      \
    NEXT;
VMOP(op_store_16)    HALF_ASSIGN((static_cast<void>(b), v))
VMOP(op_pre_inc_16)  HALF_STEP(true, 1)
VMOP(op_post_inc_16) HALF_STEP(false, 1)
VMOP(op_pre_dec_16)  HALF_STEP(true, -1)
VMOP(op_post_dec_16) HALF_STEP(false, -1)
VMOP(op_add_to_16)   HALF_ASSIGN(b + static_cast<uint32_t>(v))
VMOP(op_sub_to_16)   HALF_ASSIGN(b - static_cast<uint32_t>(v))
VMOP(op_mul_to_16)   HALF_ASSIGN(b * static_cast<uint32_t>(v))
VMOP(op_quot_to_16)  HALF_ASSIGN(static_cast<uint32_t>(quot32(static_cast<int32_t>(b), v & 65535)))
VMOP(op_mod_to_16)   HALF_ASSIGN(static_cast<uint32_t>(rem32(static_cast<int32_t>(b), v & 65535)))
VMOP(op_and_to_16)   HALF_ASSIGN(b & static_cast<uint32_t>(v))
VMOP(op_or_to_16)    HALF_ASSIGN(b | (static_cast<uint32_t>(v) & 65535))
VMOP(op_xor_to_16)   HALF_ASSIGN(b ^ (static_cast<uint32_t>(v) & 65535))
VMOP(op_shr_to_16)   HALF_ASSIGN(static_cast<uint32_t>(shr32(static_cast<int32_t>(b), v)))
VMOP(op_shl_to_16)   HALF_ASSIGN(static_cast<uint32_t>(shl32(static_cast<int32_t>(b), v)))
VMOP(op_param_16) {
    NEED(2);
    SAVE();
    uint16_t& r = half_ref(st[lsp - 1], st[lsp]);
    r = static_cast<uint16_t>(param_half_value(take_param(lid)));
    STORED(add32(lid, param_cursor));
    HALF_STORED(st[lsp - 1], st[lsp]);
    lsp -= 2;
    NEXT;
}

    // ---- strings ----
    // The destination's bytes written by a string instruction (the length
    // it left plus the NUL, or what the helper recorded).
#define STRING_STORED(d, bytes) STORED_BYTES(static_cast<int64_t>(d) * 4, bytes)
VMOP(op_string_assign)   // d s -> d
    NEED(2);
    SAVE();
    st[lsp - 1] = str_assign(st[lsp - 1], st[lsp]);
    STRING_STORED(st[lsp - 1], int64_t{oo} + 1);
    --lsp;
    NEXT;
VMOP(op_string_append)   // d s -> d
    NEED(2);
    SAVE();
    st[lsp - 1] = str_append(st[lsp - 1], st[lsp]);
    STRING_STORED(st[lsp - 1], int64_t{oo} + 1);
    --lsp;
    NEXT;
VMOP(op_string_concat)   // s t -> r
    NEED(2);
    SAVE();
    st[lsp - 1] = str_concat(st[lsp - 1], st[lsp]);
    STRING_STORED(st[lsp - 1], int64_t{oo} + 1);
    --lsp;
    NEXT;
VMOP(op_string_minus)    // s n -> r
    NEED(2);
    SAVE();
    st[lsp - 1] = str_minus(st[lsp - 1], st[lsp]);
    STRING_STORED(st[lsp - 1], int64_t{temp_string_capacity} + 1);
    --lsp;
    NEXT;
VMOP(op_string_chop)     // d n -> d
    NEED(2);
    SAVE();
    st[lsp - 1] = str_chop(st[lsp - 1], st[lsp]);
    STRING_STORED(st[lsp - 1], str_written);
    --lsp;
    NEXT;
VMOP(op_string_len)      // s -> length
    NEED(1);
    SAVE();
    st[lsp] = str_len(st[lsp]);
    NEXT;

#define STRING_COMPARE(rel)                                        \
    NEED(2);                                                       \
    SAVE();                                                        \
    st[lsp - 1] = string_compare(st[lsp - 1], st[lsp]) rel 0;      \
    --lsp;                                                         \
    NEXT;
VMOP(op_string_eq) STRING_COMPARE(==)
VMOP(op_string_ne) STRING_COMPARE(!=)
VMOP(op_string_gt) STRING_COMPARE(>)
VMOP(op_string_lt) STRING_COMPARE(<)
VMOP(op_string_le) STRING_COMPARE(<=)
VMOP(op_string_ge) STRING_COMPARE(>=)

VMOP(op_string_index_prep)   // d i v -> d i v
    NEED(3);
    SAVE();
    str_index_prep(st[lsp - 2], st[lsp - 1]);
    STRING_STORED(st[lsp - 2], str_written);
    NEXT;
VMOP(op_param_string)        // d ->
    NEED(1);
    SAVE();
    str_assign(st[lsp], take_param(lid));
    STORED(add32(lid, param_cursor));
    STRING_STORED(st[lsp], int64_t{oo} + 1);
    --lsp;
    NEXT;

    // ---- the threaded form's own handlers ----
VMFUSED(h_translate) {
    // First execution of this cell (or of code written since): choose its
    // handler, record it, and run it.
    const int64_t s = lip - 1;
    const Translation t = translate_cell(m, s, tlimit);
    translate_record(s, slot_code[t.handler], t.cover);
    if (t.link >= 0) translate_link(s, t.link);
    ++translate_count[t.handler];
    tlo = translate_lo;
    tspan = translate_span;
    GOTO_SLOT(tc[s]);
}
VMFUSED(h_far)
    // The last cells of the image: the plain loop checks every fetch there.
    --lip;
    if constexpr (Budgeted) {
        ++budget;
        --dispatches_executed;
    }
    goto leave;

    // Fused handlers. `c` points at the sequence's first cell; operands are
    // read from the cells, which a slot's translation covers, so a change to
    // any of them resets the slot. Constant address operands (g, a) were
    // found inside the image when the slot was translated. Every check comes before the first
    // change; a failed one runs the plain handler of the first instruction.
#define FUSED_BEGIN(ops)                                                  \
    if constexpr (!Threaded) goto fallback; /* never reached: less to build */ \
    const int32_t* const c = m + (lip - 1);                               \
    static_cast<void>(c);                                                 \
    if constexpr (Budgeted) {                                             \
        if (budget < (ops)) [[unlikely]] goto fallback;                   \
    }
#define FUSED_DONE(ops)                                                   \
    if constexpr (Budgeted) {                                             \
        budget -= (ops) - 1;                                              \
        fused_ops_executed += (ops);                                      \
        ++fused_dispatches_executed;                                      \
    }
#define READABLE(x) (static_cast<uint32_t>(x) < n)
#define WRITABLE(x) (static_cast<uint32_t>(x) < n && static_cast<uint32_t>(x) - tlo >= tspan)
    // A constant address operand: the translation checked it lies in the
    // image, so only the span of translated cells is left to test.
#define UNSPANNED(x) (static_cast<uint32_t>(x) - tlo >= tspan)
#define ROOM_FOR(k) (lsp <= stack_cells - 1 - (k))
#define HOLDS(k) (lsp >= (k) - 1)
#define CHECK(cond) \
    if (!(cond)) [[unlikely]] goto fallback;
    // The jump of a fused compare-and-branch: to t when the test is false,
    // else on past the `cells` of the sequence.
#define BRANCH(test, t, cells)                                            \
    if (test) {                                                           \
        lip += (cells) - 1;                                               \
    } else {                                                              \
        CHECK(!stop_requested);                                           \
        lip = (t);                                                        \
    }

#define CMP_eq(a, b) ((a) == (b))
#define CMP_ne(a, b) ((a) != (b))
#define CMP_gt(a, b) ((a) > (b))
#define CMP_lt(a, b) ((a) < (b))
#define CMP_le(a, b) ((a) <= (b))
#define CMP_ge(a, b) ((a) >= (b))
#define BIN_or(a, b) ((a) | (b))
#define BIN_xor(a, b) ((a) ^ (b))
#define BIN_and(a, b) ((a) & (b))
#define BIN_eq(a, b) static_cast<int32_t>((a) == (b))
#define BIN_ne(a, b) static_cast<int32_t>((a) != (b))
#define BIN_gt(a, b) static_cast<int32_t>((a) > (b))
#define BIN_lt(a, b) static_cast<int32_t>((a) < (b))
#define BIN_le(a, b) static_cast<int32_t>((a) <= (b))
#define BIN_ge(a, b) static_cast<int32_t>((a) >= (b))
#define BIN_add(a, b) add32(a, b)
#define BIN_sub(a, b) sub32(a, b)
#define BIN_mul(a, b) mul32(a, b)
#define BIN_shr(a, b) shr32(a, b)
#define BIN_shl(a, b) shl32(a, b)
#define TO_add(a, b) add32(a, b)
#define TO_sub(a, b) sub32(a, b)
#define TO_mul(a, b) mul32(a, b)
#define TO_and(a, b) ((a) & (b))
#define TO_or(a, b) ((a) | (b))
#define TO_xor(a, b) ((a) ^ (b))
#define TO_shr(a, b) shr32(a, b)
#define TO_shl(a, b) shl32(a, b)
#define STEP_inc 1
#define STEP_dec (-1)

    // push_global g; push k; cmp; jump_false t
#define H_JF_GK(fam, o)                                                   \
    VMFUSED(h_jf_gk_##o) {                                                \
        FUSED_BEGIN(4);                                                   \
        const int32_t g = c[1];                                           \
        CHECK(ROOM_FOR(2));                                           \
        BRANCH(CMP_##o(m[g], c[3]), c[6], 7);                             \
        FUSED_DONE(4);                                                    \
        NEXT;                                                             \
    }
    // push_local l; push k; cmp; jump_false t
#define H_JF_LK(fam, o)                                                   \
    VMFUSED(h_jf_lk_##o) {                                                \
        FUSED_BEGIN(4);                                                   \
        const int32_t a = add32(lid, c[1]);                               \
        CHECK(ROOM_FOR(2) && READABLE(a));                                \
        BRANCH(CMP_##o(m[a], c[3]), c[6], 7);                             \
        FUSED_DONE(4);                                                    \
        NEXT;                                                             \
    }
    // push_global g; push_global g2; cmp; jump_false t
#define H_JF_GG(fam, o)                                                   \
    VMFUSED(h_jf_gg_##o) {                                                \
        FUSED_BEGIN(4);                                                   \
        const int32_t g = c[1];                                           \
        const int32_t g2 = c[3];                                          \
        CHECK(ROOM_FOR(2));                                               \
        BRANCH(CMP_##o(m[g], m[g2]), c[6], 7);                            \
        FUSED_DONE(4);                                                    \
        NEXT;                                                             \
    }
    // push k; cmp; jump_false t
#define H_JF_K(fam, o)                                                    \
    VMFUSED(h_jf_k_##o) {                                                 \
        FUSED_BEGIN(3);                                                   \
        CHECK(HOLDS(1) && ROOM_FOR(1));                                   \
        BRANCH(CMP_##o(st[lsp], c[1]), c[4], 5);                          \
        --lsp;                                                            \
        FUSED_DONE(3);                                                    \
        NEXT;                                                             \
    }
    // cmp; jump_false t
#define H_JF(fam, o)                                                      \
    VMFUSED(h_jf_##o) {                                                   \
        FUSED_BEGIN(2);                                                   \
        CHECK(HOLDS(2));                                                  \
        BRANCH(CMP_##o(st[lsp - 1], st[lsp]), c[2], 3);                   \
        lsp -= 2;                                                         \
        FUSED_DONE(2);                                                    \
        NEXT;                                                             \
    }
    // push_global g; push k; op
#define H_GK(fam, o)                                                      \
    VMFUSED(h_gk_##o) {                                                   \
        FUSED_BEGIN(3);                                                   \
        const int32_t g = c[1];                                           \
        CHECK(ROOM_FOR(2));                                           \
        st[lsp + 1] = BIN_##o(m[g], c[3]);                                \
        ++lsp;                                                            \
        lip += 4;                                                         \
        FUSED_DONE(3);                                                    \
        NEXT;                                                             \
    }
    // push_local l; push k; op
#define H_LK(fam, o)                                                      \
    VMFUSED(h_lk_##o) {                                                   \
        FUSED_BEGIN(3);                                                   \
        const int32_t a = add32(lid, c[1]);                               \
        CHECK(ROOM_FOR(2) && READABLE(a));                                \
        st[lsp + 1] = BIN_##o(m[a], c[3]);                                \
        ++lsp;                                                            \
        lip += 4;                                                         \
        FUSED_DONE(3);                                                    \
        NEXT;                                                             \
    }
    // push_global g; push_global g2; op
#define H_GG(fam, o)                                                      \
    VMFUSED(h_gg_##o) {                                                   \
        FUSED_BEGIN(3);                                                   \
        const int32_t g = c[1];                                           \
        const int32_t g2 = c[3];                                          \
        CHECK(ROOM_FOR(2));                                               \
        st[lsp + 1] = BIN_##o(m[g], m[g2]);                               \
        ++lsp;                                                            \
        lip += 4;                                                         \
        FUSED_DONE(3);                                                    \
        NEXT;                                                             \
    }
    // push k; op
#define H_K(fam, o)                                                       \
    VMFUSED(h_k_##o) {                                                    \
        FUSED_BEGIN(2);                                                   \
        CHECK(HOLDS(1) && ROOM_FOR(1));                                   \
        st[lsp] = BIN_##o(st[lsp], c[1]);                                 \
        lip += 2;                                                         \
        FUSED_DONE(2);                                                    \
        NEXT;                                                             \
    }
    // push a; push_global g; push k; op
#define H_AGK(fam, o)                                                     \
    VMFUSED(h_agk_##o) {                                                  \
        FUSED_BEGIN(4);                                                   \
        const int32_t g = c[3];                                           \
        CHECK(ROOM_FOR(3));                                           \
        st[lsp + 1] = c[1];                                               \
        st[lsp + 2] = BIN_##o(m[g], c[5]);                                \
        lsp += 2;                                                         \
        lip += 6;                                                         \
        FUSED_DONE(4);                                                    \
        NEXT;                                                             \
    }
    // op_to; pop
#define H_DROP(fam, o)                                                    \
    VMFUSED(h_drop_##o) {                                                 \
        FUSED_BEGIN(2);                                                   \
        CHECK(HOLDS(2));                                                  \
        const int32_t a = st[lsp - 1];                                    \
        CHECK(WRITABLE(a));                                               \
        m[a] = TO_##o(m[a], st[lsp]);                                     \
        lsp -= 2;                                                         \
        lip += 1;                                                         \
        FUSED_DONE(2);                                                    \
        NEXT;                                                             \
    }
    // push a; push k; op_to; pop
#define H_AK(fam, o)                                                      \
    VMFUSED(h_ak_##o) {                                                   \
        FUSED_BEGIN(4);                                                   \
        const int32_t a = c[1];                                           \
        CHECK(ROOM_FOR(2) && UNSPANNED(a));                                \
        m[a] = TO_##o(m[a], c[3]);                                        \
        lip += 5;                                                         \
        FUSED_DONE(4);                                                    \
        NEXT;                                                             \
    }
    // push_local_addr l; push k; op_to; pop
#define H_LAK(fam, o)                                                     \
    VMFUSED(h_lak_##o) {                                                  \
        FUSED_BEGIN(4);                                                   \
        const int32_t a = add32(lid, c[1]);                               \
        CHECK(ROOM_FOR(2) && WRITABLE(a));                                \
        m[a] = TO_##o(m[a], c[3]);                                        \
        lip += 5;                                                         \
        FUSED_DONE(4);                                                    \
        NEXT;                                                             \
    }
    // push a; push_global g; op_to; pop
#define H_AG(fam, o)                                                      \
    VMFUSED(h_ag_##o) {                                                   \
        FUSED_BEGIN(4);                                                   \
        const int32_t a = c[1];                                           \
        const int32_t g = c[3];                                           \
        CHECK(ROOM_FOR(2) && UNSPANNED(a));                                \
        m[a] = TO_##o(m[a], m[g]);                                        \
        lip += 5;                                                         \
        FUSED_DONE(4);                                                    \
        NEXT;                                                             \
    }
    // push a; step; pop
#define H_SA(fam, o)                                                      \
    VMFUSED(h_sa_##o) {                                                   \
        FUSED_BEGIN(3);                                                   \
        const int32_t a = c[1];                                           \
        CHECK(ROOM_FOR(1) && UNSPANNED(a));                                \
        m[a] = add32(m[a], STEP_##o);                                     \
        lip += 3;                                                         \
        FUSED_DONE(3);                                                    \
        NEXT;                                                             \
    }
    // push_local_addr l; step; pop
#define H_SL(fam, o)                                                      \
    VMFUSED(h_sl_##o) {                                                   \
        FUSED_BEGIN(3);                                                   \
        const int32_t a = add32(lid, c[1]);                               \
        CHECK(ROOM_FOR(1) && WRITABLE(a));                                \
        m[a] = add32(m[a], STEP_##o);                                     \
        lip += 3;                                                         \
        FUSED_DONE(3);                                                    \
        NEXT;                                                             \
    }
    // step; pop
#define H_SD(fam, o)                                                      \
    VMFUSED(h_sd_##o) {                                                   \
        FUSED_BEGIN(2);                                                   \
        CHECK(HOLDS(1));                                                  \
        const int32_t a = st[lsp];                                        \
        CHECK(WRITABLE(a));                                               \
        m[a] = add32(m[a], STEP_##o);                                     \
        --lsp;                                                            \
        lip += 1;                                                         \
        FUSED_DONE(2);                                                    \
        NEXT;                                                             \
    }
    // jump t, where the cells at t are a jf_gk (jf_lk): the test at t runs
    // here. The slot is linked to those cells, so they are what they were
    // when it was translated, and t and the test's own target lie in the
    // table.
#define H_JT(fam, o, address)                                     \
    VMFUSED(h_##fam##_##o) {                                              \
        FUSED_BEGIN(5);                                                   \
        const int32_t t = c[1];                                           \
        CHECK(ROOM_FOR(2) && !stop_requested);                            \
        const int32_t* const d = m + t;                                   \
        const int32_t a = (address);                                      \
        CHECK(READABLE(a));                                               \
        lip = CMP_##o(m[a], d[3]) ? t + 7 : d[6];                         \
        FUSED_DONE(5);                                                    \
        NEXT;                                                             \
    }
#define H_JT_GK(fam, o) H_JT(fam, o, d[1])
#define H_JT_LK(fam, o) H_JT(fam, o, add32(lid, d[1]))
    // One turn of a counting loop: the step of the counter (an increment, a
    // decrement, or a compound add or subtract of a constant k or of a
    // global g, whose cell the translation found in the image), the jump
    // back to the loop's test t and that test, a jf_gk (jf_lk) of the same
    // variable, all at once. The new value is compared where it was
    // computed, without reading it back. `len` is the step's cells before
    // its jump; a global's cell was found in the image at translation, so
    // only a local's address needs the full test.
#define H_FOR(fam, o, len, address, ops, value, writable)         \
    VMFUSED(h_##fam##_##o) {                                              \
        FUSED_BEGIN(ops);                                                 \
        const int32_t t = c[(len) + 1];                                   \
        const int32_t* const d = m + t;                                   \
        CHECK(ROOM_FOR(2) && !stop_requested);                            \
        const int32_t a = (address);                                      \
        CHECK(writable(a));                                               \
        const int32_t v = (value);                                        \
        m[a] = v;                                                         \
        lip = CMP_##o(v, d[3]) ? t + 7 : d[6];                            \
        FUSED_DONE(ops);                                                  \
        NEXT;                                                             \
    }
#define H_FS_G_INC(fam, o) H_FOR(fam, o, 4, c[1], 8, add32(m[a], 1), UNSPANNED)
#define H_FS_G_DEC(fam, o) H_FOR(fam, o, 4, c[1], 8, add32(m[a], -1), UNSPANNED)
#define H_FS_L_INC(fam, o) H_FOR(fam, o, 4, add32(lid, c[1]), 8, add32(m[a], 1), WRITABLE)
#define H_FS_L_DEC(fam, o) H_FOR(fam, o, 4, add32(lid, c[1]), 8, add32(m[a], -1), WRITABLE)
#define H_FK_G_ADD(fam, o) H_FOR(fam, o, 6, c[1], 9, add32(m[a], c[3]), UNSPANNED)
#define H_FK_G_SUB(fam, o) H_FOR(fam, o, 6, c[1], 9, sub32(m[a], c[3]), UNSPANNED)
#define H_FK_L_ADD(fam, o) H_FOR(fam, o, 6, add32(lid, c[1]), 9, add32(m[a], c[3]), WRITABLE)
#define H_FK_L_SUB(fam, o) H_FOR(fam, o, 6, add32(lid, c[1]), 9, sub32(m[a], c[3]), WRITABLE)
#define H_FG_G_ADD(fam, o) H_FOR(fam, o, 6, c[1], 9, add32(m[a], m[c[3]]), UNSPANNED)
#define H_FG_G_SUB(fam, o) H_FOR(fam, o, 6, c[1], 9, sub32(m[a], m[c[3]]), UNSPANNED)
#define H_FG_L_ADD(fam, o) H_FOR(fam, o, 6, add32(lid, c[1]), 9, add32(m[a], m[c[3]]), WRITABLE)
#define H_FG_L_SUB(fam, o) H_FOR(fam, o, 6, add32(lid, c[1]), 9, sub32(m[a], m[c[3]]), WRITABLE)

    FUSE_CMP_OPS(H_JF_GK, jf_gk)
    FUSE_CMP_OPS(H_JF_LK, jf_lk)
    FUSE_CMP_OPS(H_JF_GG, jf_gg)
    FUSE_CMP_OPS(H_JF_K, jf_k)
    FUSE_CMP_OPS(H_JF, jf)
    FUSE_CMP_OPS(H_JT_GK, jt_gk)
    FUSE_CMP_OPS(H_JT_LK, jt_lk)
    FUSE_CMP_OPS(H_FS_G_INC, fs_g_inc)
    FUSE_CMP_OPS(H_FS_G_DEC, fs_g_dec)
    FUSE_CMP_OPS(H_FS_L_INC, fs_l_inc)
    FUSE_CMP_OPS(H_FS_L_DEC, fs_l_dec)
    FUSE_CMP_OPS(H_FK_G_ADD, fk_g_add)
    FUSE_CMP_OPS(H_FK_G_SUB, fk_g_sub)
    FUSE_CMP_OPS(H_FK_L_ADD, fk_l_add)
    FUSE_CMP_OPS(H_FK_L_SUB, fk_l_sub)
    FUSE_CMP_OPS(H_FG_G_ADD, fg_g_add)
    FUSE_CMP_OPS(H_FG_G_SUB, fg_g_sub)
    FUSE_CMP_OPS(H_FG_L_ADD, fg_l_add)
    FUSE_CMP_OPS(H_FG_L_SUB, fg_l_sub)
    FUSE_BIN_OPS(H_GK, gk)
    FUSE_BIN_OPS(H_LK, lk)
    FUSE_BIN_OPS(H_GG, gg)
    FUSE_BIN_OPS(H_K, k)
    FUSE_BIN_OPS(H_AGK, agk)
    FUSE_TO_OPS(H_DROP, drop)
    FUSE_TO_OPS(H_AK, ak)
    FUSE_TO_OPS(H_LAK, lak)
    FUSE_TO_OPS(H_AG, ag)
    FUSE_STEP_OPS(H_SA, sa)
    FUSE_STEP_OPS(H_SL, sl)
    FUSE_STEP_OPS(H_SD, sd)

VMFUSED(h_set_ak_one) {      // push a; push k; store_pop
    FUSED_BEGIN(3);
    const int32_t a = c[1];
    CHECK(ROOM_FOR(2) && UNSPANNED(a));
    m[a] = c[3];
    lip += 4;
    FUSED_DONE(3);
    NEXT;
}
VMFUSED(h_set_lk_one) {      // push_local_addr l; push k; store_pop
    FUSED_BEGIN(3);
    const int32_t a = add32(lid, c[1]);
    CHECK(ROOM_FOR(2) && WRITABLE(a));
    m[a] = c[3];
    lip += 4;
    FUSED_DONE(3);
    NEXT;
}
VMFUSED(h_set_ag_one) {      // push a; push_global g; store_pop
    FUSED_BEGIN(3);
    const int32_t a = c[1];
    const int32_t g = c[3];
    CHECK(ROOM_FOR(2) && UNSPANNED(a));
    m[a] = m[g];
    lip += 4;
    FUSED_DONE(3);
    NEXT;
}
VMFUSED(h_idx_set_gk_one) {  // push a; push_global g; add; push k; store_pop
    FUSED_BEGIN(5);
    const int32_t g = c[3];
    CHECK(ROOM_FOR(2));
    const int32_t a = add32(c[1], m[g]);
    CHECK(WRITABLE(a));
    m[a] = c[6];
    lip += 7;
    FUSED_DONE(5);
    NEXT;
}
VMFUSED(h_idx_load_g_one) {  // push a; push_global g; load_indexed
    FUSED_BEGIN(3);
    const int32_t g = c[3];
    CHECK(ROOM_FOR(2));
    const int32_t a = add32(c[1], m[g]);
    CHECK(READABLE(a));
    st[lsp + 1] = m[a];
    ++lsp;
    lip += 4;
    FUSED_DONE(3);
    NEXT;
}
VMFUSED(h_push_kg_one) {     // push k; push_global g
    FUSED_BEGIN(2);
    const int32_t g = c[3];
    CHECK(ROOM_FOR(2));
    st[lsp + 1] = c[1];
    st[lsp + 2] = m[g];
    lsp += 2;
    lip += 3;
    FUSED_DONE(2);
    NEXT;
}
VMFUSED(h_push_gk_one) {     // push_global g; push k
    FUSED_BEGIN(2);
    const int32_t g = c[1];
    CHECK(ROOM_FOR(2));
    st[lsp + 1] = m[g];
    st[lsp + 2] = c[3];
    lsp += 2;
    lip += 3;
    FUSED_DONE(2);
    NEXT;
}
VMFUSED(h_push_gg_one) {     // push_global g; push_global g2
    FUSED_BEGIN(2);
    const int32_t g = c[1];
    const int32_t g2 = c[3];
    CHECK(ROOM_FOR(2));
    st[lsp + 1] = m[g];
    st[lsp + 2] = m[g2];
    lsp += 2;
    lip += 3;
    FUSED_DONE(2);
    NEXT;
}
VMFUSED(h_push_kk_one) {     // push k; push k2
    FUSED_BEGIN(2);
    CHECK(ROOM_FOR(2));
    st[lsp + 1] = c[1];
    st[lsp + 2] = c[3];
    lsp += 2;
    lip += 3;
    FUSED_DONE(2);
    NEXT;
}
VMFUSED(h_push_kl_one) {     // push k; push_local l
    FUSED_BEGIN(2);
    const int32_t a = add32(lid, c[3]);
    CHECK(ROOM_FOR(2) && READABLE(a));
    st[lsp + 1] = c[1];
    st[lsp + 2] = m[a];
    lsp += 2;
    lip += 3;
    FUSED_DONE(2);
    NEXT;
}

VMFUSED(h_entry_one) {       // prologue t; [0]; [private_skip k]; params n; param_local l (0 to 2)
    // The shape was found at translation and the cells have not changed
    // since; the moves never write the cells the entry writes itself.
    FUSED_BEGIN(2);
    const int32_t* q = c + 2;
    const int32_t* const end = c + translate_covers[lip - 1];
    int ops = 2;
    if ((q[0] & 0xFF) == 0) ++q, ++ops;
    int32_t skip = 0;
    if ((q[0] & 0xFF) == op_private_skip) skip = q[1], q += 2, ++ops;
    const int32_t count = q[1];
    q += 2;
    const int moves = static_cast<int>(end - q) / 2;
    ops += moves;
    const int32_t first = sub32(lsp, count) + 1;   // the first parameter's stack cell
    if constexpr (Budgeted) {
        if (budget < ops) goto fallback;
    }
    CHECK(WRITABLE(add32(lid, process_type)) && WRITABLE(add32(lid, param_count)) && WRITABLE(add32(lid, param_cursor)));
    CHECK(moves == 0 || (static_cast<uint32_t>(first) < static_cast<uint32_t>(stack_cells) - 1
                         && WRITABLE(add32(lid, q[1])) && (moves < 2 || WRITABLE(add32(lid, q[3])))));
    m[lid + process_type] = c[1];
    inicio_privadas = add32(m[public_local_count], skip);
    m[lid + param_count] = count;
    m[lid + param_cursor] = add32(first, moves);
    for (int k = 0; k < moves; ++k) m[add32(lid, q[2 * k + 1])] = st[first + k];
    lip = static_cast<int32_t>(end - m);
    FUSED_DONE(ops);
    NEXT;
}

#if defined(QORA_SWITCH_DISPATCH)
    }   // switch
#endif

fallback:
    // A fused handler met a rare case: its first instruction runs plain
    // (lip is still just past its opcode cell).
    GOTO_PLAIN(m[lip - 1] & 0xFF);

leave:
    SAVE();
    return false;

#undef SAVE
#undef LOAD
#undef M
#undef NEED
#undef ROOM
#undef OPERAND
#undef NEXT
#undef VMOP
#undef VMFUSED
#undef GOTO_SLOT
#undef GOTO_PLAIN
}


void nucleo_exec()
{
#if !defined(QORA_BUDGET_ONLY)
    // The usual turn: translated, no budget, no trace (what the branches
    // below choose then, without their bookkeeping).
    if (interp_translate > 0 && exec_budget <= 0 && trace_read && !trace_out) [[likely]] {
        int64_t budget = INT64_MAX;
        if (!run_interpreter<false, true>(budget)) run_interpreter<false, false>(budget);
        return;
    }
#endif
    if (interp_translate < 0) {
        const char* v = std::getenv("QORA_TRANSLATE");
        interp_translate = v && v[0] == '0' && v[1] == 0 ? 0 : 1;
        image_dump_setup();
    }
    if (!trace_read) trace_open();
    int64_t budget = exec_budget > 0 ? exec_budget : INT64_MAX;
    // What this turn leaves of the budget is the next turn's: it counts over
    // the whole run (an exhausted budget has already ended the run).
    struct KeepBudget {
        int64_t& left;
        ~KeepBudget()
        {
            if (exec_budget > 0) exec_budget = left > 0 ? left : 1;
        }
    } keep_budget{budget};
#if defined(QORA_BUDGET_ONLY)
    // Fuzz builds make only the budgeted instances (half the code to build);
    // without a budget set they run with one that never ends.
    if (interp_translate && run_interpreter<true, true>(budget)) return;
    run_interpreter<true, false>(budget);
#else
    if (trace_out) {
        run_interpreter<true, false>(budget);   // the plain loop, traced
    } else if (exec_budget > 0) {
        if (interp_translate && run_interpreter<true, true>(budget)) return;
        run_interpreter<true, false>(budget);
    } else {
        if (interp_translate && run_interpreter<false, true>(budget)) return;
        run_interpreter<false, false>(budget);
    }
#endif
}

void interp_reset()
{
    trace_reset();
    ip = id = inicio_privadas = oo = 0;
    exec_budget = 0;
}
