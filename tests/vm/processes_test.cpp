#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "support/vm_fixture.h"
#include "vm/builtins.h"
#include "vm/errors.h"
#include "vm/interpreter.h"
#include "vm/memory.h"
#include "vm/opcodes.h"
#include "vm/processes.h"

using namespace layout;

namespace {

constexpr int32_t G = VmFixture::kGlobals;   // result cells G, G+1, ...
constexpr int32_t F = 3000;                  // code of a second process or function
constexpr int32_t H = 4000;                  // code of a third one

int32_t bi(const char* name)
{
    return builtin_code(name);
}

}  // namespace

class Processes : public VmFixture {
protected:
    void put(int32_t at, const std::vector<int32_t>& code) { load_code(code, at); }
    int32_t status_of(int32_t p) { return mem[p + status]; }
};

TEST_F(Processes, ACalledProcessRunsAtOnceAndItsFrameReturnsItsId)
{
    // main: G = call P; G+1 = 1; frame
    put(F, {op_prologue, 7, op_params, 0, op_frame, op_jump, F + 4});
    run_turn({op_push, G, op_call_process, F, op_store_pop, op_push, G + 1, op_push, 1, op_store_pop, op_frame});
    const int32_t child = id_start + iloc_len;
    EXPECT_EQ(mem[G], child);
    EXPECT_EQ(mem[G + 1], 1);
    EXPECT_EQ(processes, 2);
    EXPECT_EQ(mem[child + process_type], 7);
    EXPECT_EQ(mem[child + parent], id_start);
    EXPECT_EQ(mem[id_start + youngest_child], child);
    EXPECT_EQ(mem[child + caller], 0);
    EXPECT_EQ(mem[child + frame_done], 1);   // a process call marks the callee done
}

TEST_F(Processes, ParametersArriveInTheCalleesLocals)
{
    put(F, {op_prologue, 7, op_params, 2, op_param_local, x, op_param_local, y, op_frame, op_jump, F + 8});
    run_turn({op_push2, 11, 22, op_call_process, F, op_pop, op_frame});
    const int32_t child = id_start + iloc_len;
    EXPECT_EQ(mem[child + x], 11);
    EXPECT_EQ(mem[child + y], 22);
    EXPECT_EQ(mem[child + param_count], 2);
}

TEST_F(Processes, AFunctionThatYieldsMakesItsCallerWaitUntilItReturns)
{
    // F: function; frame; frame; return 42.   main: G = call F; G+1 = 1; end
    // F's first frame suspends main; F is not marked done, so it runs again
    // in the same frame and its second frame ends its turn.
    put(F, {op_prologue, 8, 0, op_params, 0, op_frame, op_frame, op_push, 42, op_return});
    load_code({op_push, G, op_call_process, F, op_store_pop, op_push, G + 1, op_push, 1, op_store_pop, op_end});
    start();
    frame();
    EXPECT_EQ(status_of(id_start), status_asleep);
    EXPECT_EQ(mem[G + 1], 0);
    EXPECT_EQ(saved_stack_count(), 1);
    frame();   // F returns; main is woken but its block lies before F's
    EXPECT_EQ(status_of(id_start), status_alive);
    EXPECT_EQ(mem[G + 1], 0);
    frame();   // main resumes with the returned value
    EXPECT_EQ(mem[G], 42);
    EXPECT_EQ(mem[G + 1], 1);
    EXPECT_EQ(processes, 0);
    EXPECT_EQ(saved_stack_count(), 0);
}

TEST_F(Processes, AFunctionThatReturnsInItsSecondRunWakesTheCallerForTheNextFrame)
{
    put(F, {op_prologue, 8, 0, op_params, 0, op_frame, op_push, 42, op_return});
    load_code({op_push, G, op_call_process, F, op_store_pop, op_end});
    start();
    frame();
    EXPECT_EQ(processes, 1);   // F returned in its second run of the frame
    EXPECT_EQ(status_of(id_start), status_alive);
    EXPECT_EQ(mem[G], 0);
    frame();
    EXPECT_EQ(mem[G], 42);
}

