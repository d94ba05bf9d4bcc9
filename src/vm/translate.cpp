#include "vm/translate.h"

#include <sys/mman.h>

#include <algorithm>
#include <map>
#include <vector>

#include "vm/layout.h"
#include "vm/opcodes.h"

int32_t* translate_slots = nullptr;
uint8_t* translate_covers = nullptr;
uint32_t translate_cells = 0;
const int32_t* translate_image = nullptr;
uint32_t translate_lo = 0;
uint32_t translate_span = 0;
int64_t translate_count[h_count] = {};
int64_t fused_ops_executed = 0;
int64_t fused_dispatches_executed = 0;
int64_t dispatches_executed = 0;

namespace {

// Slots past the last image cell, so that an instruction near the end that
// runs on lands on a slot that leaves the threaded form.
constexpr uint32_t tail_slots = 8;
constexpr int max_cover = translate_max_cover;

size_t table_bytes = 0;

// Links of slots to the compare-and-branch they also run: by target cell,
// and each linked slot's target, so that a slot keeps at most one link.
std::multimap<int64_t, int64_t> links_by_target;
std::map<int64_t, int64_t> link_of_slot;

void unlink(int64_t s)
{
    const auto own = link_of_slot.find(s);
    if (own == link_of_slot.end()) return;
    const auto [first, last] = links_by_target.equal_range(own->second);
    for (auto it = first; it != last; ++it) {
        if (it->second == s) {
            links_by_target.erase(it);
            break;
        }
    }
    link_of_slot.erase(own);
}

void reset_slot(int64_t s)
{
    translate_slots[s] = 0;
    translate_covers[s] = 0;
    if (!link_of_slot.empty()) unlink(s);
}

// Widens the span of translated cells to [first, end).
void widen_span(uint64_t first, uint64_t end)
{
    const uint64_t lo = translate_lo, hi = uint64_t{translate_lo} + translate_span;
    if (translate_span == 0) {
        translate_lo = static_cast<uint32_t>(first);
        translate_span = static_cast<uint32_t>(end - first);
    } else if (first < lo || end > hi) {
        const uint64_t new_lo = first < lo ? first : lo;
        translate_lo = static_cast<uint32_t>(new_lo);
        translate_span = static_cast<uint32_t>((end > hi ? end : hi) - new_lo);
    }
}

struct HandlerInfo {
    uint8_t ops;
    const char* name;
};

#define F(fam, OPS, cells, ops) constexpr uint8_t ops_of_##fam = ops;
FUSED_FAMILIES(F)
#undef F
#define INFO_ONE2(fam, o) HandlerInfo{ops_of_##fam, #fam "_" #o},
#define INFO_FAM2(fam, OPS, cells, ops) OPS(INFO_ONE2, fam)
constexpr HandlerInfo fused_table[] = {FUSED_FAMILIES(INFO_FAM2)};
#undef INFO_FAM2
#undef INFO_ONE2
static_assert(sizeof fused_table / sizeof fused_table[0] == h_count - h_fused_first);

int opcode_of(const int32_t* m, int64_t c)
{
    return m[c] & 0xFF;
}

// Position of an operator in its family's list, or -1.
int cmp_index(int op)
{
    return op >= op_eq && op <= op_ge ? op - op_eq : -1;   // eq ne gt lt le ge
}

int bin_index(int op)
{
    switch (op) {
    case op_or: return 0;
    case op_xor: return 1;
    case op_and: return 2;
    case op_add: return 9;
    case op_sub: return 10;
    case op_mul: return 11;
    case op_shr: return 12;
    case op_shl: return 13;
    default: {
        const int k = cmp_index(op);
        return k < 0 ? -1 : 3 + k;
    }
    }
}

int to_index(int op)
{
    switch (op) {
    case op_add_to: return 0;
    case op_sub_to: return 1;
    case op_mul_to: return 2;
    case op_and_to: return 3;
    case op_or_to: return 4;
    case op_xor_to: return 5;
    case op_shr_to: return 6;
    case op_shl_to: return 7;
    default: return -1;
    }
}

int step_index(int op)
{
    switch (op) {
    case op_pre_inc:
    case op_post_inc: return 0;
    case op_pre_dec:
    case op_post_dec: return 1;
    default: return -1;
    }
}

Translation fused(int first, int index, int cover)
{
    return {static_cast<uint16_t>(first + index), static_cast<uint8_t>(cover)};
}

}  // namespace

