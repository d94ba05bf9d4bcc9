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

// 1: run the threaded form of the code (vm/translate.h), 0: the plain loop
// only. -1 (the start value) takes it from the environment at the first run:
// QORA_TRANSLATE=0 switches the translation off. Both give the same results.
extern int32_t interp_translate;

// Quotient and remainder of the language: truncate toward zero; division by
// zero ends the run with a clear error (see docs/behaviour.md).
int32_t quot32(int32_t a, int32_t b);
int32_t rem32(int32_t a, int32_t b);

// Shifts: only the low 8 bits of the count are used; 32 or more gives 0, or
// -1 for the arithmetic right shift of a negative value.
constexpr int32_t shl32(int32_t a, int32_t count)
{
    const uint32_t c = static_cast<uint32_t>(count) & 255u;
    return c >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(a) << c);
}
constexpr int32_t shr32(int32_t a, int32_t count)
{
    const uint32_t c = static_cast<uint32_t>(count) & 255u;
    if (c >= 32) return a < 0 ? -1 : 0;
    return a >> c;
}
constexpr int32_t add32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t sub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t mul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
