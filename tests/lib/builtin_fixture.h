// Calls built-ins the way compiled code does: the parameters pushed in
// order, the handler found through the dispatch table by the built-in's
// name, exactly one result left on the stack. The image has the init and the
// main process, and the main process is the running one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "support/vm_fixture.h"
#include "vm/builtins.h"
#include "vm/call.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "vm/memory.h"
#include "vm/processes.h"

class BuiltinFixture : public VmFixture {
public:
    static constexpr int32_t kStrings = 3000;   // free cells for test strings (the code area is unused)

    void SetUp() override
    {
        VmFixture::SetUp();
        start();
        id = id_start;
    }

    // Runs built-in `name` with `params`; checks that it left one value.
    int32_t call(const char* name, std::initializer_list<int32_t> params)
    {
        const int code = builtin_code(name);
        EXPECT_GE(code, 0) << name;
        const BuiltinFn fn = code >= 0 ? builtin_handler(code) : nullptr;
        EXPECT_NE(fn, nullptr) << name << " is not in the dispatch table";
        if (!fn) return 0;
        sp = 0;
        for (const int32_t p : params) pila[++sp] = p;
        v_function = code;
        fn();
        EXPECT_EQ(sp, 1) << name << " must leave exactly one value";
        return pila[1];
    }

    // The same with error `number` suppressed: the built-in must complete.
    int32_t call_ignoring(int number, const char* name, std::initializer_list<int32_t> params)
    {
        omitidos[0] = number;
        nomitidos = 1;
        int32_t r = 0;
        try {
            r = call(name, params);
        } catch (const RunExit&) {
            ADD_FAILURE() << name << " ended the run although error " << number << " was suppressed";
        }
        nomitidos = 0;
        return r;
    }

    // True when the call ends the run (an error report or a fault) with
    // status 26; what the run-time printed goes to `output`.
    bool ends_run(const char* name, std::initializer_list<int32_t> params, std::string* output = nullptr)
    {
        testing::internal::CaptureStdout();
        bool ended = false;
        try {
            call(name, params);
        } catch (const RunExit& e) {
            EXPECT_EQ(e.status, 26);
            ended = true;
        }
        const std::string text = testing::internal::GetCapturedStdout();
        if (output) *output = text;
        return ended;
    }

    // A second live process block after the last one; returns its id.
    int32_t add_process(int32_t px, int32_t py)
    {
        const int32_t p = id_end + iloc_len;
        for (int32_t i = 0; i < iloc_len; ++i) mem[p + i] = 0;
        mem[p + layout::self_id] = p;
        mem[p + layout::status] = layout::status_alive;
        mem[p + layout::x] = px;
        mem[p + layout::y] = py;
        id_end = p;
        ++processes;
        return p;
    }
};
