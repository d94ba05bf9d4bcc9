// The bytecode interpreter: runs the code of the process the scheduler chose
// until the chain of running processes yields (a frame statement, an end or
// a return with no caller left to continue).
//
// Registers shared with the built-ins, the process mechanics and plug-ins.
#pragma once

#include <cstdint>


extern int32_t ip;               // cell index of the next code cell
extern int32_t id;               // process whose code is executing
extern int32_t inicio_privadas;  // cursor into the private part of the block (prologue)
extern int32_t oo;               // length measured by the last string instruction

void nucleo_exec();

// Executed-instruction budget for fuzzing: when set above 0, the interpreter
// ends the run through `qor_exit(26)` after that many instructions. 0 (the
// default) means no budget, as games expect.
extern int64_t exec_budget;

// Returns the registers and the budget to their start values (tests).
void interp_reset();

// 1: run the threaded form of the code (vm/translate.h), 0: the plain loop
// only. -1 (the start value) takes it from the environment at the first run:
// QORA_TRANSLATE=0 switches the translation off. Both give the same results.
extern int32_t interp_translate;