TEST_F(Processes, AFunctionThatEndsGivesItsOwnIdToTheWaitingCaller)
{
    put(F, {op_prologue, 8, 0, op_params, 0, op_frame, op_end});
    load_code({op_push, G, op_call_process, F, op_store_pop, op_end});
    start();
    const int32_t function_id = id_start + iloc_len;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(mem[G], function_id);
}

TEST_F(Processes, ANestedFunctionYieldSuspendsTheWholeChain)
{
    // main calls F, F calls H, H frames: F and main wait; the turn ends.
    put(H, {op_prologue, 9, 0, op_params, 0, op_frame, op_frame, op_push, 5, op_return});
    put(F, {op_prologue, 8, 0, op_params, 0, op_push, G + 1, op_call_process, H, op_store_pop, op_push, 6,
            op_return});
    load_code({op_push, G, op_call_process, F, op_store_pop, op_end});
    start();
    frame();
    const int32_t f_id = id_start + iloc_len, h_id = f_id + iloc_len;
    EXPECT_EQ(status_of(id_start), status_asleep);
    EXPECT_EQ(status_of(f_id), status_asleep);
    EXPECT_EQ(status_of(h_id), status_alive);
    EXPECT_EQ(mem[h_id + caller], f_id + 1);
    EXPECT_EQ(mem[f_id + caller], id_start + 1);
    for (int i = 0; i < 4 && processes; ++i) frame();
    EXPECT_EQ(mem[G + 1], 5);
    EXPECT_EQ(mem[G], 6);
    EXPECT_EQ(processes, 0);
}

TEST_F(Processes, AYieldingFunctionRunsAgainInTheSameFrameButAProcessDoesNot)
{
    for (const bool function : {true, false}) {
        SCOPED_TRACE(function ? "function" : "process");
        restart();
        // callee: counts its runs in G, then frames forever
        const int32_t body = function ? F + 3 : F + 2;
        std::vector<int32_t> callee{op_prologue, 8};
        if (function) callee.push_back(0);
        for (int32_t c : std::vector<int32_t>{op_params, 0, op_push, G, op_pre_inc, op_pop, op_frame, op_jump, body}) callee.push_back(c);
        put(F, callee);
        run_turn({op_call_process, F, op_pop, op_frame, op_jump, kCode + 3});
        EXPECT_EQ(mem[G], function ? 2 : 1);
    }
}

