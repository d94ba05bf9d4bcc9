/*
 * Runs short hand-assembled programs on the virtual machine and checks the cells, registers and
 * error messages they leave behind. A typical program pushes a destination address, computes a
 * value above it on the stack, stores it with op_store_pop and ends its turn with op_frame.
 * Results are read from mem, or through memb and memw, where cell n starts at index 4 * n and 2 *
 * n. Jump operands are absolute cells written as kCode plus an offset, so adding or removing a
 * cell means recounting them. Programs that must fail go through run_program(), whose exit status
 * is checked together with the captured standard output.
 */
#include <gtest/gtest.h>

#include <climits>

#include "support/vm_fixture.h"
#include "vm/interpreter.h"
#include "vm/memory.h"
#include "vm/opcodes.h"

namespace {

// Base of the scratch cells. Inputs and results sit at different offsets from it, so storing a
// result does not overwrite the cell under test.
constexpr int32_t kOut = VmFixture::kGlobals;

}  // namespace

using Interp = VmFixture;

// Several of these cases are undefined in plain C++ (signed overflow, INT32_MIN / -1, shifts by 32
// or more), so the interpreter must compute them without relying on the bare operator.
TEST_F(Interp, BinaryOperatorsFollowTheLanguageRules)
{
    struct Case {
        const char* what;
        int32_t a, b;
        Op op;
        int32_t expected;
    };
    // Worked values: 0x10000 * 0x10001 is 0x100010000, whose low 32 bits are 0x10000. A shift
    // count is first reduced to 8 bits, so 256 shifts by 0 and 257 by 1, while 32 and 40 stay as
    // they are and push every original bit out, leaving 0 or, for a negative shr, the sign.
    const Case cases[] = {
        {"quotient truncates toward zero", -7, 2, op_quot, -3},
        {"remainder has the sign of a", -7, 2, op_mod, -1},
        {"most negative / -1 wraps", INT32_MIN, -1, op_quot, INT32_MIN},
        {"most negative rem -1", INT32_MIN, -1, op_mod, 0},
        {"addition wraps", INT32_MAX, 1, op_add, INT32_MIN},
        {"subtraction wraps", INT32_MIN, 1, op_sub, INT32_MAX},
        {"product keeps the low 32 bits", 0x10000, 0x10001, op_mul, 0x10000},
        {"shl by 31", 1, 31, op_shl, INT32_MIN},
        {"shl by 32 gives 0", 1, 32, op_shl, 0},
        {"shl count uses the low 8 bits", 1, 256, op_shl, 1},
        {"shl count 257 is 1", 1, 257, op_shl, 2},
        {"shr is arithmetic", -8, 1, op_shr, -4},
        {"shr of a negative by 40", -8, 40, op_shr, -1},
        {"shr of a positive by 40", 8, 40, op_shr, 0},
        {"gt is signed", -1, 1, op_gt, 0},
        {"lt is signed", -1, 1, op_lt, 1},
        {"le equal", 5, 5, op_le, 1},
        {"ge", 4, 5, op_ge, 0},
        {"eq", 5, 5, op_eq, 1},
        {"ne", 5, 5, op_ne, 0},
        {"or", 0x0F, 0xF0, op_or, 0xFF},
        {"xor", 0xFF, 0x0F, op_xor, 0xF0},
        {"and", 0xFF, 0x0F, op_and, 0x0F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // The destination goes first because op_store_pop expects the address below the value; a
        // is pushed before b, which makes b the divisor or the shift count.
        run_turn({op_push, kOut, op_push, c.a, op_push, c.b, c.op, op_store_pop, op_frame});
        EXPECT_EQ(mem[kOut], c.expected);
    }
}

TEST_F(Interp, OnlyTheLowEightBitsOfAnOpcodeCount)
{
    // 0x103 is `or`; 0x20C is `add`.
    run_turn({op_push, kOut, op_push, 0x30, op_push, 0x03, 0x103, op_push, 1, 0x20C, op_store_pop, op_frame});
    // 0x30 or 0x03 is 0x33, and adding 1 gives 0x34, so both oversized opcodes must have been
    // decoded for this value to appear.
    EXPECT_EQ(mem[kOut], 0x34);
}

TEST_F(Interp, UnassignedOpcodesDoNothing)
{
    // Each of these numbers takes one cell and no operand. If one skipped a cell or touched the
    // stack, the 9 would not reach kOut.
    run_turn({op_push, kOut, op_push, 9, 0, 58, 59, 126, 200, 255, op_store_pop, op_frame});
    EXPECT_EQ(mem[kOut], 9);
    EXPECT_EQ(sp, 0);   // the frame cut the stack back to the call slot
}

// Truth is the lowest bit, not "nonzero": 2 counts as false and jumps, while -1, with all its bits
// set, counts as true.
TEST_F(Interp, JumpFalseLooksAtBitZeroOnly)
{
    struct Case {
        int32_t value;
        int32_t expected;   // 1 = fell through, 2 = jumped
    };
    for (const Case c : {Case{2, 2}, Case{3, 1}, Case{-1, 1}, Case{0, 2}, Case{1, 1}}) {
        SCOPED_TRACE(c.value);
        restart();
        // 2000: push v; jump_false 2008; push out; push 1; store_pop; frame
        // 2008: push out; push 2; store_pop; frame
        run_turn({op_push, c.value, op_jump_false, kCode + 10, op_push, kOut, op_push, 1, op_store_pop, op_frame,
                  op_push, kOut, op_push, 2, op_store_pop, op_frame});
        // The jump lands at offset 10: four cells for the push and the jump, then six for the
        // fall-through branch. Each branch ends in its own op_frame, so just one of them writes
        // kOut.
        EXPECT_EQ(mem[kOut], c.expected);
    }
}

TEST_F(Interp, CaseTestsKeepTheSelectorAndIncludeBothBounds)
{
    // selector 5: case_eq 4 fails (jumps to the range test), case_range 5..9
    // holds (falls through); the selector is still on the stack.
    run_turn({op_push, kOut, op_push, 5,
              op_push, 4, op_case_eq, kCode + 9,           // 2004..2007
              op_frame,                                      // 2008: not reached
              op_push2, 5, 9, op_case_range, kCode + 20,     // 2009..2014
              op_store_pop, op_frame,                        // 2015: out = selector
              0, 0, 0, 0,
              op_frame});                                    // 2020
    // The selector equals the lower bound of 5..9. An exclusive comparison would jump to the last
    // op_frame and leave kOut unwritten.
    EXPECT_EQ(mem[kOut], 5);
}

TEST_F(Interp, StoreLeavesTheValueForAnotherStore)
{
    // Addresses are stacked in reverse order of use: op_store writes 7 to kOut + 1 and drops that
    // address but keeps the 7, which then lies directly above kOut for op_store_pop.
    run_turn({op_push, kOut, op_push, kOut + 1, op_push, 7, op_store, op_store_pop, op_frame});
    EXPECT_EQ(mem[kOut], 7);
    EXPECT_EQ(mem[kOut + 1], 7);
}

// These instructions take an address, not a value, and both effects are checked: the changed cell
// and what is left on the stack.
TEST_F(Interp, CompoundAssignmentsUpdateTheCellAndLeaveTheNewValue)
{
    struct Case {
        const char* what;
        int32_t start;
        Op op;
        int32_t operand;
        int32_t cell_after, result;
    };
    const Case cases[] = {
        {"add_to", 5, op_add_to, 3, 8, 8},          {"sub_to", 5, op_sub_to, 3, 2, 2},
        {"mul_to", 5, op_mul_to, 3, 15, 15},        {"quot_to", -7, op_quot_to, 2, -3, -3},
        {"mod_to", -7, op_mod_to, 2, -1, -1},       {"and_to", 6, op_and_to, 3, 2, 2},
        {"or_to", 6, op_or_to, 3, 7, 7},            {"xor_to", 6, op_xor_to, 3, 5, 5},
        {"shr_to", -8, op_shr_to, 40, -1, -1},      {"shl_to", 1, op_shl_to, 4, 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // Seeded after restart() and before the turn, so the instruction finds this value in the
        // cell.
        mem[kOut] = c.start;
        run_turn({op_push, kOut + 1, op_push, kOut, op_push, c.operand, c.op, op_store_pop, op_frame});
        EXPECT_EQ(mem[kOut], c.cell_after);
        EXPECT_EQ(mem[kOut + 1], c.result);
    }
    struct Step {
        Op op;
        int32_t cell_after, result;
    };
    // The cell ends the same for the pre and post forms; just the value left on the stack tells
    // them apart. From 10, op_pre_inc leaves 11 and op_post_inc leaves 10.
    for (const Step s : {Step{op_pre_inc, 11, 11}, Step{op_post_inc, 11, 10}, Step{op_pre_dec, 9, 9},
                         Step{op_post_dec, 9, 10}}) {
        SCOPED_TRACE(opcode_name(s.op));
        restart();
        mem[kOut] = 10;
        run_turn({op_push, kOut + 1, op_push, kOut, s.op, op_store_pop, op_frame});
        EXPECT_EQ(mem[kOut], s.cell_after);
        EXPECT_EQ(mem[kOut + 1], s.result);
    }
}

TEST_F(Interp, VariablesAndIndexedAccess)
{
    mem[kOut + 10] = 111;
    mem[kOut + 13] = 222;
    // op_index_k leaves an address and needs op_load after it, whereas op_load_indexed and
    // op_field_k read the cell themselves. The local at offset 39 is written midway and read by
    // later lines, so their order matters.
    run_turn({op_push, kOut, op_push_global, kOut + 10, op_store_pop,
              op_push, kOut + 1, op_push, kOut + 10, op_push, 3, op_load_indexed, op_store_pop,
              op_push, kOut + 2, op_push, kOut + 7, op_push, 2, op_index_k, 3, op_load, op_store_pop,
              op_push, kOut + 3, op_push, kOut + 3, op_field_k, 10, op_store_pop,
              op_push_local_addr, 39, op_push, 5, op_store_pop,
              op_push, kOut + 4, op_push_local, 39, op_store_pop,
              op_push, kOut + 5, op_push_id, op_store_pop,
              op_push, kOut + 6, op_push, 39, op_load_local, op_push, 1, op_add_id, op_sub, op_store_pop,
              op_frame});
    EXPECT_EQ(mem[kOut], 111);
    EXPECT_EQ(mem[kOut + 1], 222);
    EXPECT_EQ(mem[kOut + 2], 222);   // kOut + 7 + 3 * 2
    // op_field_k adds its operand to the address: kOut + 3 + 10 is the cell holding 222.
    EXPECT_EQ(mem[kOut + 3], 222);
    EXPECT_EQ(mem[kOut + 4], 5);
    EXPECT_EQ(mem[kOut + 5], id);
    // op_load_local takes the offset 39 from the stack and gives 5; op_add_id turns the 1 into 1 +
    // id before the subtraction.
    EXPECT_EQ(mem[kOut + 6], 5 - (1 + id));
}

TEST_F(Interp, PluginCallOnAnEmptySlotContinues)
{
    // The call must leave the stack as it was, with 4 still on top of its destination address.
    run_turn({op_push, kOut, op_push, 4, op_call_plugin, 17, op_store_pop, op_frame});
    EXPECT_EQ(mem[kOut], 4);
}

TEST_F(Interp, PrivateInitCopiesTheInlineValues)
{
    // private_init whose operand is the next cell copies nothing.
    run_turn({op_prologue, 1, op_private_init, kCode + 4, op_private_init, kCode + 9, 71, 72, 73,
              op_push, kOut, op_push, 0, op_frame});
    // Private variables follow the kPublic public cells of the process, which starts at cell id.
    const int32_t privates = id + kPublic;
    EXPECT_EQ(mem[privates], 71);
    EXPECT_EQ(mem[privates + 1], 72);
    EXPECT_EQ(mem[privates + 2], 73);
    // The operand of op_private_init is the cell where execution resumes, so the values between it
    // and the instruction are the ones copied: here 2006 to 2008. This offset, counted from the
    // start of the process, moves on by three.
    EXPECT_EQ(inicio_privadas, kPublic + 3);
}

TEST_F(Interp, ByteInstructions)
{
    struct Case {
        const char* what;
        uint8_t start;
        Op op;
        int32_t v;
        uint8_t byte_after;
        int32_t result;
    };
    // Worked values: 20 * 13 is 260, which keeps 4; 259 AND 255 is 3, and 10 mod 3 is 1. Read as
    // signed, the byte 200 would be -56 and its quotient would not be 66.
    const Case cases[] = {
        {"store_8 keeps the low 8 bits", 0, op_store_8, 300, 44, 44},
        {"add_to_8 wraps", 250, op_add_to_8, 10, 4, 4},
        {"sub_to_8 wraps", 3, op_sub_to_8, 5, 254, 254},
        {"mul_to_8", 20, op_mul_to_8, 13, 4, 4},
        {"quot_to_8 is unsigned", 200, op_quot_to_8, 3, 66, 66},
        {"mod_to_8 uses v AND 255", 10, op_mod_to_8, 259, 1, 1},
        {"and_to_8", 0xF0, op_and_to_8, 0x3C, 0x30, 0x30},
        {"or_to_8", 0xF0, op_or_to_8, 0x10F, 0xFF, 0xFF},
        {"xor_to_8", 0xF0, op_xor_to_8, 0x1FF, 0x0F, 0x0F},
        {"shr_to_8", 0x80, op_shr_to_8, 7, 1, 1},
        {"shl_to_8 drops the high bits", 0x81, op_shl_to_8, 1, 2, 2},
        {"shl_to_8 by 256 is by 0", 0x81, op_shl_to_8, 256, 0x81, 0x81},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        memb[4 * kOut + 5] = c.start;
        // Byte instructions take a base cell and a byte index separately: index 5 from kOut is
        // byte 4 * kOut + 5, inside the next cell.
        run_turn({op_push, kOut + 10, op_push, kOut, op_push, 5, op_push, c.v, c.op, op_store_pop, op_frame});
        EXPECT_EQ(memb[4 * kOut + 5], c.byte_after);
        EXPECT_EQ(mem[kOut + 10], c.result);
    }
    struct Step {
        Op op;
        uint8_t start, after;
        int32_t result;
    };
    // The value left on the stack wraps as a byte too: op_pre_dec_8 on 0 leaves 255, not -1, while
    // op_post_dec_8 leaves the old 0.
    for (const Step s : {Step{op_post_dec_8, 0, 255, 0}, Step{op_pre_dec_8, 0, 255, 255},
                         Step{op_pre_inc_8, 255, 0, 0}, Step{op_post_inc_8, 255, 0, 255},
                         Step{op_load_8, 77, 77, 77}}) {
        SCOPED_TRACE(opcode_name(s.op));
        restart();
        memb[4 * kOut + 2] = s.start;
        run_turn({op_push, kOut + 10, op_push, kOut, op_push, 2, s.op, op_store_pop, op_frame});
        EXPECT_EQ(memb[4 * kOut + 2], s.after);
        EXPECT_EQ(mem[kOut + 10], s.result);
    }
}

TEST_F(Interp, SixteenBitInstructions)
{
    struct Case {
        const char* what;
        uint16_t start;
        Op op;
        int32_t v;
        uint16_t after;
    };
    const Case cases[] = {
        {"store_16 keeps the low 16 bits", 0, op_store_16, 0x12345, 0x2345},
        {"add_to_16 wraps", 0xFFFF, op_add_to_16, 2, 1},
        {"quot_to_16 uses v AND 65535", 1000, op_quot_to_16, 0x10000 + 10, 100},
        {"or_to_16", 0x00F0, op_or_to_16, 0x1000F, 0x00FF},
        {"shl_to_16", 0x8001, op_shl_to_16, 1, 2},
        {"shr_to_16 by 40", 0x8000, op_shr_to_16, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // Index 1 picks the second half of cell kOut, so an implementation that ignored the index
        // would fail.
        memw[2 * kOut + 1] = c.start;
        run_turn({op_push, kOut + 10, op_push, kOut, op_push, 1, op_push, c.v, c.op, op_store_pop, op_frame});
        EXPECT_EQ(memw[2 * kOut + 1], c.after);
        // The stack gets the truncated half, not the full 32-bit outcome: adding 2 to 0xFFFF
        // leaves 1, not 0x10001.
        EXPECT_EQ(mem[kOut + 10], c.after);
    }
}

TEST_F(Interp, ParameterStoresOfBytesAndHalves)
{
    // A process's own parameters: params 3 takes the three pushed values.
    put_string(kOut + 20, "HELLO");
    // Each parameter store takes the next parameter in the order they were pushed, so the string
    // goes to byte 0, 65 to byte 1 and the large number to the half.
    run_turn({op_push3, kOut + 20, 65, 0x7FFFFFFF,
              op_params, 3,
              op_push, kOut, op_push, 0, op_param_8,    // string: its first character
              op_push, kOut, op_push, 1, op_param_8,    // a character: itself
              op_push, kOut + 1, op_push, 0, op_param_16,   // any other value: AND 65535
              op_frame});
    EXPECT_EQ(memb[4 * kOut], 'H');
    EXPECT_EQ(memb[4 * kOut + 1], 65);
    EXPECT_EQ(memw[2 * (kOut + 1)], 0xFFFF);
}

TEST_F(Interp, DivisionByZeroEndsTheRunWithAClearError)
{
    for (const Op op : {op_quot, op_mod}) {
        SCOPED_TRACE(opcode_name(op));
        restart();
        // Capture starts before the run and is collected within the same pass, because googletest
        // allows one stdout capture at a time.
        testing::internal::CaptureStdout();
        EXPECT_EQ(run_program({op_push, 1, op_push, 0, op, op_frame}), 26);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("division by zero"), std::string::npos) << out;
        // The two pushes fill cells 2000 to 2003, so the reported position is that of the dividing
        // instruction itself.
        EXPECT_NE(out.find("code cell 2004"), std::string::npos) << out;
    }
}

TEST_F(Interp, BytecodeCannotReachOutsideMemoryOrStack)
{
    struct Case {
        const char* what;
        std::vector<int32_t> code;
        // A fragment to find in the output, which leaves the rest of the wording free to change.
        const char* message;
    };
    const Case cases[] = {
        {"load outside the image", {op_push, -5, op_load, op_frame}, "outside the program's memory (cell -5)"},
        {"store past the end", {op_push, 0x7FFFFFF0, op_push, 1, op_store_pop, op_frame}, "outside the program's memory"},
        {"global far away", {op_push_global, 0x40000000, op_frame}, "outside the program's memory"},
        {"pop below the stack", {op_pop, op_pop, op_frame}, "underflowed"},
        {"binary op on one value", {op_add, op_frame}, "underflowed"},
        {"jump outside memory", {op_jump, -100}, "code position -100"},
        {"plug-in slot past the table", {op_call_plugin, 1024, op_frame}, "plug-in function 1024"},
        {"byte outside memory", {op_push, -1, op_push, 2, op_load_8, op_frame}, "outside the program's memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        testing::internal::CaptureStdout();
        EXPECT_EQ(run_program(c.code), 26);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // rfind with position 0 can match only at the start, so nothing may be printed before the
        // error.
        EXPECT_EQ(out.rfind("Error: ", 0), 0u) << out;
    }
}

TEST_F(Interp, PushingPastTheStackEndsTheRun)
{
    // 2000: push 1; jump 2000 -- never yields.
    testing::internal::CaptureStdout();
    // Each round adds one value and removes none, so the stack limit is what stops this endless
    // loop.
    EXPECT_EQ(run_program({op_push, 1, op_jump, kCode}), 26);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("overflowed"), std::string::npos) << out;
}

TEST_F(Interp, NegativeByteAndHalfAddressesAreRefused)
{
    // Element -1 of the array at cell 0: byte address -1, half address -1.
    for (const Op op : {op_load_8, op_load_16}) {
        SCOPED_TRACE(opcode_name(op));
        restart();
        testing::internal::CaptureStdout();
        // The base cell 0 is valid by itself; the address turns negative only once the index is
        // added, so the check has to follow that sum.
        EXPECT_EQ(run_program({op_push, 0, op_push, -1, op, op_frame}), 26);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("outside the program's memory"), std::string::npos) << out;
    }
}
