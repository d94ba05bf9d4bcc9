// Fuzz target: a compiled program file through the loader, and then, when it
// loads, a bounded run of its bytecode (a cap on executed instructions and
// frames that only fuzzing uses). Built three ways:
//   QORA_FUZZ_LOAD_ONLY  the input is a program file; it is only loaded
//   (default)            the input is a program file; it is loaded and run
//   QORA_FUZZ_BYTECODE   the input is the code itself: it is wrapped into a
//                        valid program (header, template, compressed data)
//                        so that the fuzzer explores the interpreter

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "run/lifecycle.h"
#include "run/loader.h"
#include "vm/memory.h"
#include "vm/processes.h"
#include "vm/translate.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
};

void load_and_run(void* context)
{
    const Input& in = *static_cast<const Input*>(context);
    std::string detail;
    if (load_image(in.data, in.size, &detail) != LoadStatus::ok) return;
    fuzz_reached();
    const char* args[] = {"game.qor", "one", "two"};
    copy_arguments(3, args);
#ifdef QORA_FUZZ_LOAD_ONLY
    return;
#endif
    interprete();
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_init();
    ignore_errors = 0;
    nomitidos = 0;
    exec_budget = 20000;
    frame_budget = 20;
#ifdef QORA_FUZZ_BYTECODE
    if (size > 1 << 16) return 0;
    const std::vector<uint8_t> file = wrap_code(data, size);
    Input in{file.data(), file.size()};
#else
    Input in{data, size};
#endif
    fuzz_guarded(load_and_run, &in);
    reset_saved_stacks();
    mem_release();
    translate_reset();
    return 0;
}
