// Processes and scheduling: block allocation, process calls and clones, the
// yield chain of frame statements, functions whose callers wait across
// frames (with saved stack segments), removal with orphan adoption, the
// per-frame scheduler pass and the process built-ins.
#pragma once

#include <cstdint>

#include "vm/interpreter.h"
#include "vm/layout.h"
#include "vm/memory.h"

extern int32_t ide;            // process started by the scheduler this turn
extern int32_t id2;            // the caller during a process call
extern int32_t id_init;        // block of the init process (never runs)
extern int32_t id_start;       // first block of the process area
extern int32_t id_end;         // last block in use
extern int32_t id_old;         // where the scheduler's scan for the next process starts
extern int32_t iloc_len;       // block length L in cells (even)
extern int32_t iloc_pub_len;   // public locals per block
extern int32_t iloc;           // first cell of the public local template
extern int32_t imem;           // first free cell (start-up)
extern int32_t processes;       // live processes in id_start .. id_end
extern int32_t old_restore_type, old_dump_type;   // copies taken at the start of the pass
extern int64_t alloc_probes;   // blocks examined in use by block allocation since start-up

// Set up the process area with the init and the main process (start-up).
void init_procesos();
// Frees every saved stack segment (tests, shut-down).
void reset_saved_stacks();
// Returns the process area's state, the saved stack segments and the two
// hooks to their start values (tests).
void procesos_reset();
int saved_stack_count();

void elimina_proceso(int32_t p);
void guarda_pila(int32_t p, int32_t lo, int32_t hi);
void carga_pila(int32_t p);
void actualiza_pila(int32_t p, int32_t v);

// Removal of the processes killed during the previous frame (frame start).
void remove_killed_processes();
// Clears every frame_done and restarts the scan (frame start).
void reset_frame_marks();
// The process pass of one frame.
void process_pass();
// True while the pass runs its turns: the interpreter may then, when a
// turn ends with a frame, go on with the pass's next turn itself
// (`pass_next_turn`) instead of returning to the pass.
extern bool pass_chain;
// Ends the current turn of the pass and starts the next one, as the pass
// would: true with id, ip and sp set for it; false when the pass is over
// (it then ends without running another turn).
bool pass_next_turn();

// Instruction mechanics, called by the interpreter with `ip` at the operand
// (call, clone) or after the instruction (frame, end, return). They return
// true when the interpreter must return to the scheduler.
void process_call();
void process_clone();
bool process_end(int32_t value, bool is_return);

// Cell `offset` of a block whose id comes from a cell the game can
// write (a tree link, a caller, a scan cursor): the sum is taken in 64 bits,
// so a value near the 32-bit limits is reported as the cell it names instead
// of wrapping round to another.
[[gnu::noinline]] int32_t& block_cell_outside(int64_t index);
inline int32_t& block_cell(int32_t block, int32_t offset)
{
    const int64_t index = int64_t{block} + offset;
    if (static_cast<uint64_t>(index) < mem_cells) [[likely]]
        return mem[index];   // one test for the common case: inside the image
    return block_cell_outside(index);
}

// A frame statement: every case but the common one below.
bool process_frame_chain(bool counts_frame);

// The common case, a process (not a function) whose block lies in the
// image, as one pass over its cells: the same steps as the loop of
// process_frame_chain. Inline, so the interpreter's frame needs no call.
inline bool process_frame(bool counts_frame)
{
    using namespace layout;
    const int32_t self = id;
    if (self >= 0 && static_cast<int64_t>(self) + caller < mem_cells) {   // cells 0 .. caller used here
        int32_t* const b = mem + self;
        const int64_t slot = int64_t{b[param_cursor]} - b[param_count];
        if (slot >= 0 && slot < stack_cells && b[call_depth] <= 0) {
            const int32_t q = b[caller];
            sp = static_cast<int32_t>(slot);
            b[code_position] = ip;
            b[scan_cursor] = 0;
            b[scan_type] = 0;
            pila[sp] = self;
            id = q;
            if (!(q & 1)) {
                if (counts_frame) block_cell(ide, frame_done) = 1;
                return true;
            }
            ip = block_cell(q, code_position);
            b[caller] = 0;
            if (counts_frame) b[frame_done] = 1;
            return false;
        }
    }
    return process_frame_chain(counts_frame);
}

// Hook called after each process turn (a plug-in's "post_process"); null
// when none.
extern void (*post_process)();
// The frame composition, called after the pass (set by the run layer at
// start-up; null in tests that run processes without a screen).
extern void (*frame_end_hook)();

void bi_signal();
void bi_get_id();
void bi_let_me_alone();
void bi_exit();
