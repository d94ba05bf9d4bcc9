#include "vm/trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "vm/builtins.h"
#include "vm/errors.h"
#include "vm/layout.h"
#include "vm/memory.h"
#include "vm/opcodes.h"

using namespace layout;

// The instruction trace: one line per executed instruction, "process cell
// name operands | sp=N top=V", from the QORA_TRACE_FROM-th instruction of the
// run (default 0) for QORA_TRACE_COUNT lines (default unbounded). A traced
// run goes through the counting instance of the plain loop, which runs only
// for a budget or a trace, so the loops games run have no trace code at all.
std::FILE* trace_out = nullptr;
bool trace_read = false;

namespace {

int64_t trace_from = 0;     // instructions to pass before the first line
int64_t trace_left = -1;    // lines still to write; -1 = no bound

int64_t trace_setting(const char* name, int64_t fallback)
{
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    return end && *end == 0 && n >= 0 ? n : fallback;
}

}  // namespace

bool quiet_run = false;

void trace_line(const char* format, ...)
{
    if (quiet_run) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void trace_open()
{
    trace_read = true;
    const char* path = std::getenv("QORA_TRACE");
    if (!path || !*path) return;
    trace_out = std::fopen(path, "w");
    if (!trace_out) {
        std::fprintf(stderr, "qora: QORA_TRACE=%s: %s; no trace is written\n", path, std::strerror(errno));
        return;
    }
    trace_from = trace_setting("QORA_TRACE_FROM", 0);
    trace_left = trace_setting("QORA_TRACE_COUNT", -1);
    if (trace_left == 0) {
        std::fclose(trace_out);
        trace_out = nullptr;
    }
}

// One line for the instruction at `cell` of process `pid`, before it runs.
void trace_step(int32_t pid, int32_t cell, int32_t lsp)
{
    if (trace_from > 0) {
        --trace_from;
        return;
    }
    const uint32_t n = mem_cells;
    const int32_t op = static_cast<uint32_t>(cell) < n ? mem[cell] & 0xFF : -1;
    const char* name = op >= 0 ? opcode_name(op) : nullptr;
    std::fprintf(trace_out, "%d %d %s", pid, cell, name ? name : "?");
    const int length = op >= 0 ? opcode_length(op) : 1;
    // A built-in call names the built-in, as the assembler writes it.
    const bool builtin = op == op_call_builtin || op == op_call_builtin_drop;
    for (int k = 1; k < length; ++k) {
        const int64_t c = int64_t{cell} + k;
        if (c >= n) continue;
        if (builtin && mem[c] >= 0 && mem[c] < kBuiltinCount)
            std::fprintf(trace_out, " %s", fname[mem[c]]);
        else
            std::fprintf(trace_out, " %d", mem[c]);
    }
    if (lsp >= 0 && lsp < stack_cells)
        std::fprintf(trace_out, " | sp=%d top=%d\n", lsp, pila[lsp]);
    else
        std::fprintf(trace_out, " | sp=%d\n", lsp);
    if (trace_left > 0 && --trace_left == 0) {
        std::fclose(trace_out);
        trace_out = nullptr;
    }
}

namespace {

// QORA_DUMP_IMAGE=FILE (for the differential tests): on the way out the run
// writes its memory image and its stack to FILE, so that runs with and
// without the translation can be compared cell by cell. The cells the frame
// clock fills from the real time (`timers`, `fps`) are written as 0.
const char* dump_path = nullptr;

void dump_image()
{
    std::FILE* f = dump_path && mem ? std::fopen(dump_path, "wb") : nullptr;
    if (!f) return;
    const auto put = [&](const int32_t* cells, size_t count) { std::fwrite(cells, 4, count, f); };
    for (uint32_t c = 0; c < mem_cells; c += 1024) {
        int32_t chunk[1024];
        const uint32_t k = std::min<uint32_t>(1024, mem_cells - c);
        std::memcpy(chunk, mem + c, k * 4);
        for (uint32_t i = 0; i < k; ++i) {
            const uint32_t cell_index = c + i;
            if ((cell_index >= static_cast<uint32_t>(timers) && cell_index < static_cast<uint32_t>(timers + timers_count)) ||
                cell_index == static_cast<uint32_t>(layout::fps))
                chunk[i] = 0;
        }
        put(chunk, k);
    }
    const int32_t top = sp;
    put(&top, 1);
    if (top >= 0 && top < stack_cells) put(pila, static_cast<size_t>(top) + 1);
    std::fclose(f);
}

}  // namespace

void image_dump_setup()
{
    dump_path = std::getenv("QORA_DUMP_IMAGE");
    if (dump_path && dump_path[0]) on_exit_restore(dump_image);
}

void trace_reset()
{
    if (trace_out) std::fclose(trace_out);
    trace_out = nullptr;
    trace_read = false;
    quiet_run = false;
    trace_from = 0;
    trace_left = -1;
}