namespace {

Translation translate_at(const int32_t* m, int64_t s, int64_t limit, bool follow);

// The step of a counting loop followed by the loop's jump back to its test:
// `jump_at` is the cell of that jump and `tested` the variable the step
// writes (a global's cell or a local's offset). When the jump's target is a
// fused compare-and-branch of that variable (jf_gk for a global, jf_lk for a
// local), the whole turn becomes one handler, first + 6 x kind + the test's
// operator. As for jt_gk, the slot is linked to the test's cells.
Translation loop_step(const int32_t* m, int64_t s, int64_t limit, int64_t jump_at, int32_t tested, bool local,
                      int first, int kind, int cover)
{
    if ((m[jump_at] & 0xFF) != op_jump) return {0, 0};
    const int32_t t = m[jump_at + 1];
    if (t < 0 || t >= limit || t == s) return {0, 0};
    const Translation target = translate_at(m, t, limit, false);
    const int test_first = local ? h_jf_lk_eq : h_jf_gk_eq;
    if (target.handler < test_first || target.handler > test_first + 5 || m[t + 1] != tested) return {0, 0};
    Translation loop = fused(first + 6 * kind, target.handler - test_first, cover);
    loop.link = t;
    return loop;
}

// A jump whose target is a fused compare-and-branch does the test itself.
// The jump's slot depends on its own two cells and, through its link, on
// the test's seven: a write to any of them translates it again.
Translation jump_to_test(const int32_t* m, int64_t s, int64_t limit)
{
    const int32_t t = m[s + 1];
    if (t < 0 || t >= limit) return {static_cast<uint16_t>(static_cast<int>(h_plain) + static_cast<int>(op_jump)), 1};
    const Translation target = translate_at(m, t, limit, false);
    Translation jt = {static_cast<uint16_t>(static_cast<int>(h_plain) + static_cast<int>(op_jump)), 1};
    if (target.handler >= h_jf_gk_eq && target.handler <= h_jf_gk_ge)
        jt = fused(h_jt_gk_eq, target.handler - h_jf_gk_eq, 2);
    else if (target.handler >= h_jf_lk_eq && target.handler <= h_jf_lk_ge)
        jt = fused(h_jt_lk_eq, target.handler - h_jf_lk_eq, 2);
    else
        return jt;
    jt.link = t;
    return jt;
    return {static_cast<uint16_t>(static_cast<int>(h_plain) + static_cast<int>(op_jump)), 1};
}

}  // namespace

Translation translate_cell(const int32_t* m, int64_t s, int64_t limit)
{
    return translate_at(m, s, limit, true);
}

