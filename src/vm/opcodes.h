// The instruction set of compiled programs: number, name and length in cells
// (opcode cell plus operand cells). The enum Op, the interpreter's dispatch
// table, the tracer's names and the assembler's tables are all expanded from
// this one list. Numbers not listed (0, 58, 59, 126..255) are one-cell
// instructions that do nothing.
#pragma once

#include <cstdint>

// Entries are separated only by white space, so whoever expands the list defines X with its own
// punctuation, a comma for the enum or a semicolon for the name table, and undefines it
// afterwards. A number must be unique and within 0..255: it becomes a uint8_t enumerator and an
// index into 256 entries, and of two equal numbers the later would silently replace the earlier in
// that table. Each name needs its three-character op_ prefix, which is cut off by position. Every
// line but the last ends in a backslash, so a // comment inside would swallow all entries after
// it.
#define OPCODE_LIST(X)                 \
    X(1, op_push, 2)                   \
    X(2, op_store, 1)                  \
    X(3, op_or, 1)                     \
    X(4, op_xor, 1)                    \
    X(5, op_and, 1)                    \
    X(6, op_eq, 1)                     \
    X(7, op_ne, 1)                     \
    X(8, op_gt, 1)                     \
    X(9, op_lt, 1)                     \
    X(10, op_le, 1)                    \
    X(11, op_ge, 1)                    \
    X(12, op_add, 1)                   \
    X(13, op_sub, 1)                   \
    X(14, op_mul, 1)                   \
    X(15, op_quot, 1)                  \
    X(16, op_mod, 1)                   \
    X(17, op_neg, 1)                   \
    X(18, op_load, 1)                  \
    X(19, op_not, 1)                   \
    X(20, op_add_id, 1)                \
    X(21, op_push_id, 1)               \
    X(22, op_skip, 2)                  \
    X(23, op_jump, 2)                  \
    X(24, op_jump_false, 2)            \
    X(25, op_call_builtin, 2)          \
    X(26, op_call_process, 2)          \
    X(27, op_end, 1)                   \
    X(28, op_pop, 1)                   \
    X(29, op_frame, 1)                 \
    X(30, op_params, 2)                \
    X(31, op_param_to, 1)              \
    X(32, op_prologue, 2)              \
    X(33, op_private_init, 2)          \
    X(34, op_case_eq, 2)               \
    X(35, op_case_range, 2)            \
    X(36, op_shr, 1)                   \
    X(37, op_shl, 1)                   \
    X(38, op_pre_inc, 1)               \
    X(39, op_post_inc, 1)              \
    X(40, op_pre_dec, 1)               \
    X(41, op_post_dec, 1)              \
    X(42, op_add_to, 1)                \
    X(43, op_sub_to, 1)                \
    X(44, op_mul_to, 1)                \
    X(45, op_quot_to, 1)               \
    X(46, op_mod_to, 1)                \
    X(47, op_and_to, 1)                \
    X(48, op_or_to, 1)                 \
    X(49, op_xor_to, 1)                \
    X(50, op_shr_to, 1)                \
    X(51, op_shl_to, 1)                \
    X(52, op_private_skip, 2)          \
    X(53, op_return, 1)                \
    X(54, op_clone, 2)                 \
    X(55, op_frame_n, 1)               \
    X(56, op_load_plugin, 2)           \
    X(57, op_call_plugin, 2)           \
    X(60, op_push2, 3)                 \
    X(61, op_push3, 4)                 \
    X(62, op_push4, 5)                 \
    X(63, op_store_pop, 1)             \
    X(64, op_push_local_addr, 2)       \
    X(65, op_push_global, 2)           \
    X(66, op_load_local, 1)            \
    X(67, op_push_local, 2)            \
    X(68, op_param_local, 2)           \
    X(69, op_load_indexed, 1)          \
    X(70, op_call_builtin_drop, 2)     \
    X(71, op_add_k, 2)                 \
    X(72, op_field_k, 2)               \
    X(73, op_mul_k, 2)                 \
    X(74, op_index_k, 2)               \
    X(75, op_store_k, 2)               \
    X(76, op_sub_k, 2)                 \
    X(77, op_quot_k, 2)                \
    X(78, op_load_8, 1)                \
    X(79, op_store_8, 1)               \
    X(80, op_pre_inc_8, 1)             \
    X(81, op_post_inc_8, 1)            \
    X(82, op_pre_dec_8, 1)             \
    X(83, op_post_dec_8, 1)            \
    X(84, op_add_to_8, 1)              \
    X(85, op_sub_to_8, 1)              \
    X(86, op_mul_to_8, 1)              \
    X(87, op_quot_to_8, 1)             \
    X(88, op_mod_to_8, 1)              \
    X(89, op_and_to_8, 1)              \
    X(90, op_or_to_8, 1)               \
    X(91, op_xor_to_8, 1)              \
    X(92, op_shr_to_8, 1)              \
    X(93, op_shl_to_8, 1)              \
    X(94, op_param_8, 1)               \
    X(95, op_string_assign, 1)         \
    X(96, op_string_index_prep, 1)     \
    X(97, op_string_append, 1)         \
    X(98, op_string_concat, 1)         \
    X(99, op_string_minus, 1)          \
    X(100, op_string_chop, 1)          \
    X(101, op_string_len, 1)           \
    X(102, op_string_eq, 1)            \
    X(103, op_string_ne, 1)            \
    X(104, op_string_gt, 1)            \
    X(105, op_string_lt, 1)            \
    X(106, op_string_le, 1)            \
    X(107, op_string_ge, 1)            \
    X(108, op_param_string, 1)         \
    X(109, op_load_16, 1)              \
    X(110, op_store_16, 1)             \
    X(111, op_pre_inc_16, 1)           \
    X(112, op_post_inc_16, 1)          \
    X(113, op_pre_dec_16, 1)           \
    X(114, op_post_dec_16, 1)          \
    X(115, op_add_to_16, 1)            \
    X(116, op_sub_to_16, 1)            \
    X(117, op_mul_to_16, 1)            \
    X(118, op_quot_to_16, 1)           \
    X(119, op_mod_to_16, 1)            \
    X(120, op_and_to_16, 1)            \
    X(121, op_or_to_16, 1)             \
    X(122, op_xor_to_16, 1)            \
    X(123, op_shr_to_16, 1)            \
    X(124, op_shl_to_16, 1)            \
    X(125, op_param_16, 1)

// The fixed uint8_t base lets an Op hold any value from 0 to 255, unlisted ones included, so a
// switch over it must still cope with numbers that have no enumerator. The _8 and _16 names run in
// the same order, 31 apart: op_load_8 is 78 and op_load_16 is 109, op_param_8 is 94 and
// op_param_16 is 125. The unsuffixed op_pre_inc (38) to op_shl_to (51) sit 42 below their _8
// forms, 80 to 93. An insertion inside one run breaks these distances.
enum Op : uint8_t {
#define X(number, name, length) name = number,
    // X(60, op_push2, 3) becomes "op_push2 = 60," and the length is dropped; the comma left after
    // the last entry is legal in an enum.
    OPCODE_LIST(X)
#undef X
};

// Name without the op_ prefix ("push", "call_builtin") or nullptr for an
// unassigned number; length in cells (1 for unassigned numbers).
const char* opcode_name(int op);
// Adding the length to an instruction's first cell gives the next one: op_push4 at cell 10 has
// length 5, so the next instruction starts at cell 15. Such a walk has to begin on an instruction
// boundary, since an operand cell holding 23 would be taken for op_jump. No answer is below 1,
// even for a negative number or one above 255, so the walk cannot stall.
int opcode_length(int op);
