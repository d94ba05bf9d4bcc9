/*
 * Executes bytecode from the memory image on the evaluation stack pila. nucleo_exec picks one of
 * two instances of run_interpreter, which starts from ip, sp and id and jumps from handler to
 * handler through a label table until a process function reports that the turn is over. The
 * helpers before it do the string, byte and 16-bit work and the parameter reads. Stack overflow,
 * stack underflow and a zero divisor end the run through runtime_fault. The shared registers must
 * be set before nucleo_exec is called.
 */
#include "vm/interp.h"
#include "vm/arith.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "vm/plugin_table.h"
#include "vm/call.h"
#include "vm/errors.h"
#include "vm/mem.h"
#include "vm/opcodes.h"
#include "vm/procesos.h"
#include "vm/vmstring.h"

using namespace layout;

int32_t ip = 0;
int32_t id = 0;
// Offset from id of the next private local to fill; op_prologue sets it, and op_private_init and
// op_private_skip move it on.
int32_t inicio_privadas = 0;
int32_t oo = 0;
// Instruction budget when positive; zero or less runs without a limit. A budget of 3 executes two
// instructions, because the third fetch brings the counter to 0 and ends the run.
int64_t exec_budget = 0;

int32_t quot32(int32_t a, int32_t b)
{
    if (b == 0) [[unlikely]] runtime_fault("division by zero");
    // INT32_MIN / -1 overflows in C++, so the negation is done unsigned and wraps: -2147483648
    // stays as it is, and 7 gives -7.
    if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

int32_t rem32(int32_t a, int32_t b)
{
    if (b == 0) [[unlikely]] runtime_fault("remainder of a division by zero");
    // A remainder by -1 is 0 for every a; answering here avoids INT32_MIN % -1, which is
    // undefined.
    if (b == -1) return 0;
    return a % b;
}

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
    // op_at is set first so that either fault names this instruction. The opcode cell is checked
    // alone before its low byte is read to find the full length.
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
    // The unsigned comparison rejects a negative cursor too. The cursor is a reference into the
    // process's own cell, so the step below is kept there and successive calls walk up the stack.
    if (static_cast<uint32_t>(pc) >= static_cast<uint32_t>(stack_cells)) param_fault(pc);
    cursor = pc + 1;
    return pila[pc];
}

// ---- string instructions -------------------------------------------------

// Byte buffer for results before they are copied into their destination,
// which may be one of the operands.
uint8_t scratch[2 * temp_string_capacity + 8];

int32_t str_assign(int32_t d, int32_t s)
{
    uint8_t one[2];
    const StrView v = string_value(s, one);
    // string_store moves the bytes with memmove, so s may overlap d. oo receives the length after
    // cutting to the capacity.
    oo = string_store(d, v.p, v.len);
    return d;
}

int32_t str_append(int32_t d, int32_t s)
{
    const StrView dv = string_at(d);
    const int32_t cap = string_capacity(d);
    uint8_t one[2];
    const StrView sv = string_value(s, one);
    int64_t add = sv.len;
    // With capacity 10 and 8 bytes present, appending 5 copies only 2. A destination without a NUL
    // is longer than its capacity, which makes add negative and leaves its bytes untouched.
    if (dv.len + add > cap) add = cap - dv.len;
    if (add > 0) {
        uint8_t* dst = memb + static_cast<int64_t>(d) * 4 + dv.len;
        // Appending a string to itself works because both lengths were taken before the first
        // copied byte replaces the old NUL.
        std::memmove(dst, sv.p, static_cast<size_t>(add));
        dst[add] = 0;
    }
    oo = dv.len + static_cast<int32_t>(add > 0 ? add : 0);
    return d;
}

int32_t str_concat(int32_t s, int32_t t)
{
    // A character operand contributes exactly its one byte, so a character 0
    // on the left ends the result at once.
    size_t n = 0;
    auto put = [&](int32_t v) {
        if (static_cast<uint32_t>(v) <= 255) {
            if (n < temp_string_capacity) scratch[n++] = static_cast<uint8_t>(v);
            return;
        }
        const StrView sv = string_at(v);
        // n never passes temp_string_capacity, so the difference cannot wrap; bytes that do not
        // fit are dropped.
        const size_t k = std::min<size_t>(static_cast<size_t>(sv.len), temp_string_capacity - n);
        std::memcpy(scratch + n, sv.p, k);
        n += k;
    };
    put(s);
    put(t);
    const void* nul = std::memchr(scratch, 0, n);
    const size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - scratch) : n;
    // The temporary is taken only after both operands were copied out, since an operand may itself
    // live in that buffer.
    const int32_t r = next_temp_string();
    oo = string_store(r, scratch, static_cast<int64_t>(len));
    return r;
}

