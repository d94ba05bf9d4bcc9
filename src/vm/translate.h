// The threaded form of the code: one slot per cell of the memory image,
// beside the image, saying which handler runs when execution reaches that
// cell. A slot is translated the first time its cell is executed: either the
// plain handler of the opcode there, or a fused handler that does the work of
// a whole sequence the compiler emits (compare and branch, a compound
// assignment whose result is dropped, an indexed store with a constant base,
// a pair of pushes, ...). Jump targets map one to one: a jump into the middle
// of a sequence runs the slot of that cell, which is translated on its own.
//
// The cells stay as they are; the slots only depend on them. A slot that
// covers cells c .. c + cover - 1 is reset when any of them is written
// (`code_stored`), so code a program writes is translated again before it
// runs. The interpreter keeps the span of covered cells so that its stores
// pay one compare.
//
// Handler numbers: 0 translates the slot, 1 leaves the threaded form (code
// near the end of the image or outside it), 2 + op is the plain handler of
// opcode op, and the fused handlers follow.
#pragma once

#include <cstdint>

// Operators of the fused families, in the order their handler numbers take.
#define FUSE_CMP_OPS(X, fam) X(fam, eq) X(fam, ne) X(fam, gt) X(fam, lt) X(fam, le) X(fam, ge)
#define FUSE_BIN_OPS(X, fam)                                                                        \
    X(fam, or) X(fam, xor) X(fam, and) FUSE_CMP_OPS(X, fam) X(fam, add) X(fam, sub) X(fam, mul) \
    X(fam, shr) X(fam, shl)
#define FUSE_TO_OPS(X, fam) \
    X(fam, add) X(fam, sub) X(fam, mul) X(fam, and) X(fam, or) X(fam, xor) X(fam, shr) X(fam, shl)
#define FUSE_STEP_OPS(X, fam) X(fam, inc) X(fam, dec)
#define FUSE_ONE(X, fam) X(fam, one)

// Family, operator list, cells covered, instructions replaced. Notation: g a
// global cell, l a local offset, a a constant address, k a constant, cmp and
// op an operator, op_to a compound assignment, step an increment or
// decrement.
#define FUSED_FAMILIES(F)                                                                   \
    F(jf_gk, FUSE_CMP_OPS, 7, 4)      /* push_global g; push k; cmp; jump_false t */       \
    F(jf_lk, FUSE_CMP_OPS, 7, 4)      /* push_local l; push k; cmp; jump_false t */        \
    F(jf_gg, FUSE_CMP_OPS, 7, 4)      /* push_global g; push_global h; cmp; jump_false */  \
    F(jf_k, FUSE_CMP_OPS, 5, 3)       /* push k; cmp; jump_false t */                      \
    F(jf, FUSE_CMP_OPS, 3, 2)         /* cmp; jump_false t */                              \
    F(jt_gk, FUSE_CMP_OPS, 2, 5)      /* jump to a jf_gk: the loop's test done at once */  \
    F(jt_lk, FUSE_CMP_OPS, 2, 5)      /* jump to a jf_lk */                                \
    F(fs_g_inc, FUSE_CMP_OPS, 6, 8)   /* push a; step; pop; jump to a jf_gk testing a */   \
    F(fs_g_dec, FUSE_CMP_OPS, 6, 8)                                                        \
    F(fs_l_inc, FUSE_CMP_OPS, 6, 8)   /* push_local_addr l; step; pop; jump to a jf_lk on l */ \
    F(fs_l_dec, FUSE_CMP_OPS, 6, 8)                                                        \
    F(fk_g_add, FUSE_CMP_OPS, 8, 9)   /* push a; push k; op_to; pop; jump to a jf_gk on a */ \
    F(fk_g_sub, FUSE_CMP_OPS, 8, 9)                                                        \
    F(fk_l_add, FUSE_CMP_OPS, 8, 9)   /* the same on a local l and a jf_lk */              \
    F(fk_l_sub, FUSE_CMP_OPS, 8, 9)                                                        \
    F(fg_g_add, FUSE_CMP_OPS, 8, 9)   /* push a; push_global g; op_to; pop; jump to a jf_gk on a */ \
    F(fg_g_sub, FUSE_CMP_OPS, 8, 9)                                                        \
    F(fg_l_add, FUSE_CMP_OPS, 8, 9)   /* the same on a local l and a jf_lk */              \
    F(fg_l_sub, FUSE_CMP_OPS, 8, 9)                                                        \
    F(gk, FUSE_BIN_OPS, 5, 3)         /* push_global g; push k; op */                      \
    F(lk, FUSE_BIN_OPS, 5, 3)         /* push_local l; push k; op */                       \
    F(gg, FUSE_BIN_OPS, 5, 3)         /* push_global g; push_global h; op */               \
    F(k, FUSE_BIN_OPS, 3, 2)          /* push k; op */                                     \
    F(agk, FUSE_BIN_OPS, 7, 4)        /* push a; push_global g; push k; op */              \
    F(drop, FUSE_TO_OPS, 2, 2)        /* op_to; pop */                                     \
    F(ak, FUSE_TO_OPS, 6, 4)          /* push a; push k; op_to; pop */                     \
    F(lak, FUSE_TO_OPS, 6, 4)         /* push_local_addr l; push k; op_to; pop */          \
    F(ag, FUSE_TO_OPS, 6, 4)          /* push a; push_global g; op_to; pop */              \
    F(sa, FUSE_STEP_OPS, 4, 3)        /* push a; step; pop */                              \
    F(sl, FUSE_STEP_OPS, 4, 3)        /* push_local_addr l; step; pop */                   \
    F(sd, FUSE_STEP_OPS, 2, 2)        /* step; pop */                                      \
    F(set_ak, FUSE_ONE, 5, 3)         /* push a; push k; store_pop */                      \
    F(set_lk, FUSE_ONE, 5, 3)         /* push_local_addr l; push k; store_pop */           \
    F(set_ag, FUSE_ONE, 5, 3)         /* push a; push_global g; store_pop */               \
    F(idx_set_gk, FUSE_ONE, 8, 5)     /* push a; push_global g; add; push k; store_pop */  \
    F(idx_load_g, FUSE_ONE, 5, 3)     /* push a; push_global g; load_indexed */            \
    F(push_kg, FUSE_ONE, 4, 2)        /* push k; push_global g */                          \
    F(push_gk, FUSE_ONE, 4, 2)        /* push_global g; push k */                          \
    F(push_gg, FUSE_ONE, 4, 2)        /* push_global g; push_global h */                   \
    F(push_kk, FUSE_ONE, 4, 2)        /* push k; push k2 */                                \
    F(push_kl, FUSE_ONE, 4, 2)        /* push k; push_local l */                           \
    F(entry, FUSE_ONE, 11, 6)         /* prologue t; [0]; [private_skip k]; params n; up to 2 param_local */

