// The threaded form's own figures, for bench/vm/run:
//
//   bench_vm coverage PROGRAM...   runs each compiled program in this process
//       (with an instruction budget too large to end it, which turns on the
//       counters) and prints the share of its executed instructions that
//       ran inside fused handlers, and the dispatches per instruction.
//   bench_vm translate [ROUNDS]    translates every cell of a 1 MB program
//       (the benchmarks' code repeated) as if all of it ran, beside one
//       decoding pass over the same cells (opcode and length of each cell),
//       timed in turns; medians of ROUNDS (default 21) in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/median.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "run/lifecycle.h"
#include "run/loader.h"
#include "vm/memory.h"
#include "vm/opcodes.h"
#include "vm/processes.h"
#include "vm/translate.h"

namespace {

struct RunEnded {};

void throwing_exit(int)
{
    throw RunEnded{};
}

bool read_file(const char* path, std::vector<uint8_t>* bytes)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

int coverage(int count, char** paths)
{
    exit_hook = throwing_exit;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("QORA_SKIP_SPLASH", "1", 1);
    setenv("QORA_UNPACED", "1", 1);
    for (int k = 0; k < count; ++k) {
        std::vector<uint8_t> file;
        if (!read_file(paths[k], &file)) {
            std::fprintf(stderr, "bench_vm: cannot read %s\n", paths[k]);
            return 1;
        }
        std::string detail;
        if (load_image(file.data(), file.size(), &detail) != LoadStatus::ok) {
            std::fprintf(stderr, "bench_vm: %s does not load: %s\n", paths[k], detail.c_str());
            return 1;
        }
        const char* args[] = {paths[k]};
        copy_arguments(1, args);
        translate_reset();
        interp_translate = 1;
        exec_budget = INT64_MAX / 4;
        dispatches_executed = fused_ops_executed = fused_dispatches_executed = 0;
        // Standard output is the program's; the figures go to standard error.
        try {
            interprete();
        } catch (const RunEnded&) {
        }
        const int64_t executed = dispatches_executed - fused_dispatches_executed + fused_ops_executed;
        const char* name = std::strrchr(paths[k], '/');
        std::fprintf(stderr, "%s: %lld instructions, %.1f %% inside fused handlers, %.2f dispatches per instruction\n",
                     name ? name + 1 : paths[k], static_cast<long long>(executed),
                     executed ? 100.0 * static_cast<double>(fused_ops_executed) / static_cast<double>(executed) : 0.0,
                     executed ? static_cast<double>(dispatches_executed) / static_cast<double>(executed) : 0.0);
        reset_saved_stacks();
        mem_release();
        translate_reset();
    }
    return 0;
}

// Code shaped like the benchmarks': their loops, one after another.
std::vector<int32_t> sample_code()
{
    const int32_t g = 1600, h = 1601, arr = 1700;
    return {op_push_global, g, op_push, 100, op_lt, op_jump_false, 0,
            op_push, h, op_push_global, g, op_push, 7, op_and, op_add_to, op_pop,
            op_push, g, op_post_inc, op_pop,
            op_push, arr, op_push_global, g, op_add, op_push, 1, op_store_pop,
            op_push, arr, op_push_global, g, op_load_indexed, op_push, 0, op_eq, op_jump_false, 0,
            op_push_local_addr, 30, op_push, 1, op_add_to, op_pop,
            op_push, h, op_push_global, g, op_add_to, op_pop,
            op_call_builtin, 3, op_frame, op_jump, 0};
}

int translate_time(int rounds)
{
    constexpr uint32_t cells = 1u << 18;   // 1 MB of cells
    std::vector<int32_t> image(cells + 16, 0);
    const std::vector<int32_t> sample = sample_code();
    for (uint32_t c = 0; c + sample.size() < cells; c += static_cast<uint32_t>(sample.size()))
        std::memcpy(image.data() + c, sample.data(), sample.size() * 4);
    const int64_t limit = cells - 5;
    // every_cell: a slot for every cell, as if execution entered the code at
    // every cell (the most the translation can ever do); by_instruction:
    // the slots of the instructions' first cells, as running all the code
    // from its start translates them. The reference decodes the same cells.
    std::vector<double> every, by_instruction, decoded;
    int64_t sink = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        if (!translate_prepare(image.data(), cells, 1)) return 1;
        for (int64_t s = 0; s < limit; ++s) {
            const Translation t = translate_cell(image.data(), s, limit);
            translate_record(s, t.handler, t.cover);
        }
        sink += translate_slots[limit / 2];
        auto t1 = std::chrono::steady_clock::now();
        translate_reset();
        auto t2 = std::chrono::steady_clock::now();
        if (!translate_prepare(image.data(), cells, 1)) return 1;
        for (int64_t s = 0; s < limit; s += opcode_length(image[s] & 0xFF)) {
            const Translation t = translate_cell(image.data(), s, limit);
            translate_record(s, t.handler, t.cover);
        }
        sink += translate_slots[limit / 2];
        auto t3 = std::chrono::steady_clock::now();
        translate_reset();
        auto t4 = std::chrono::steady_clock::now();
        std::vector<uint8_t> lengths(cells);
        for (int64_t s = 0; s < limit; ++s) lengths[s] = static_cast<uint8_t>(opcode_length(image[s] & 0xFF));
        sink += lengths[limit / 2];
        auto t5 = std::chrono::steady_clock::now();
        const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
        every.push_back(ms(t1 - t0));
        by_instruction.push_back(ms(t3 - t2));
        decoded.push_back(ms(t5 - t4));
    }
    const double me = median(every), mi = median(by_instruction), md = median(decoded);
    std::printf("translation of a 1 MB program (%u cells): every cell %.2f ms, instruction by instruction %.2f ms "
                "(target < 5 ms: %s); one decoding pass over every cell: %.2f ms (ratio %.2f, %.2f)\n",
                cells, me, mi, mi < 5.0 ? "met" : "NOT met", md, md > 0 ? me / md : 0.0, md > 0 ? mi / md : 0.0);
    return sink == 42 ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "coverage") == 0) return coverage(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "translate") == 0)
        return translate_time(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 21);
    std::fprintf(stderr, "usage: bench_vm coverage PROGRAM... | bench_vm translate [ROUNDS]\n");
    return 2;
}