namespace {

Translation translate_at(const int32_t* m, int64_t s, int64_t limit, bool follow)
{
    if (s < 0 || s >= limit) return {h_far, 1};
    const auto fits = [&](int cells) { return s + cells <= limit; };
    const auto at = [&](int k) { return opcode_of(m, s + k); };
    // A constant address operand that lies in the image: the fused handler
    // then needs no range check for it (the slot is reset if it changes).
    const auto mem_operand = [&](int k) { return static_cast<uint64_t>(static_cast<uint32_t>(m[s + k])) < static_cast<uint64_t>(limit) + 5; };
    // A jump target operand the threaded form reaches: fused branches then
    // jump without testing it (a target near the end or outside the image
    // leaves them plain, whose jump checks it).
    const auto reached = [&](int k) { return s + k < limit && m[s + k] >= 0 && m[s + k] < limit; };
    const bool k1 = mem_operand(1);
    const bool k3 = s + 3 < limit && mem_operand(3);
    const int op = at(0);
    int k;
    switch (op) {
    case op_push_global:
        if (fits(7) && k1 && at(2) == op_push && (k = cmp_index(at(4))) >= 0 && at(5) == op_jump_false && reached(6))
            return fused(h_jf_gk_eq, k, 7);
        if (fits(7) && k1 && k3 && at(2) == op_push_global && (k = cmp_index(at(4))) >= 0 && at(5) == op_jump_false && reached(6))
            return fused(h_jf_gg_eq, k, 7);
        if (fits(5) && k1 && at(2) == op_push && (k = bin_index(at(4))) >= 0) return fused(h_gk_or, k, 5);
        if (fits(5) && k1 && k3 && at(2) == op_push_global && (k = bin_index(at(4))) >= 0) return fused(h_gg_or, k, 5);
        if (fits(4) && k1 && k3 && at(2) == op_push_global) return fused(h_push_gg_one, 0, 4);
        if (fits(4) && k1 && at(2) == op_push) return fused(h_push_gk_one, 0, 4);
        break;
    case op_push_local:
        if (fits(7) && at(2) == op_push && (k = cmp_index(at(4))) >= 0 && at(5) == op_jump_false && reached(6))
            return fused(h_jf_lk_eq, k, 7);
        if (fits(5) && at(2) == op_push && (k = bin_index(at(4))) >= 0) return fused(h_lk_or, k, 5);
        break;
    case op_push:
        if (fits(6) && k1 && (k = step_index(at(2))) >= 0 && at(3) == op_pop) {
            const Translation t = loop_step(m, s, limit, s + 4, m[s + 1], false, h_fs_g_inc_eq, k, 6);
            if (t.cover) return t;
        }
        if (fits(8) && k1 && (at(2) == op_push || (at(2) == op_push_global && k3))
            && (at(4) == op_add_to || at(4) == op_sub_to) && at(5) == op_pop) {
            const int first = at(2) == op_push ? h_fk_g_add_eq : h_fg_g_add_eq;
            const Translation t = loop_step(m, s, limit, s + 6, m[s + 1], false, first, at(4) == op_sub_to, 8);
            if (t.cover) return t;
        }
        if (fits(8) && k3 && at(2) == op_push_global && at(4) == op_add && at(5) == op_push && at(7) == op_store_pop)
            return fused(h_idx_set_gk_one, 0, 8);
        if (fits(7) && k3 && at(2) == op_push_global && at(4) == op_push && (k = bin_index(at(6))) >= 0)
            return fused(h_agk_or, k, 7);
        if (fits(6) && k1 && at(2) == op_push && (k = to_index(at(4))) >= 0 && at(5) == op_pop)
            return fused(h_ak_add, k, 6);
        if (fits(6) && k1 && k3 && at(2) == op_push_global && (k = to_index(at(4))) >= 0 && at(5) == op_pop)
            return fused(h_ag_add, k, 6);
        if (fits(5) && k1 && at(2) == op_push && at(4) == op_store_pop) return fused(h_set_ak_one, 0, 5);
        if (fits(5) && k1 && k3 && at(2) == op_push_global && at(4) == op_store_pop) return fused(h_set_ag_one, 0, 5);
        if (fits(5) && k3 && at(2) == op_push_global && at(4) == op_load_indexed) return fused(h_idx_load_g_one, 0, 5);
        if (fits(5) && (k = cmp_index(at(2))) >= 0 && at(3) == op_jump_false && reached(4)) return fused(h_jf_k_eq, k, 5);
        if (fits(4) && k1 && (k = step_index(at(2))) >= 0 && at(3) == op_pop) return fused(h_sa_inc, k, 4);
        if (fits(3) && (k = bin_index(at(2))) >= 0) return fused(h_k_or, k, 3);
        if (fits(4) && k3 && at(2) == op_push_global) return fused(h_push_kg_one, 0, 4);
        if (fits(4) && at(2) == op_push) return fused(h_push_kk_one, 0, 4);
        if (fits(4) && at(2) == op_push_local) return fused(h_push_kl_one, 0, 4);
        break;
    case op_jump:
        if (follow && fits(2)) return jump_to_test(m, s, limit);
        break;
    case op_prologue: {
        // The entry of a process or function: its prologue, the function's
        // marker cell, the reservation of its private locals, the count of
        // its parameters and the moves of the first ones into its locals.
        // A move into a cell the entry itself writes stays plain.
        int64_t q = s + 2;
        if (q < limit && (m[q] & 0xFF) == 0) ++q;
        if (q + 1 < limit && (m[q] & 0xFF) == op_private_skip) q += 2;
        if (q + 1 >= limit || (m[q] & 0xFF) != op_params) break;
        q += 2;
        for (int moves = 0; moves < 2 && q + 1 < limit && (m[q] & 0xFF) == op_param_local; ++moves) {
            const int32_t l = m[q + 1];
            if (l == layout::process_type || l == layout::param_count || l == layout::param_cursor) break;
            q += 2;
        }
        return fused(h_entry_one, 0, static_cast<int>(q - s));
    }
    case op_push_local_addr:
        if (fits(6) && (k = step_index(at(2))) >= 0 && at(3) == op_pop) {
            const Translation t = loop_step(m, s, limit, s + 4, m[s + 1], true, h_fs_l_inc_eq, k, 6);
            if (t.cover) return t;
        }
        if (fits(8) && (at(2) == op_push || (at(2) == op_push_global && k3))
            && (at(4) == op_add_to || at(4) == op_sub_to) && at(5) == op_pop) {
            const int first = at(2) == op_push ? h_fk_l_add_eq : h_fg_l_add_eq;
            const Translation t = loop_step(m, s, limit, s + 6, m[s + 1], true, first, at(4) == op_sub_to, 8);
            if (t.cover) return t;
        }
        if (fits(6) && at(2) == op_push && (k = to_index(at(4))) >= 0 && at(5) == op_pop)
            return fused(h_lak_add, k, 6);
        if (fits(5) && at(2) == op_push && at(4) == op_store_pop) return fused(h_set_lk_one, 0, 5);
        if (fits(4) && (k = step_index(at(2))) >= 0 && at(3) == op_pop) return fused(h_sl_inc, k, 4);
        break;
    default:
        if ((k = cmp_index(op)) >= 0 && fits(3) && at(1) == op_jump_false && reached(2)) return fused(h_jf_eq, k, 3);
        if ((k = to_index(op)) >= 0 && fits(2) && at(1) == op_pop) return fused(h_drop_add, k, 2);
        if ((k = step_index(op)) >= 0 && fits(2) && at(1) == op_pop) return fused(h_sd_inc, k, 2);
        break;
    }
    return {static_cast<uint16_t>(h_plain + op), 1};
}

}  // namespace

