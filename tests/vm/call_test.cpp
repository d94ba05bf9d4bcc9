#include <gtest/gtest.h>

#include <climits>

#include "support/vm_fixture.h"
#include "vm/call.h"
#include "vm/builtins.h"
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/opcodes.h"

namespace {

constexpr int32_t kOut = VmFixture::kGlobals;

int32_t code_of(const char* name)
{
    return builtin_code(name);
}

}  // namespace

using Dispatch = VmFixture;

TEST_F(Dispatch, TheDispatchersOwnBuiltins)
{
    struct Case {
        const char* what;
        std::vector<int32_t> params;
        const char* builtin;
        int32_t result;
    };
    const Case cases[] = {
        {"abs of -5", {-5}, "abs", 5},
        {"abs of the most negative number", {INT32_MIN}, "abs", INT32_MIN},
        {"char of a character", {65}, "char", 65},
        {"char of a string", {kOut + 20}, "char", 'Z'},
        {"start_fli takes three and gives 0", {1, 2, 3}, "start_fli", 0},
        {"end_fli", {}, "end_fli", 0},
        {"is_playing_cd", {}, "is_playing_cd", 0},
        {"memory_free", {}, "memory_free", 0},
        {"disk_free leaves its parameter", {77}, "disk_free", 77},
        {"code 302 is built-in 46 (reset_fli)", {}, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        put_string(kOut + 20, "Zebra");
        std::vector<int32_t> code{op_push, kOut};
        for (int32_t p : c.params) code.insert(code.end(), {op_push, p});
        code.insert(code.end(), {op_call_builtin, c.builtin ? code_of(c.builtin) : 302, op_store_pop, op_frame});
        mem[kOut] = 12345;
        run_turn(code);
        EXPECT_EQ(mem[kOut], c.result);
    }
}

TEST_F(Dispatch, CodesAbove165AndTheAbsentFeaturesLeaveTheStackAsItWas)
{
    for (const int32_t code : {166, 255, 79, 89, 100}) {
        SCOPED_TRACE(code);
        restart();
        // push out, 9; call; store_pop: stores 9 only when the call left the stack alone.
        run_turn({op_push, kOut, op_push, 9, op_call_builtin, code, op_store_pop, op_frame});
        EXPECT_EQ(mem[kOut], 9);
    }
}

// Every built-in has its handler in this build (the registration test says
// so), so an empty entry of the dispatch table is made here by hand: the run
// must end with the clear error naming the built-in, not call through null.
TEST_F(Dispatch, ABuiltinWithoutHandlerEndsTheRunNamingIt)
{
    load_code({op_push, 0, op_call_builtin, code_of("start_mode7"), op_frame});
    start();
    builtin_table[code_of("start_mode7")] = nullptr;
    testing::internal::CaptureStdout();
    int status = -1;
    try {
        frame();
    } catch (const RunExit& e) {
        status = e.status;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 26);
    EXPECT_NE(out.find("Error: the built-in start_mode7 is not available yet"), std::string::npos) << out;
}

TEST_F(Dispatch, SystemLeavesItsParameterAndSaysSo)
{
    testing::internal::CaptureStdout();
    run_turn({op_push, kOut, op_push, 4, op_call_builtin, code_of("system"), op_store_pop, op_frame});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "system call not implemented yet\n");
    EXPECT_EQ(mem[kOut], 4);
}

TEST_F(Dispatch, ErrorsAreNotReportedWhileReportingIsOff)
{
    // v_function = -1 (set while the mouse pointer is drawn) or the
    // compiler's ignore-all flag: e() returns.
    v_function = -1;
    e(105);
    v_function = 0;
    ignore_errors = 1;
    e(105);
    ignore_errors = 0;
    testing::internal::CaptureStdout();
    v_function = code_of("load");
    try {
        e(105);
        ADD_FAILURE() << "error 105 was not reported";
    } catch (const RunExit& exit) {
        EXPECT_EQ(exit.status, 26);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Error 105 (load) ", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
}

TEST_F(Dispatch, TheSuppressionListHolds127Numbers)
{
    // A repeat is accepted while the list has room; 127 distinct numbers
    // fit; once it is full, any call, even of a listed number, is error 168.
    std::vector<int32_t> code;
    auto ignore = [&](int32_t n) { code.insert(code.end(), {op_push, n, op_call_builtin_drop, code_of("ignore_error")}); };
    for (int n = 1; n <= 126; ++n) ignore(n);
    ignore(5);
    code.push_back(op_frame);
    run_turn(code);
    EXPECT_EQ(nomitidos, 126);
    restart();
    code.pop_back();
    ignore(127);
    code.push_back(op_frame);
    run_turn(code);
    EXPECT_EQ(nomitidos, 127);
    restart();
    code.pop_back();
    ignore(1);
    code.push_back(op_frame);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_program(code), 26);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Error 168 (ignore_error)", 0), 0u);
}
