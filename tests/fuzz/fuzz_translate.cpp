// Fuzz target: the input is code, wrapped into a valid program and run twice
// under an instruction and frame budget, through the plain loop and through
// the threaded form. Any difference in how the run ended, the instruction a
// fault names, the final memory image or the stack aborts.
//
// Built-in and plug-in calls are turned into no-operations (their low opcode
// byte set to 0) so that nothing outside the interpreter (the clock's real
// time, random numbers, files) can make the two runs differ; the clock runs
// on a fake millisecond count that both runs see alike.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vm/clock.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "run/lifecycle.h"
#include "run/loader.h"
#include "vm/memory.h"
#include "vm/opcodes.h"
#include "vm/processes.h"
#include "vm/translate.h"

namespace {

uint32_t fake_ms = 0;
uint32_t fake_ticks()
{
    return fake_ms += 7;
}
void no_sleep(uint32_t) {}

struct Input {
    const uint8_t* data;
    size_t size;
};

void load_and_run(void* context)
{
    const Input& in = *static_cast<const Input*>(context);
    std::string detail;
    if (load_image(in.data, in.size, &detail) != LoadStatus::ok) return;
    const char* args[] = {"game.qor", "one"};
    copy_arguments(2, args);
    interprete();
    fuzz_reached();   // the run ended by itself, within its budget
}

struct Outcome {
    bool finished = false;
    int32_t fault_cell = 0;
    std::vector<int32_t> image;
    std::vector<int32_t> stack;
};

Outcome run(const std::vector<uint8_t>& file, int translate)
{
    // Both runs see the same clock from the same start: a program may read
    // the timers, which follow the ticks since the clock's last reading.
    clock_reset();
    tick_source = fake_ticks;
    sleep_ms = no_sleep;
    fake_ms = 0;
    interp_translate = translate;
    std::memset(pila, 0, sizeof pila);
    sp = 0;
    op_at = 0;
    nstring = 0;
    ignore_errors = 0;
    nomitidos = 0;
    exec_budget = 5000;
    frame_budget = 3;
    Input in{file.data(), file.size()};
    Outcome o;
    o.finished = fuzz_guarded(load_and_run, &in);
    o.fault_cell = op_at;
    if (mem) {
        for (int t = 0; t < layout::timers_count; ++t) mem[layout::timers + t] = 0;
        mem[layout::fps] = 0;
        o.image.assign(mem, mem + mem_cells);
    }
    if (sp >= 0 && sp < layout::stack_cells) o.stack.assign(pila, pila + sp + 1);
    reset_saved_stacks();
    mem_release();
    translate_reset();
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_init();
    if (size > 1 << 14) return 0;
    std::vector<int32_t> code((size + 3) / 4, 0);
    if (size) std::memcpy(code.data(), data, size);   // an empty input has no buffer to copy into
    for (int32_t& c : code) {
        const int op = c & 0xFF;
        if (op == op_call_builtin || op == op_call_builtin_drop || op == op_call_plugin || op == op_load_plugin)
            c &= ~0xFF;
    }
    const std::vector<uint8_t> file = wrap_code(reinterpret_cast<const uint8_t*>(code.data()), code.size() * 4);
    const Outcome plain = run(file, 0);
    const Outcome threaded = run(file, 1);
    if (plain.finished != threaded.finished || plain.fault_cell != threaded.fault_cell ||
        plain.image != threaded.image || plain.stack != threaded.stack) {
        size_t cell = 0;
        while (cell < plain.image.size() && cell < threaded.image.size() && plain.image[cell] == threaded.image[cell])
            ++cell;
        std::fprintf(stderr,
                     "fuzz_translate: the runs differ: finished %d / %d, fault cell %d / %d, stack %zu / %zu cells, "
                     "first different image cell %zu\n",
                     plain.finished, threaded.finished, plain.fault_cell, threaded.fault_cell, plain.stack.size(),
                     threaded.stack.size(), cell);
        std::abort();
    }
    return 0;
}
