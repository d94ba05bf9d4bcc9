// The draw order from one sort against the rule it stands for: choosing,
// again and again, the first process block with the largest depth, after
// which mode-7 planes 0..9, scroll planes 0..9, texts, pointer and drawings
// each take the choice when their depth is at least the best so far.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "lib/builtin_fixture.h"
#include "render/frame.h"
#include "render/sprite.h"
#include "vm/layout.h"

using namespace layout;

namespace {

// Both sides of the comparison read these arrays: scan_order directly, and the two stubs below
// answer from them through the view hooks the test installs. The stubs ignore their PlaneView
// argument, so just the yes or no of a plane running matters here.
bool scroll_runs[10], m7_runs[10];
bool test_scroll_view(int32_t n, PlaneView*) { return scroll_runs[n]; }
bool test_m7_view(int32_t n, PlaneView*) { return m7_runs[n]; }

bool same(const DrawItem& a, const DrawItem& b) { return a.layer == b.layer && a.index == b.index; }

// The repeated scan, written directly.
std::vector<DrawItem> scan_order()
{
    std::vector<DrawItem> out;
    std::vector<int32_t> done;
    bool m7_done[10] = {}, scroll_done[10] = {}, texts = false, pointer = false, drawings = false;
    auto is_done = [&](int32_t q) { for (int32_t d : done) if (d == q) return true; return false; };
    for (;;) {
        // Processes must beat this start value strictly, so a block whose z is INT32_MIN is never
        // chosen. The other layers compare with >= and can still be taken at that depth.
        int64_t best = INT32_MIN;
        bool chosen = false;
        DrawItem pick{Layer::process, 0};
        for (int32_t q = id_start; q <= id_end; q += iloc_len) {
            const int32_t st = mem[q + status];
            if ((st != status_alive && st != status_frozen) || mem[q + coord_type] != 0 || is_done(q)) continue;
            // The strict comparison keeps the first block among equal depths, so ties come out in
            // block order.
            if (mem[q + z] > best) {
                best = mem[q + z];
                pick = {Layer::process, q};
                chosen = true;
            }
        }
        // With >= a later plane wins a tie. For a process and planes 0 and 3 all at depth 5, the
        // rounds pick plane 3, then plane 0, then the process.
        for (int n = 0; n < 10; ++n)
            if (m7_runs[n] && !m7_done[n] && mem[m7 + n * m7_len] >= best) {
                best = mem[m7 + n * m7_len];
                pick = {Layer::m7_plane, n};
                chosen = true;
            }
        for (int n = 0; n < 10; ++n)
            if (scroll_runs[n] && !scroll_done[n] && mem[scroll + n * scroll_len] >= best) {
                best = mem[scroll + n * scroll_len];
                pick = {Layer::scroll_plane, n};
                chosen = true;
            }
        if (!texts && mem[text_depth] >= best) { best = mem[text_depth]; pick = {Layer::texts, 0}; chosen = true; }
        if (!pointer && mem[mouse + 2] >= best) { best = mem[mouse + 2]; pick = {Layer::pointer, 0}; chosen = true; }
        // Nothing is compared after the drawings, so best need not be updated here.
        if (!drawings && mem[drawing_depth] >= best) { pick = {Layer::drawings, 0}; chosen = true; }
        // Each round marks one item as done, so the candidates run out and the loop ends here.
        if (!chosen) return out;
        switch (pick.layer) {
        case Layer::process: done.push_back(pick.index); break;
        case Layer::m7_plane: m7_done[pick.index] = true; break;
        case Layer::scroll_plane: scroll_done[pick.index] = true; break;
        case Layer::texts: texts = true; break;
        case Layer::pointer: pointer = true; break;
        case Layer::drawings: drawings = true; break;
        }
        // A process with nothing to draw takes its turn without a place.
        if (pick.layer != Layer::process || mem[pick.index + graphic] > 0 || mem[pick.index + direction_table] > 0)
            out.push_back(pick);
    }
}

}  // namespace

using OrderTest = BuiltinFixture;

TEST_F(OrderTest, OneSortEqualsTheRepeatedScan)
{
    // The fixed seed makes the sequence repeat, so a trial number in a failure message leads back
    // to the same state.
    std::mt19937 rng(12345);
    scroll_plane_view = test_scroll_view;
    m7_plane_view = test_m7_view;
    // Ties are the hard part of the order, so 0 and 1 are listed twice; the two extremes exercise
    // the limits of the comparison.
    const int32_t depths[] = {INT32_MIN, -1, 0, 0, 1, 1, 2, 5, INT32_MAX};
    auto depth = [&]() { return depths[rng() % 9]; };
    std::vector<int32_t> blocks;
    for (int trial = 0; trial < 400; ++trial) {
        // Processes appear and die between trials.
        if (blocks.size() < 40 && rng() % 2) {
            // Blocks lie iloc_len apart, and id_end has to move to the new one or the scan would
            // stop short of it.
            const int32_t q = id_end + iloc_len;
            id_end = q;
            mem[q + self_id] = q;
            blocks.push_back(q);
        }
        for (const int32_t q : blocks) {
            // Three of the six entries are alive or frozen, so about half the blocks pass the
            // status check in a trial.
            const int32_t statuses[] = {status_alive, status_alive, status_frozen, status_asleep, status_killed, status_free};
            mem[q + status] = statuses[rng() % 6];
            mem[q + z] = depth();
            mem[q + coord_type] = rng() % 5 == 0 ? 1 : 0;
            // A zero graphic exercises the turn that leaves no entry in the list.
            mem[q + graphic] = rng() % 6 == 0 ? 0 : 1;
            mem[q + frame_done] = 0;
        }
        mem[id_start + z] = depth();
        mem[id_start + frame_done] = 0;
        for (int n = 0; n < 10; ++n) {
            scroll_runs[n] = rng() % 3 == 0;
            m7_runs[n] = rng() % 4 == 0;
            mem[scroll + n * scroll_len] = depth();
            mem[m7 + n * m7_len] = depth();
        }
        mem[text_depth] = depth();
        mem[mouse + 2] = depth();
        mem[drawing_depth] = depth();
        // Taken before draw_order runs, so the expectation rests on the state as set up above.
        const std::vector<DrawItem> expected = scan_order();
        int32_t n = 0;
        const DrawItem* got = draw_order(&n);
        // A fatal assertion, because the loop below indexes expected up to n.
        ASSERT_EQ(static_cast<size_t>(n), expected.size()) << "trial " << trial;
        for (int32_t i = 0; i < n; ++i)
            ASSERT_TRUE(same(got[i], expected[i])) << "trial " << trial << " position " << i;
    }
}