int handler_ops(int handler)
{
    if (handler >= h_fused_first && handler < h_count) return fused_table[handler - h_fused_first].ops;
    return 1;
}

const char* handler_name(int handler)
{
    if (handler >= h_fused_first && handler < h_count) return fused_table[handler - h_fused_first].name;
    if (handler == h_translate) return "untranslated";
    if (handler == h_far) return "far";
    return "plain";
}

bool translate_prepare(const int32_t* image, uint32_t cells, int32_t far_code)
{
    translate_reset();
    const size_t slots = static_cast<size_t>(cells) + tail_slots;
    const size_t bytes = slots * (sizeof(int32_t) + 1);
    // Zero pages: slots read as "not translated" and cost nothing until used.
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
    table_bytes = bytes;
    translate_slots = static_cast<int32_t*>(p);
    translate_covers = reinterpret_cast<uint8_t*>(translate_slots + slots);
    translate_cells = cells;
    translate_image = image;
    const uint32_t far_from = cells > 5 ? cells - 5 : 0;
    for (size_t c = far_from; c < slots; ++c) {
        translate_slots[c] = far_code;
        translate_covers[c] = 0;   // depends on nothing
    }
    return true;
}

void translate_reset()
{
    if (translate_slots) munmap(translate_slots, table_bytes);
    translate_slots = nullptr;
    translate_covers = nullptr;
    translate_cells = 0;
    translate_image = nullptr;
    translate_lo = 0;
    translate_span = 0;
    table_bytes = 0;
    links_by_target.clear();
    link_of_slot.clear();
}

void translate_record(int64_t s, int32_t code, int cover)
{
    if (!link_of_slot.empty()) unlink(s);
    translate_slots[s] = code;
    translate_covers[s] = static_cast<uint8_t>(cover);
    widen_span(static_cast<uint64_t>(s), static_cast<uint64_t>(s) + static_cast<uint64_t>(cover));
}

void translate_link(int64_t s, int64_t target)
{
    unlink(s);
    links_by_target.emplace(target, s);
    link_of_slot.emplace(s, target);
    widen_span(static_cast<uint64_t>(target), static_cast<uint64_t>(target) + translate_link_cells);
}

void code_stored(int64_t first, int64_t count)
{
    if (!translate_slots || count <= 0) return;
    const int64_t lo = std::max<int64_t>(first - (max_cover - 1), translate_lo);
    const int64_t hi = std::min<int64_t>(first + count, int64_t{translate_lo} + translate_span);
    for (int64_t s = lo; s < hi; ++s) {
        if (translate_slots[s] != 0 && translate_covers[s] != 0 && s + translate_covers[s] > first) reset_slot(s);
    }
    if (links_by_target.empty()) return;
    // Slots linked to a test whose cells were written.
    std::vector<int64_t> linked;
    for (auto it = links_by_target.lower_bound(first - (translate_link_cells - 1));
         it != links_by_target.end() && it->first < first + count; ++it)
        linked.push_back(it->second);
    for (const int64_t s : linked) reset_slot(s);
}

void code_stored_bytes(int64_t address, int64_t count)
{
    if (count <= 0 || address < 0) return;
    code_stored(address / 4, (address + count + 3) / 4 - address / 4);
}
