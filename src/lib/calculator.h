// The expression calculator behind `calculate`: an arithmetic expression in
// a string (decimal and hexadecimal numbers with fractions, pi, + - * / mod,
// shifts, bitwise operators as symbols or words, not, sqrt, parentheses) is
// parsed by recursive descent into a postfix program of at most 64 entries
// and evaluated on a stack of doubles; the result is truncated toward zero
// and saturated to 32 bits. Every failure gives 0 and reports nothing.
//
// All state is global and rebuilt by every call, so the calculator is not
// reentrant.
#pragma once

#include <cstddef>
#include <cstdint>

// Token kinds; `calc_negate` appears only in the postfix program.
enum CalcToken : int32_t {
    calc_end = 1,
    calc_error = 2,
    calc_number = 3,
    calc_open = 4,
    calc_close = 5,
    calc_plus = 6,
    calc_minus = 7,
    calc_times = 8,
    calc_divide = 9,
    calc_mod = 10,
    calc_shl = 11,
    calc_shr = 12,
    calc_xor = 13,
    calc_or = 14,
    calc_and = 15,
    calc_not = 16,
    calc_sqrt = 17,
    calc_negate = 18,
};

// Why an expression gives 0.
enum CalcResult : int {
    calc_ok = 0,
    calc_bad_syntax = 1,       // unrecognised text, malformed number, missing or extra parenthesis, empty
    calc_too_long = 2,         // the postfix program would need more than 64 entries
    calc_too_deep = 3,         // parentheses, signs, not and sqrt nested more than 256 deep
    calc_bad_operand = 4,      // a zero right operand of / or mod, a square root out of range
    calc_not_a_number = 5,     // the value is not a number (such as infinity minus infinity)
};

constexpr int calc_program_len = 64;   // entries of the postfix program and of the stack
constexpr int calc_max_depth = 256;    // nesting the parser follows

struct CalcEntry {
    int32_t kind;    // a CalcToken
    double value;    // numbers only
};

extern const uint8_t* expresion;   // cursor into the expression
extern int32_t token;              // kind of the current token
extern double tnumero;             // value of the current number token
extern CalcEntry expres[calc_program_len];   // the postfix program
extern int32_t iexpres;            // entries written

// Evaluates the expression in text[0 .. len - 1] (a NUL ends it earlier).
// On success stores the value truncated toward zero and saturated in
// *value; otherwise stores 0. Returns why.
CalcResult calcular(const uint8_t* text, size_t len, int32_t* value);

// Built-in 153: calculate(expression).
void bi_calculate();
