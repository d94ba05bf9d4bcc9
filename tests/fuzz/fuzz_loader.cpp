// Fuzz target: a compiled program file through the loader, and then, when it
// loads, a bounded run of its bytecode (a cap on executed instructions and
// frames that only fuzzing uses).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "vm/errors.h"
#include "vm/interp.h"
#include "vm/lifecycle.h"
#include "vm/loader.h"
#include "vm/mem.h"
#include "vm/procesos.h"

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
    Input in{data, size};
    fuzz_guarded(load_and_run, &in);
    reset_saved_stacks();
    mem_release();
    return 0;
}