TEST_F(Processes, FramePercentagesSpreadTurnsOverFrames)
{
    struct Case {
        int32_t percent;
        int frames;
        int32_t runs;
    };
    // 50: two turns a frame; 300: one turn, then two frames out.
    for (const Case c : {Case{50, 1, 2}, Case{50, 3, 6}, Case{300, 1, 1}, Case{300, 3, 1}, Case{300, 4, 2},
                         Case{100, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << c.percent << "% over " << c.frames << " frames");
        restart();
        load_code({op_push, G, op_pre_inc, op_pop, op_push, c.percent, op_frame_n, op_jump, kCode});
        start();
        for (int i = 0; i < c.frames; ++i) frame();
        EXPECT_EQ(mem[G], c.runs);
    }
}

// What the per-turn hook and the frame-end hook saw: (id, ide) after each
// turn; the id when the pass ended.
std::vector<std::pair<int32_t, int32_t>> turns_seen;
std::vector<int32_t> pass_end_ids;

TEST_F(Processes, EveryTurnOfThePassEndsInOrderWithItsHookAndTheLastTurnsId)
{
    struct Hooks {
        void (*const old_post)() = post_process;
        void (*const old_end)() = frame_end_hook;
        explicit Hooks(bool per_turn)
        {
            turns_seen.clear();
            pass_end_ids.clear();
            if (per_turn) post_process = [] { turns_seen.emplace_back(id, ide); };
            frame_end_hook = [] { pass_end_ids.push_back(id); };
        }
        ~Hooks() { post_process = old_post, frame_end_hook = old_end; }
    };
    // Workers log their id at G + 10 + n (n counted in G) once a turn; the
    // one at H takes a turn every other frame (frame 200). Without a
    // per-turn hook the turns follow each other inside the interpreter,
    // with one they go back to the pass: the same order either way.
    const std::vector<int32_t> log_id = {op_push, G + 10, op_push, G, op_pre_inc, op_add, op_push_id, op_store_pop};
    std::vector<int32_t> every = {op_prologue, 7, op_params, 0};
    every.insert(every.end(), log_id.begin(), log_id.end());
    every.insert(every.end(), {op_frame, op_jump, F + 4});
    std::vector<int32_t> halves = {op_prologue, 8, op_params, 0};
    halves.insert(halves.end(), log_id.begin(), log_id.end());
    halves.insert(halves.end(), {op_push, 200, op_frame_n, op_jump, H + 4});
    for (const bool per_turn : {false, true}) {
        SCOPED_TRACE(per_turn ? "with a per-turn hook" : "without a per-turn hook");
        restart();
        put(F, every);
        put(H, halves);
        run_turn({op_call_process, F, op_pop, op_call_process, H, op_pop, op_call_process, F, op_pop,
                  op_frame, op_jump, kCode + 9});
        const int32_t main = id_start, w1 = main + iloc_len, w2 = w1 + iloc_len, w3 = w2 + iloc_len;
        ASSERT_EQ(mem[G], 3);
        const Hooks hooks(per_turn);   // set after the start-up, which sets its own
        frame();   // w2 sits this frame out
        frame();
        using Seen = std::vector<std::pair<int32_t, int32_t>>;
        if (per_turn) {
            EXPECT_EQ(turns_seen, (Seen{{main, main}, {w1, w1}, {w3, w3}, {main, main}, {w1, w1}, {w2, w2}, {w3, w3}}));
        }
        EXPECT_EQ(pass_end_ids, (std::vector<int32_t>{w3, w3}));
        ASSERT_EQ(mem[G], 8);
        const std::vector<int32_t> logged(mem + G + 11, mem + G + 19);
        EXPECT_EQ(logged, (std::vector<int32_t>{w1, w2, w3, w1, w3, w1, w2, w3}));
        EXPECT_FALSE(pass_chain);
    }
}

TEST_F(Processes, RecursiveFunctionsTakeNewBlocksAndGiveThemBackLowestFirst)
{
    // F: function sum(n) if (n > 0) return n + sum(n - 1); end return 0; end
    for (const int32_t depth : {0, 1, 5, 40}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        restart();
        put(F, {op_prologue, 8, 0, op_params, 1, op_param_local, x,
                op_push_local, x, op_push, 0, op_gt, op_jump_false, F + 25,
                op_push_local, x, op_push_local, x, op_push, 1, op_sub, op_call_process, F, op_add, op_return,
                op_push, 0, op_return});
        put(H, {op_prologue, 7, op_params, 0, op_frame, op_jump, H + 4});
        // G = sum(depth); G + 1 = the block of a process created after it.
        run_turn({op_push, G, op_push, depth, op_call_process, F, op_store_pop,
                  op_push, G + 1, op_call_process, H, op_store_pop, op_frame});
        EXPECT_EQ(mem[G], depth * (depth + 1) / 2);
        EXPECT_EQ(mem[G + 1], id_start + iloc_len);
        EXPECT_EQ(processes, 2);
        EXPECT_EQ(id_end, id_start + iloc_len);
        EXPECT_EQ(mem[id_start + youngest_child], id_start + iloc_len);
        // Every block the recursion used above that one is free again.
        for (int32_t b = id_start + 2 * iloc_len; b <= id_start + (depth + 1) * iloc_len; b += iloc_len)
            EXPECT_EQ(status_of(b), status_free) << b;
    }
}

TEST_F(Processes, ACloneStartsAfterTheInstructionInTheSameFrame)
{
    // main: clone L; (copy) G+1 = 1; frame.   L: G = 1; frame
    run_turn({op_clone, kCode + 8, op_push, G + 1, op_push, 1, op_store_pop, op_frame,
              op_push, G, op_push, 1, op_store_pop, op_frame});
    const int32_t copy = id_start + iloc_len;
    EXPECT_EQ(mem[G], 1);
    EXPECT_EQ(mem[G + 1], 1);
    EXPECT_EQ(processes, 2);
    EXPECT_EQ(mem[copy + parent], id_start);
    EXPECT_EQ(mem[copy + caller], 0);
    EXPECT_EQ(mem[id_start + youngest_child], copy);
}

TEST_F(Processes, KilledProcessesLeaveAtTheNextFrameStartAndTheirChildrenAreAdopted)
{
    // main creates two children, then kills itself with signal(id, 0).
    put(F, {op_prologue, 7, op_params, 0, op_frame, op_jump, F + 4});
    run_turn({op_call_process, F, op_pop, op_call_process, F, op_pop,
              op_push_id, op_push, 0, op_call_builtin, bi("signal"), op_push, G, op_push_id, op_store, op_pop,
              op_store_pop, op_frame, op_jump, kCode + 21});
    const int32_t c1 = id_start + iloc_len, c2 = c1 + iloc_len;
    EXPECT_EQ(status_of(id_start), status_killed);
    EXPECT_EQ(processes, 3);
    frame();
    EXPECT_EQ(status_of(id_start), status_free);
    EXPECT_EQ(processes, 2);
    EXPECT_EQ(mem[c1 + parent], id_init);
    EXPECT_EQ(mem[c2 + parent], id_init);
    // Appended in their order: the init process's youngest child is c2.
    EXPECT_EQ(mem[id_init + youngest_child], c2);
    EXPECT_EQ(mem[c2 + older_sibling], c1);
    EXPECT_EQ(mem[c1 + younger_sibling], c2);
    EXPECT_EQ(mem[c1 + older_sibling], 0);
}

TEST_F(Processes, SignalsReachATreeOrEveryProcessOfAType)
{
    struct Case {
        const char* what;
        int32_t value;
        bool by_type;
        int32_t main_status, child_status, grandchild_status;
    };
    const Case cases[] = {
        {"sleep one process", 2, false, status_alive, status_asleep, status_alive},
        {"freeze a subtree", 103, false, status_alive, status_frozen, status_frozen},
        {"kill a subtree", 100, false, status_alive, status_killed, status_killed},
        {"kill by type", 0, true, status_alive, status_killed, status_alive},
        {"a negative value would free a linked block: ignored", -1, false, status_alive, status_alive, status_alive},
        {"the most negative value is ignored too", INT32_MIN, false, status_alive, status_alive, status_alive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // F (type 7) creates H (type 9); both then frame forever.
        put(H, {op_prologue, 9, op_params, 0, op_frame, op_jump, H + 4});
        put(F, {op_prologue, 7, op_params, 0, op_call_process, H, op_pop, op_frame, op_jump, F + 7});
        // main: G = call F; frame; then signal(target, value); frame forever
        // The first child's block: id_init = code end + 1 (odd), then main, then it.
        const int32_t target = c.by_type ? 7 : kCodeEnd + 1 + 2 * 48;
        load_code({op_push, G, op_call_process, F, op_store_pop, op_frame,
                   op_push2, target, c.value, op_call_builtin_drop, bi("signal"), op_frame, op_jump, kCode + 11});
        start();
        ASSERT_EQ(iloc_len, 48);
        frame();
        frame();
        const int32_t child = id_start + iloc_len, grandchild = child + iloc_len;
        EXPECT_EQ(status_of(id_start), c.main_status);
        EXPECT_EQ(status_of(child), c.child_status);
        EXPECT_EQ(status_of(grandchild), c.grandchild_status);
    }
}

TEST_F(Processes, SignalResultIsTheTargetWhenItIsALiveProcess)
{
    put(F, {op_prologue, 7, op_params, 0, op_frame, op_jump, F + 4});
    run_turn({op_push, G, op_call_process, F, op_pop, op_push2, 48 + 0, 1, op_pop, op_pop,
              op_push, G, op_push_id, op_push, 1, op_call_builtin, bi("signal"), op_store_pop,
              op_push, G + 1, op_push2, 7, 1, op_call_builtin, bi("signal"), op_store_pop,
              op_push, G + 2, op_push2, 6, 1, op_call_builtin, bi("signal"), op_store_pop,
              op_frame});
    EXPECT_EQ(mem[G], id_start);   // a live process id
    EXPECT_EQ(mem[G + 1], 0);      // a type
    EXPECT_EQ(mem[G + 2], 0);      // an even value is never a process
}

TEST_F(Processes, GetIdEnumeratesEachTypeOncePerTurn)
{
    put(F, {op_prologue, 7, op_params, 0, op_frame, op_jump, F + 4});
    const int32_t get_id = bi("get_id");
    std::vector<int32_t> code{op_call_process, F, op_pop, op_call_process, F, op_pop};
    for (int i = 0; i < 4; ++i)
        for (int32_t c : std::vector<int32_t>{op_push, G + i, op_push, 7, op_call_builtin, get_id, op_store_pop}) code.push_back(c);
    code.push_back(op_frame);
    for (int i = 0; i < 1; ++i)
        for (int32_t c : std::vector<int32_t>{op_push, G + 4, op_push, 7, op_call_builtin, get_id, op_store_pop}) code.push_back(c);
    code.push_back(op_frame);
    load_code(code);
    start();
    frame();
    const int32_t c1 = id_start + iloc_len, c2 = c1 + iloc_len;
    EXPECT_EQ(mem[G], c1);
    EXPECT_EQ(mem[G + 1], c2);
    EXPECT_EQ(mem[G + 2], 0);
    EXPECT_EQ(mem[G + 3], 0);
    frame();   // a frame statement starts the enumeration over
    EXPECT_EQ(mem[G + 4], c1);
}

TEST_F(Processes, LetMeAloneKillsEveryOtherProcessButNotTheInitProcess)
{
    put(F, {op_prologue, 7, op_params, 0, op_frame, op_jump, F + 4});
    run_turn({op_call_process, F, op_pop, op_call_process, F, op_pop, op_call_builtin_drop, bi("let_me_alone"),
              op_frame});
    EXPECT_EQ(status_of(id_start), status_alive);
    EXPECT_EQ(status_of(id_start + iloc_len), status_killed);
    EXPECT_EQ(status_of(id_start + 2 * iloc_len), status_killed);
    EXPECT_EQ(status_of(id_init), status_alive);
    frame();
    EXPECT_EQ(processes, 1);
    EXPECT_EQ(id_end, id_start);   // removal shrinks the area past every free block
}

TEST_F(Processes, BlocksAreReusedLowestFirst)
{
    // Three children; the middle one ends at once on its second turn.
    put(F, {op_prologue, 7, op_params, 0, op_frame, op_frame, op_jump, F + 4});
    put(H, {op_prologue, 8, op_params, 0, op_frame, op_end});
    load_code({op_call_process, F, op_pop, op_call_process, H, op_pop, op_call_process, F, op_pop, op_frame,
               op_frame, op_push, G, op_call_process, F, op_store_pop, op_frame, op_jump, kCode + 16});
    start();
    frame();
    frame();
    frame();
    EXPECT_EQ(mem[G], id_start + 2 * iloc_len);   // the block H left
}

TEST_F(Processes, TooManyProcessesIsFatalError2)
{
    put(F, {op_prologue, 7, op_params, 0, op_frame, op_jump, F + 4});
    imem_max = kCodeEnd + 6 * 48;   // room for a handful of blocks only
    testing::internal::CaptureStdout();
    const int status = run_program({op_call_process, F, op_pop, op_jump, kCode});
    EXPECT_EQ(status, 26);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Too many process!");
}

TEST_F(Processes, ACallWithTheStackAbove2048IsFatalError3)
{
    put(F, {op_prologue, 7, op_params, 0, op_frame});
    // push 2049 values, then call.
    std::vector<int32_t> code;
    // Each turn round the loop leaves the counter's new value on the stack.
    code = {op_push, G, op_pre_inc, op_push, G, op_load, op_push, 2049, op_lt, op_jump_false, kCode + 13,
            op_jump, kCode, op_call_process, F};
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_program(code), 26);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Stack overflow!");
}

TEST_F(Processes, RemovingAWaitingCallerFreesItsSavedStack)
{
    // F: function; kills its caller (its parent), then frames forever.
    put(F, {op_prologue, 8, 0, op_params, 0, op_frame, op_push_local, parent, op_push, 0,
            op_call_builtin_drop, bi("signal"), op_frame, op_jump, F + 12});
    load_code({op_push, 1, op_push, 2, op_call_process, F, op_end});
    start();
    frame();
    EXPECT_EQ(saved_stack_count(), 1);
    frame();   // F kills main
    frame();   // main is removed
    EXPECT_EQ(status_of(id_start), status_free);
    EXPECT_EQ(saved_stack_count(), 0);
}

TEST_F(Processes, ExitPrintsTheMessageAndEndsWithTheGivenStatus)
{
    put_string(G, "bye now");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_program({op_push2, G, 3, op_call_builtin, bi("exit")}), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bye now\n");
    restart();
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_program({op_push2, 'Z', 0, op_call_builtin, bi("exit")}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Z\n");
}

// A game can write any value into the link cells of a block. Values near the
// 32-bit limit must give the memory error for the cell they name, not an
// overflow into some other cell.
TEST_F(Processes, LinkCellsNearTheLimitNameTheCellTheyReach)
{
    struct Case {
        const char* what;
        int32_t link, value;
        std::vector<int32_t> action;   // F's code after storing the value
        const char* cell;              // the cell index the error names
    };
    const int32_t signal_code = bi("signal");
    const Case cases[] = {
        {"resuming a caller", caller, INT32_MAX, {op_frame}, "(cell 2147483654)"},
        {"a waiting caller's return value", caller, INT32_MIN, {op_push, 5, op_return}, "(cell 2147483655)"},
        {"the parent at removal", parent, INT32_MAX - 3, {op_end}, "(cell 2147483665)"},
        {"the older sibling at removal", older_sibling, INT32_MAX - 1, {op_end}, "(cell 2147483668)"},
        {"the younger sibling at removal", younger_sibling, INT32_MAX, {op_end}, "(cell 2147483670)"},
        {"the orphans at removal", youngest_child, INT32_MAX, {op_end}, "(cell 2147483667)"},
        {"a signal to the tree", youngest_child, INT32_MAX,
         {op_push_id, op_push, 101, op_call_builtin_drop, signal_code, op_frame}, "(cell 2147483651)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::vector<int32_t> f = {op_prologue, 7, op_params, 0, op_push_local_addr, c.link, op_push, c.value,
                                  op_store_pop};
        f.insert(f.end(), c.action.begin(), c.action.end());
        put(F, f);
        testing::internal::CaptureStdout();
        const int status = run_program({op_call_process, F, op_pop, op_frame, op_jump, kCode + 3});
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 26);
        EXPECT_NE(out.find("memory access outside the program's memory"), std::string::npos) << out;
        EXPECT_NE(out.find(c.cell), std::string::npos) << out;
        TearDown();
    }
}

// Cloning looks for a free block from the lowest one that may be free, not
// from the start of the area each time: a storm of clones in one frame
// examines a number of blocks in use that stays near the number of clones.
TEST_F(Processes, ClonesDoNotSearchTheWholeAreaEachTime)
{
    constexpr int32_t clones = 5000;
    load_code({op_clone, kCode + 5,                   // the copy goes on at kCode + 2
               op_frame, op_jump, kCode + 2,
               op_push, G, op_pre_inc, op_push, clones, op_lt, op_jump_false, kCode + 15, op_jump, kCode,
               op_frame, op_clone, kCode + 15,         // then one clone a frame
               op_jump, kCode + 2});
    start();
    frame();
    EXPECT_EQ(processes, clones + 1);
    EXPECT_EQ(id_end, id_start + clones * iloc_len);
    EXPECT_LT(alloc_probes, 2 * clones);
    // A block freed below the others is the next one taken.
    elimina_proceso(id_start + 7 * iloc_len);
    frame();
    EXPECT_EQ(processes, clones + 1);
    EXPECT_EQ(status_of(id_start + 7 * iloc_len), status_alive);
    EXPECT_EQ(id_end, id_start + clones * iloc_len);
}

// The fuzzing budget of executed instructions counts over the whole run, so
// many short turns exhaust it as one long turn would.
TEST_F(Processes, TheInstructionBudgetCountsEveryTurnOfTheRun)
{
    struct Budget {
        Budget() { exec_budget = 60; }
        ~Budget() { exec_budget = 0; }
    } budget;
    // main: G += 1; frame; again (five instructions a turn).
    const int status = run_program({op_push, G, op_pre_inc, op_pop, op_frame, op_jump, kCode}, 40);
    EXPECT_EQ(status, 26);
    EXPECT_LE(mem[G], 60 / 5 + 1);
}
