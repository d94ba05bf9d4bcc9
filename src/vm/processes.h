// Processes and scheduling: block allocation, process calls and clones, the
// yield chain of frame statements, functions whose callers wait across
// frames (with saved stack segments), removal with orphan adoption, the
// per-frame scheduler pass and the process built-ins.
#pragma once

#include <cstdint>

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
bool process_frame(bool counts_frame);
bool process_end(int32_t value, bool is_return);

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