enum Handler : uint16_t {
    h_translate = 0,
    h_far = 1,
    h_plain = 2,   // + opcode
    h_fused_first = h_plain + 256,
#define TRANSLATE_ENUM_ONE(fam, o) h_##fam##_##o,
#define TRANSLATE_ENUM_FAM(fam, OPS, cells, ops) OPS(TRANSLATE_ENUM_ONE, fam)
    h_fused_before_first = h_fused_first - 1,
    FUSED_FAMILIES(TRANSLATE_ENUM_FAM)
#undef TRANSLATE_ENUM_FAM
#undef TRANSLATE_ENUM_ONE
    h_count
};

// The translation of one slot: its handler and the cells it depends on.
struct Translation {
    uint16_t handler;
    uint8_t cover;
    // The first cell of a compare-and-branch elsewhere that the handler
    // runs as well (a loop's jump back to its test), or -1. The slot then
    // also depends on that test's cells (`translate_link`).
    int32_t link = -1;
};
// Cells of a linked compare-and-branch (jf_gk, jf_lk).
constexpr int translate_link_cells = 7;

// Chooses the handler of the slot at cell `s` of `m`, reading only cells
// below `limit` (cells at `limit` and above are not translated: h_far).
Translation translate_cell(const int32_t* m, int64_t s, int64_t limit);

// Instructions a handler replaces (1 for the plain ones).
int handler_ops(int handler);
// Name of a handler for reports ("jf_gk_lt", "plain push").
const char* handler_name(int handler);

// The slot table of the current image: `slot[c]` for c in 0 .. cells + 7.
// Slot values are the interpreter's own codes for its handlers, 0 meaning
// "not translated yet".
extern int32_t* translate_slots;
extern uint8_t* translate_covers;
extern uint32_t translate_cells;   // image cells the table was made for; 0 = none
extern const int32_t* translate_image;
// Span of the cells that translated slots depend on: [lo, lo + span).
extern uint32_t translate_lo;
extern uint32_t translate_span;

// Makes an empty table for an image of `cells` cells at `image`; the last
// slots (from cells - 5 on) leave the threaded form with `far_code`.
// Returns false when the memory cannot be had.
bool translate_prepare(const int32_t* image, uint32_t cells, int32_t far_code);
// Drops the table (new image, tests).
void translate_reset();
// Records the translation of slot s and widens the span.
void translate_record(int64_t s, int32_t code, int cover);
// Slot s also depends on cells target .. target + translate_link_cells - 1:
// a write to any of them resets it. Widens the span to them.
void translate_link(int64_t s, int64_t target);
// Cells first .. first + count - 1 were written: resets every slot that
// depends on one of them.
void code_stored(int64_t first, int64_t count);
// The same for bytes at byte address `address`.
void code_stored_bytes(int64_t address, int64_t count);
// Longest fused sequence, in cells: a slot covers at most this many.
constexpr int translate_max_cover = 11;
// Whether bytes address .. address + count - 1 may touch a slot of the span
// [lo, lo + span): when not, code_stored_bytes would find nothing to reset.
inline bool bytes_near_span(int64_t address, int64_t count, uint32_t lo, uint32_t span)
{
    const int64_t first = address >> 2, end = (address + count + 3) >> 2;
    return first - (translate_max_cover - 1) < int64_t{lo} + span && int64_t{lo} < end;
}

// Counts for the benchmarks and tests: slots translated by handler, and
// (only while an instruction budget is set) instructions executed inside
// fused handlers, dispatches to fused handlers and dispatches made.
extern int64_t translate_count[h_count];
extern int64_t fused_ops_executed;
extern int64_t fused_dispatches_executed;
extern int64_t dispatches_executed;