int32_t str_minus(int32_t s, int32_t& n)
{
    const StrView sv = string_at(s);
    const int32_t len = sv.len;
    oo = len;
    const int32_t r = next_temp_string();
    if (len > temp_string_capacity) {
        string_store(r, sv.p, 0);
        return r;
    }
    std::memcpy(scratch, sv.p, static_cast<size_t>(len));
    int64_t keep = len;
    if (n > 0) {
        // A positive n drops characters from the end: length 5 with n 2 keeps 3, and with n 7
        // keeps none. A negative n pads with spaces instead, so length 5 with n -3 gives 8.
        keep = n < len ? len - n : 0;
    } else if (n < 0) {
        // Widened to 64 bits so that subtracting a very negative n cannot overflow before the
        // limit is applied.
        int64_t target = static_cast<int64_t>(len) - n;
        if (target > 1025) target = 1025;
        if (len < 1025) {
            std::memset(scratch + len, ' ', static_cast<size_t>(target - len));
            keep = target;
        }
        n = static_cast<int32_t>(target);
    }
    string_store(r, scratch, keep);
    return r;
}

int32_t str_chop(int32_t d, int32_t n)
{
    const StrView dv = string_at(d);
    const int32_t len = dv.len;
    uint8_t* p = memb + static_cast<int64_t>(d) * 4;
    if (n > 0) {
        // Cutting only places a new NUL; an n of at least the whole length puts it at byte 0 and
        // empties the string.
        p[n < len ? len - n : 0] = 0;
    } else if (n < 0) {
        const int32_t cap = string_capacity(d);
        int64_t target = static_cast<int64_t>(len) - n;
        // Padding stops at the capacity: length 5 with n -3 and capacity 7 ends at 7. A target
        // that is not beyond the present length writes nothing.
        if (target > cap) target = cap;
        if (target > len) {
            std::memset(p + len, ' ', static_cast<size_t>(target - len));
            p[target] = 0;
        }
    }
    // oo receives the length from before the change, whereas str_assign and str_append give the
    // new one.
    oo = len;
    return d;
}

void str_index_prep(int32_t d, int32_t i)
{
    const StrView dv = string_at(d);
    const int32_t len = dv.len;
    oo = len;
    if (i < len || i < 0) return;
    const int32_t cap = string_capacity(d);   // storage holds cap + 1 bytes
    if (static_cast<int64_t>(i) + 1 > cap) return;   // the NUL would not fit
    uint8_t* p = memb + static_cast<int64_t>(d) * 4;
    // For length 3 and index 5, bytes 3 and 4 become spaces and the NUL goes to byte 6. Byte 5
    // itself is not written here. When the index equals the length there is no gap, and only the
    // NUL moves on.
    if (i > len) std::memset(p + len, ' ', static_cast<size_t>(i - len));
    p[i + 1] = 0;
}

int32_t str_len(int32_t s)
{
    oo = static_cast<uint32_t>(s) <= 255 ? 1 : string_at(s).len;
    return oo;
}

// ---- byte and 16-bit elements --------------------------------------------

inline uint8_t& byte_ref(int32_t c, int32_t i)
{
    // Elements count in bytes from the start of cell c, so c 300 with i 5 is byte 1205. The sum is
    // made in 64 bits so it cannot wrap, and a negative address turns huge in the unsigned
    // comparison and goes to byte_at.
    const int64_t a = static_cast<int64_t>(c) * 4 + i;
    if (static_cast<uint64_t>(a) < static_cast<uint64_t>(mem_cells) * 4) [[likely]]
        return memb[a];
    return byte_at(a);
}

inline uint16_t& half_ref(int32_t c, int32_t i)
{
    // Two elements fit in a cell, so c 300 with i 5 is element 605.
    const int64_t h = static_cast<int64_t>(c) * 2 + i;
    if (static_cast<uint64_t>(h) < static_cast<uint64_t>(mem_cells) * 2) [[likely]]
        return memw[h];
    return half_at(h);
}

int32_t param_byte_value(int32_t p)
{
    // A value up to 255 is the byte itself, a larger one within the index range stands for the
    // first byte of that cell, and anything else is truncated, so -1 gives 255.
    if (static_cast<uint32_t>(p) <= 255) return p;
    if (p >= 256 && p <= imem_max + 1031) return memb[static_cast<int64_t>(p) * 4];
    return p & 255;
}

int32_t param_half_value(int32_t p)
{
    if (static_cast<uint32_t>(p) <= 255) return p;
    if (p >= 256 && p <= imem_max + 1031) return memw[static_cast<int64_t>(p) * 2];
    return p & 65535;
}

}  // namespace

// The interpreter keeps ip, sp and id in locals and writes them back to the
// shared registers (SAVE) before anything that can see them: built-ins,
// process mechanics, plug-ins and every error report; LOAD takes them back.
// The instruction budget exists only in the instance fuzzing uses.
template <bool Budgeted>
static void run_interpreter()
{
    // mem, pila and mem_cells are read once per turn. Nothing called from a handler may replace
    // them while the turn runs, or the handlers would go on using the old ones.
    int32_t* const m = mem;
    int32_t* const st = pila;
    const uint32_t n = mem_cells;
    const uint32_t fetch_limit = n - 5;   // below it, an instruction's five cells are all in the image
    int32_t lip = ip;
    int32_t lsp = sp;
    int32_t lid = id;
    int32_t at = lip;
    int64_t budget = exec_budget > 0 ? exec_budget : INT64_MAX;
    // What this turn leaves of the budget is the next turn's: it counts over
    // the whole run.
    struct KeepBudget {
        int64_t& left;
        ~KeepBudget()
        {
            // The destructor covers every return below. The count is still positive there, because
            // reaching 0 ends the run, so the next nucleo_exec picks the budgeted instance again.
            if constexpr (Budgeted) exec_budget = left;
        }
    } keep_budget{budget};

// op_at takes at, the opcode's cell, because lip has already moved past it when a handler runs.
#define SAVE() (ip = lip, sp = lsp, id = lid, op_at = at)
#define LOAD() (lip = ip, lsp = sp, lid = id)
    // A checked cell of the image or of an extra block.
#define M(x) (*(static_cast<uint32_t>(x) < n ? &m[x] : (SAVE(), &cell_slow(x))))
    // Stack depth checks: `NEED(k)` before reading the top k values,
    // `ROOM(k)` before pushing k values.
#define NEED(k) \
    if (lsp < (k) - 1) [[unlikely]] { SAVE(); stack_fault(false); }
// An empty stack has lsp -1 and the last usable index is stack_cells - 1. With 10 cells, ROOM(2)
// passes at lsp 7 and faults at 8.
#define ROOM(k) \
    if (lsp > stack_cells - 1 - (k)) [[unlikely]] { SAVE(); stack_fault(true); }
// The fetch leaves lip on the cell after the opcode. Reading the operand does not advance lip; the
// handler must step over it or replace lip, otherwise the operand would be run as an instruction.
#define OPERAND (m[lip])
#define FAULT_IF_BUDGET()                                 \
    if constexpr (Budgeted) {                             \
        if (--budget == 0) [[unlikely]] {                 \
            SAVE();                                       \
            qor_exit(26);                                 \
        }                                                 \
    }
// The dispatch is expanded in each handler, so control passes straight to the next one without a
// central loop. Only the low byte of the cell selects the label. The fetch check covers the
// operands as well, which is why handlers read them without a check of their own.
#define NEXT                                                        \
    do {                                                            \
        at = lip;                                                   \
        FAULT_IF_BUDGET();                                          \
        if (static_cast<uint32_t>(lip) >= fetch_limit) [[unlikely]] \
            check_fetch(lip);                                       \
        goto* labels[m[lip++] & 0xFF];                              \
    } while (0)

    static void* labels[256];
    static bool labels_ready = false;
    if (!labels_ready) {
        // Opcodes missing from the list go to L_nop and are passed over as one cell. The table is
        // static within each template instance, so each instance fills its own on first use with
        // the addresses of its own labels.
        for (auto& l : labels) l = &&L_nop;
#define X(number, name, length) labels[number] = &&L_##name;
        OPCODE_LIST(X)
#undef X
        labels_ready = true;
    }

    NEXT;

L_nop:
    NEXT;

    // ---- stack, arithmetic and logic ----
L_op_push:    // ... -> ... k
    ROOM(1);
    st[++lsp] = OPERAND;
    ++lip;
    NEXT;
L_op_push2:   // ... -> ... k1 k2
    ROOM(2);
    st[lsp + 1] = m[lip];
    st[lsp + 2] = m[lip + 1];
    lsp += 2;
    lip += 2;
    NEXT;
L_op_push3:
    ROOM(3);
    for (int i = 0; i < 3; ++i) st[lsp + 1 + i] = m[lip + i];
    lsp += 3;
    lip += 3;
    NEXT;
L_op_push4:
    ROOM(4);
    for (int i = 0; i < 4; ++i) st[lsp + 1 + i] = m[lip + i];
    lsp += 4;
    lip += 4;
    NEXT;
L_op_pop:     // ... a -> ...
    NEED(1);
    --lsp;
    NEXT;

// The top of the stack is the right operand, so 7 then 3 subtracts to 4. The result is computed
// before lsp drops, and the SAVE in the division cases therefore records a stack with both
// operands still on it.
#define BINARY(expr)                      \
    {                                     \
        NEED(2);                          \
        const int32_t b = st[lsp];        \
        const int32_t a = st[lsp - 1];    \
        const int32_t r = (expr);         \
        st[--lsp] = r;                    \
    }                                     \
    NEXT;

L_op_or:  BINARY(a | b)
L_op_xor: BINARY(a ^ b)
L_op_and: BINARY(a & b)
L_op_eq:  BINARY(a == b)
L_op_ne:  BINARY(a != b)
L_op_gt:  BINARY(a > b)
L_op_lt:  BINARY(a < b)
L_op_le:  BINARY(a <= b)
L_op_ge:  BINARY(a >= b)
L_op_add: BINARY(add32(a, b))
L_op_sub: BINARY(sub32(a, b))
L_op_mul: BINARY(mul32(a, b))
L_op_quot: BINARY((SAVE(), quot32(a, b)))
L_op_mod:  BINARY((SAVE(), rem32(a, b)))
L_op_shr: BINARY(shr32(a, b))
L_op_shl: BINARY(shl32(a, b))

L_op_neg:     // a -> -a
    NEED(1);
    st[lsp] = sub32(0, st[lsp]);
    NEXT;
L_op_not:     // a -> ~a
    NEED(1);
    st[lsp] = ~st[lsp];
    NEXT;

    // ---- constant operand ----
L_op_add_k:   // a -> a + k
    NEED(1);
    st[lsp] = add32(st[lsp], OPERAND);
    ++lip;
    NEXT;
L_op_sub_k:
    NEED(1);
    st[lsp] = sub32(st[lsp], OPERAND);
    ++lip;
    NEXT;
L_op_mul_k:
    NEED(1);
    st[lsp] = mul32(st[lsp], OPERAND);
    ++lip;
    NEXT;
L_op_quot_k:
    NEED(1);
    SAVE();
    st[lsp] = quot32(st[lsp], OPERAND);
    ++lip;
    NEXT;
L_op_index_k: // a b -> a + k * b
    NEED(2);
    // Addresses an array element: base 1000, element size 4 and index 3 give 1012. Only the
    // address is left; nothing is read from it here.
    st[lsp - 1] = add32(st[lsp - 1], mul32(OPERAND, st[lsp]));
    --lsp;
    ++lip;
    NEXT;
L_op_field_k: // a -> M[a + k]
    NEED(1);
    st[lsp] = M(add32(st[lsp], OPERAND));
    ++lip;
    NEXT;

    // ---- variables ----
L_op_push_global:       // ... -> ... M[k]
    ROOM(1);
    // lsp rises in a separate step because M may save the registers midway, when the new value is
    // not on the stack yet. M also evaluates its argument twice, so an argument with a side effect
    // such as ++lip would act twice.
    st[lsp + 1] = M(OPERAND);
    ++lsp;
    ++lip;
    NEXT;
L_op_push_local:        // ... -> ... M[id + k]
    ROOM(1);
    st[lsp + 1] = M(add32(lid, OPERAND));
    ++lsp;
    ++lip;
    NEXT;
L_op_push_local_addr:   // ... -> ... id + k
    ROOM(1);
    st[++lsp] = add32(lid, OPERAND);
    ++lip;
    NEXT;
L_op_push_id:           // ... -> ... id
    ROOM(1);
    st[++lsp] = lid;
    NEXT;
L_op_add_id:            // a -> a + id
    NEED(1);
    st[lsp] = add32(st[lsp], lid);
    NEXT;
L_op_load:              // a -> M[a]
    NEED(1);
    st[lsp] = M(st[lsp]);
    NEXT;
L_op_load_local:        // a -> M[id + a]
    NEED(1);
    st[lsp] = M(add32(lid, st[lsp]));
    NEXT;
L_op_load_indexed:      // a b -> M[a + b]
    NEED(2);
    st[lsp - 1] = M(add32(st[lsp - 1], st[lsp]));
    --lsp;
    NEXT;
L_op_store:             // a b -> b, M[a] = b
    NEED(2);
    M(st[lsp - 1]) = st[lsp];
    // The stored value takes the address's place as the result, so an assignment can be used
    // inside a larger expression.
    st[lsp - 1] = st[lsp];
    --lsp;
    NEXT;
L_op_store_pop:         // a b -> , M[a] = b
    NEED(2);
    M(st[lsp - 1]) = st[lsp];
    lsp -= 2;
    NEXT;
L_op_store_k:           // a -> , M[a] = k
    NEED(1);
    M(st[lsp]) = OPERAND;
    --lsp;
    ++lip;
    NEXT;

    // ---- compound assignment: a b -> new, or a -> value ----
#define STEP(pre, delta)                                   \
    {                                                      \
        NEED(1);                                           \
        int32_t& r = M(st[lsp]);                           \
        const int32_t old = r;                             \
        r = add32(old, delta);                             \
        st[lsp] = (pre) ? r : old;                         \
    }                                                      \
    NEXT;
// The cell is changed in place and the stack keeps either the new or the old value: from 7, both
// increments store 8, but the pre form leaves 8 and the post form leaves 7.
L_op_pre_inc:  STEP(true, 1)
L_op_post_inc: STEP(false, 1)
L_op_pre_dec:  STEP(true, -1)
L_op_post_dec: STEP(false, -1)

#define COMPOUND(expr)                                     \
    {                                                      \
        NEED(2);                                           \
        int32_t& r = M(st[lsp - 1]);                       \
        const int32_t a = r;                               \
        const int32_t b = st[lsp];                         \
        r = (expr);                                        \
        st[--lsp] = r;                                     \
    }                                                      \
    NEXT;
L_op_add_to:  COMPOUND(add32(a, b))
L_op_sub_to:  COMPOUND(sub32(a, b))
L_op_mul_to:  COMPOUND(mul32(a, b))
L_op_quot_to: COMPOUND((SAVE(), quot32(a, b)))
L_op_mod_to:  COMPOUND((SAVE(), rem32(a, b)))
L_op_and_to:  COMPOUND(a & b)
L_op_or_to:   COMPOUND(a | b)
L_op_xor_to:  COMPOUND(a ^ b)
L_op_shr_to:  COMPOUND(shr32(a, b))
L_op_shl_to:  COMPOUND(shl32(a, b))

    // ---- control flow ----
L_op_skip:
    ++lip;
    NEXT;
L_op_jump:
    lip = OPERAND;
    NEXT;
L_op_jump_false:        // ... v -> ...
    NEED(1);
    // Only bit 0 decides: 3 goes on with the next instruction, while 2 jumps just as 0 does.
    lip = (st[lsp--] & 1) ? lip + 1 : OPERAND;
    NEXT;
L_op_case_eq:           // ... s c -> ... s
    NEED(2);
    // The value being matched stays on the stack in both outcomes, so a following case can test it
    // again; only the case constant is dropped.
    lip = st[lsp - 1] != st[lsp] ? OPERAND : lip + 1;
    --lsp;
    NEXT;
L_op_case_range:        // ... s lo hi -> ... s
    NEED(3);
    // Both bounds belong to the range, so 5 and 9 both match 5..9. If lo is above hi, nothing
    // matches.
    lip = (st[lsp - 2] < st[lsp - 1] || st[lsp - 2] > st[lsp]) ? OPERAND : lip + 1;
    lsp -= 2;
    NEXT;

    // ---- calls ----
L_op_call_builtin:      // parameters -> result
    SAVE();
    function();
    LOAD();
    NEXT;
L_op_call_builtin_drop: // parameters ->
    SAVE();
    function();
    LOAD();
    // The check comes after LOAD because it concerns the result left by the built-in, not its
    // parameters.
    NEED(1);
    --lsp;
    NEXT;
L_op_call_plugin: {
    const int32_t k = OPERAND;
    ++lip;
    if (static_cast<uint32_t>(k) >= static_cast<uint32_t>(kExternSlots)) {
        SAVE();
        plugin_slot_fault(k);
    }
    // An empty slot does nothing, and the stack stays as it was, parameters included.
    if (ExternDirs[k]) {
        SAVE();
        ExternDirs[k]();
        LOAD();
        // -1 is the empty stack and is allowed. NEED tests only the lower end and ROOM only the
        // upper, so a stray pointer has to be caught here before later handlers index pila with
        // it.
        if (lsp < -1 || lsp >= stack_cells) {
            // Two cells back from lip, past the operand, is the opcode, so the fault names the
            // call itself.
            at = lip - 2;
            SAVE();
            runtime_fault("a plug-in function left the stack pointer outside the stack");
        }
    }
    NEXT;
}
L_op_load_plugin:
    SAVE();
    load_plugin_instruction(OPERAND);
    LOAD();
    ++lip;
    NEXT;

    // ---- processes ----
L_op_call_process:
    SAVE();
    process_call();
    LOAD();
    NEXT;
L_op_clone:
    SAVE();
    process_clone();
    LOAD();
    NEXT;
L_op_frame:
    SAVE();
    // A true result ends the turn without LOAD, leaving the shared registers as process_frame set
    // them. Otherwise execution continues from the ip, sp and id it left.
    if (process_frame(true)) return;
    LOAD();
    NEXT;
L_op_frame_n: {
    NEED(1);
    // The percentage is popped before SAVE, so the saved sp no longer includes it.
    const int32_t pct = st[lsp--];
    SAVE();
    int32_t& acc = cell(id + frame_percent);
    acc = add32(acc, pct);
    // Percentages add up over several calls: 60 and then 60 make 120, which sets frame_done and
    // carries 20 over. Below 100 the flag is not touched here.
    if (acc > 99) {
        acc -= 100;
        cell(id + frame_done) = 1;
    }
    if (process_frame(false)) return;
    LOAD();
    NEXT;
}
L_op_end:
    SAVE();
    // The process's own id is handed over as the value; op_return hands over the top of the stack
    // instead.
    if (process_end(lid, false)) return;
    LOAD();
    NEXT;
L_op_return: {
    NEED(1);
    const int32_t v = st[lsp];
    SAVE();
    if (process_end(v, true)) return;
    LOAD();
    NEXT;
}

    // ---- prologue ----
L_op_prologue:
    M(add32(lid, process_type)) = OPERAND;
    inicio_privadas = m[public_local_count];
    ++lip;
    NEXT;
L_op_params: {
    const int32_t k = OPERAND;
    M(add32(lid, param_count)) = k;
    // The parameters are the top k entries. With lsp 9 and k 3 the cursor starts at 7, and three
    // calls of take_param read 7, 8 and 9. Nothing is popped here.
    M(add32(lid, param_cursor)) = sub32(lsp, k) + 1;
    ++lip;
    NEXT;
}
L_op_param_local: {
    SAVE();
    // op_params must have run first, since it sets the cursor that take_param reads and advances.
    const int32_t v = take_param(lid);
    M(add32(lid, OPERAND)) = v;
    ++lip;
    NEXT;
}
L_op_param_to: {
    NEED(1);
    SAVE();
    const int32_t v = take_param(lid);
    M(st[lsp]) = v;
    --lsp;
    NEXT;
}
L_op_private_init: {
    // Copies the cells between the operand and k to the private locals.
    const int32_t k = OPERAND;
    // With the operand in cell 100 and k 104, count is 3 and cells 101 to 103 are copied. These
    // cells are data lying among the code, so lip goes to k even when nothing is copied.
    const int64_t count = static_cast<int64_t>(k) - lip - 1;
    if (count > 0) {
        const int64_t dst = static_cast<int64_t>(lid) + inicio_privadas;
        SAVE();
        // memmove bypasses the per-cell check of M, so the whole source and destination ranges are
        // checked beforehand.
        if (!cell_range_ok(lip + 1, count)) cell_out_of_range(lip + 1);
        if (!cell_range_ok(dst, count)) cell_out_of_range(dst);
        std::memmove(m + dst, m + lip + 1, static_cast<size_t>(count) * 4);
        inicio_privadas += static_cast<int32_t>(count);
    }
    lip = k;
    NEXT;
}
L_op_private_skip:
    // Passes over private locals without writing them, so that the next op_private_init fills the
    // ones behind.
    inicio_privadas = add32(inicio_privadas, OPERAND);
    ++lip;
    NEXT;

    // ---- byte elements: c i -> b, c i v -> r ----
L_op_load_8:
    NEED(2);
    SAVE();
    // The byte is widened without a sign, so 200 stays 200.
    st[lsp - 1] = byte_ref(st[lsp - 1], st[lsp]);
    --lsp;
    NEXT;

// The expression is worked out in 32 bits and cut on storing, and the result is the stored byte:
// 250 + 10 leaves 4. The division and remainder forms mask v to 8 bits first, so a divisor of 256
// counts as 0 and faults.
#define BYTE_ASSIGN(expr)                                  \
    {                                                      \
        NEED(3);                                           \
        SAVE();                                            \
        uint8_t& r = byte_ref(st[lsp - 2], st[lsp - 1]);   \
        const uint32_t b = r;                              \
        const int32_t v = st[lsp];                         \
        r = static_cast<uint8_t>(expr);                    \
        lsp -= 2;                                          \
        st[lsp] = r;                                       \
    }                                                      \
    NEXT;
// Steps wrap within the byte: 255 plus 1 stores 0, and the post form still leaves 255.
#define BYTE_STEP(pre, delta)                              \
    {                                                      \
        NEED(2);                                           \
        SAVE();                                            \
        uint8_t& r = byte_ref(st[lsp - 1], st[lsp]);       \
        const uint8_t old = r;                             \
        r = static_cast<uint8_t>(old + (delta));           \
        --lsp;                                             \
        st[lsp] = (pre) ? r : old;                         \
    }                                                      \
    NEXT;
// A plain store needs only v; the cast to void just marks b as used.
L_op_store_8:    BYTE_ASSIGN((static_cast<void>(b), v))
L_op_pre_inc_8:  BYTE_STEP(true, 1)
L_op_post_inc_8: BYTE_STEP(false, 1)
L_op_pre_dec_8:  BYTE_STEP(true, -1)
L_op_post_dec_8: BYTE_STEP(false, -1)
L_op_add_to_8:   BYTE_ASSIGN(b + static_cast<uint32_t>(v))
L_op_sub_to_8:   BYTE_ASSIGN(b - static_cast<uint32_t>(v))
L_op_mul_to_8:   BYTE_ASSIGN(b * static_cast<uint32_t>(v))
L_op_quot_to_8:  BYTE_ASSIGN(static_cast<uint32_t>(quot32(static_cast<int32_t>(b), v & 255)))
L_op_mod_to_8:   BYTE_ASSIGN(static_cast<uint32_t>(rem32(static_cast<int32_t>(b), v & 255)))
L_op_and_to_8:   BYTE_ASSIGN(b & static_cast<uint32_t>(v))
L_op_or_to_8:    BYTE_ASSIGN(b | (static_cast<uint32_t>(v) & 255))
L_op_xor_to_8:   BYTE_ASSIGN(b ^ (static_cast<uint32_t>(v) & 255))
L_op_shr_to_8:   BYTE_ASSIGN(static_cast<uint32_t>(shr32(static_cast<int32_t>(b), v & 255)))
L_op_shl_to_8:   BYTE_ASSIGN(static_cast<uint32_t>(shl32(static_cast<int32_t>(b), v & 255)))
L_op_param_8: {
    NEED(2);
    SAVE();
    uint8_t& r = byte_ref(st[lsp - 1], st[lsp]);
    r = static_cast<uint8_t>(param_byte_value(take_param(lid)));
    lsp -= 2;
    NEXT;
}

    // ---- 16-bit elements ----
L_op_load_16:
    NEED(2);
    SAVE();
    st[lsp - 1] = half_ref(st[lsp - 1], st[lsp]);
    --lsp;
    NEXT;

// Works like BYTE_ASSIGN with 16 bits: 65530 + 10 leaves 4, and a divisor of 65536 counts as 0.
#define HALF_ASSIGN(expr)                                  \
    {                                                      \
        NEED(3);                                           \
        SAVE();                                            \
        uint16_t& r = half_ref(st[lsp - 2], st[lsp - 1]);  \
        const uint32_t b = r;                              \
        const int32_t v = st[lsp];                         \
        r = static_cast<uint16_t>(expr);                   \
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
        --lsp;                                             \
        st[lsp] = (pre) ? r : old;                         \
    }                                                      \
    NEXT;
L_op_store_16:    HALF_ASSIGN((static_cast<void>(b), v))
L_op_pre_inc_16:  HALF_STEP(true, 1)
L_op_post_inc_16: HALF_STEP(false, 1)
L_op_pre_dec_16:  HALF_STEP(true, -1)
L_op_post_dec_16: HALF_STEP(false, -1)
L_op_add_to_16:   HALF_ASSIGN(b + static_cast<uint32_t>(v))
L_op_sub_to_16:   HALF_ASSIGN(b - static_cast<uint32_t>(v))
L_op_mul_to_16:   HALF_ASSIGN(b * static_cast<uint32_t>(v))
L_op_quot_to_16:  HALF_ASSIGN(static_cast<uint32_t>(quot32(static_cast<int32_t>(b), v & 65535)))
L_op_mod_to_16:   HALF_ASSIGN(static_cast<uint32_t>(rem32(static_cast<int32_t>(b), v & 65535)))
L_op_and_to_16:   HALF_ASSIGN(b & static_cast<uint32_t>(v))
L_op_or_to_16:    HALF_ASSIGN(b | (static_cast<uint32_t>(v) & 65535))
L_op_xor_to_16:   HALF_ASSIGN(b ^ (static_cast<uint32_t>(v) & 65535))
L_op_shr_to_16:   HALF_ASSIGN(static_cast<uint32_t>(shr32(static_cast<int32_t>(b), v)))
L_op_shl_to_16:   HALF_ASSIGN(static_cast<uint32_t>(shl32(static_cast<int32_t>(b), v)))
L_op_param_16: {
    NEED(2);
    SAVE();
    uint16_t& r = half_ref(st[lsp - 1], st[lsp]);
    r = static_cast<uint16_t>(param_half_value(take_param(lid)));
    lsp -= 2;
    NEXT;
}

    // ---- strings ----
L_op_string_assign:   // d s -> d
    NEED(2);
    SAVE();
    st[lsp - 1] = str_assign(st[lsp - 1], st[lsp]);
    --lsp;
    NEXT;
L_op_string_append:   // d s -> d
    NEED(2);
    SAVE();
    st[lsp - 1] = str_append(st[lsp - 1], st[lsp]);
    --lsp;
    NEXT;
L_op_string_concat:   // s t -> r
    NEED(2);
    SAVE();
    st[lsp - 1] = str_concat(st[lsp - 1], st[lsp]);
    --lsp;
    NEXT;
L_op_string_minus:    // s n -> r
    NEED(2);
    SAVE();
    // str_minus takes n by reference and may change the top slot, which is dropped right
    // afterwards.
    st[lsp - 1] = str_minus(st[lsp - 1], st[lsp]);
    --lsp;
    NEXT;
L_op_string_chop:     // d n -> d
    NEED(2);
    SAVE();
    st[lsp - 1] = str_chop(st[lsp - 1], st[lsp]);
    --lsp;
    NEXT;
L_op_string_len:      // s -> length
    NEED(1);
    SAVE();
    st[lsp] = str_len(st[lsp]);
    NEXT;

// string_compare gives -1, 0 or 1, and relating that to 0 yields the 0 or 1 that op_jump_false
// tests.
#define STRING_COMPARE(rel)                                        \
    NEED(2);                                                       \
    SAVE();                                                        \
    st[lsp - 1] = string_compare(st[lsp - 1], st[lsp]) rel 0;      \
    --lsp;                                                         \
    NEXT;
L_op_string_eq: STRING_COMPARE(==)
L_op_string_ne: STRING_COMPARE(!=)
L_op_string_gt: STRING_COMPARE(>)
L_op_string_lt: STRING_COMPARE(<)
L_op_string_le: STRING_COMPARE(<=)
L_op_string_ge: STRING_COMPARE(>=)

L_op_string_index_prep:   // d i v -> d i v
    // Nothing is popped: the string is only made long enough for index i, and d, i and v stay in
    // the order a byte store expects.
    NEED(3);
    SAVE();
    str_index_prep(st[lsp - 2], st[lsp - 1]);
    NEXT;
L_op_param_string:        // d ->
    NEED(1);
    SAVE();
    // The text is copied into d and cut at its capacity, so later changes to d do not reach the
    // caller's string. The returned index is not needed.
    str_assign(st[lsp], take_param(lid));
    --lsp;
    NEXT;

#undef SAVE
#undef LOAD
#undef M
#undef NEED
#undef ROOM
#undef OPERAND
#undef NEXT
}

void nucleo_exec()
{
    // The choice is made once per turn, so the unlimited instance carries no counting in its
    // dispatch.
    if (exec_budget > 0)
        run_interpreter<true>();
    else
        run_interpreter<false>();
}

void interp_reset()
{
    // sp is not reset here, so the stack pointer has to be set separately.
    ip = id = inicio_privadas = oo = 0;
    exec_budget = 0;
}
