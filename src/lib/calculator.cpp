#include "lib/calculator.h"

#include <cmath>
#include <string_view>

#include "geometry/angles.h"
#include "vm/arithmetic.h"
#include "vm/builtin_args.h"
#include "vm/image_strings.h"

const uint8_t* expresion = nullptr;
int32_t token = calc_end;
double tnumero = 0;
CalcEntry expres[calc_program_len] = {};
int32_t iexpres = 0;

namespace {

const uint8_t* expresion_end = nullptr;   // the cursor reads NUL from here on
CalcResult failure = calc_ok;             // first reason the expression fails
int depth = 0;                            // nesting the parser is in

constexpr double pi_value = 3.14159265359;

uint8_t peek()
{
    return expresion < expresion_end ? *expresion : 0;
}

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool is_letter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int hex_digit(uint8_t c)
{
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Marks the expression as failed; the first reason is kept. The token
// becomes an error, after which nothing more is read.
void fail(CalcResult why)
{
    if (failure == calc_ok) failure = why;
    token = calc_error;
}

// A number at the cursor: hexadecimal after "0x" or "0X", else decimal
// digits with an optional fraction of at least one digit.
void get_num()
{
    double v = 0;
    if (peek() == '0' && expresion + 1 < expresion_end && (expresion[1] == 'x' || expresion[1] == 'X')) {
        expresion += 2;
        if (hex_digit(peek()) < 0) return fail(calc_bad_syntax);
        for (int d; (d = hex_digit(peek())) >= 0; ++expresion) v = v * 16 + d;
    } else {
        for (; is_digit(peek()); ++expresion) v = v * 10 + (peek() - '0');
        if (peek() == '.') {
            ++expresion;
            if (!is_digit(peek())) return fail(calc_bad_syntax);
            double scale = 10;
            for (; is_digit(peek()); ++expresion, scale *= 10) v += (peek() - '0') / scale;
        }
    }
    token = calc_number;
    tnumero = v;
}

// A word of up to 31 letters, lower-cased: an operator word or pi.
void get_word()
{
    char w[32];
    int n = 0;
    for (; n < 31 && is_letter(peek()); ++expresion) w[n++] = static_cast<char>(peek() | 0x20);
    w[n] = 0;
    const std::string_view word(w, static_cast<size_t>(n));
    if (word == "mod") token = calc_mod;
    else if (word == "not") token = calc_not;
    else if (word == "xor") token = calc_xor;
    else if (word == "or") token = calc_or;
    else if (word == "and") token = calc_and;
    else if (word == "sqrt") token = calc_sqrt;
    else if (word == "pi") {
        token = calc_number;
        tnumero = pi_value;
    } else {
        fail(calc_bad_syntax);
    }
}

// A symbol that may be doubled ("&&", "||", "^^") and means the same.
void doubled(uint8_t c, CalcToken kind)
{
    ++expresion;
    if (peek() == c) ++expresion;
    token = kind;
}

// "<<" and ">>"; a single "<" or ">" is an error.
void shift(uint8_t c, CalcToken kind)
{
    ++expresion;
    if (peek() != c) return fail(calc_bad_syntax);
    ++expresion;
    token = kind;
}

void single(CalcToken kind)
{
    ++expresion;
    token = kind;
}

void get_token()
{
    if (token == calc_error) return;
    while (peek() == ' ') ++expresion;
    const uint8_t c = peek();
    switch (c) {
    case 0: token = calc_end; return;
    case '(': return single(calc_open);
    case ')': return single(calc_close);
    case '+': return single(calc_plus);
    case '-': return single(calc_minus);
    case '*': return single(calc_times);
    case '/': return single(calc_divide);
    case '%': return single(calc_mod);
    case '!': return single(calc_not);
    case '<': return shift('<', calc_shl);
    case '>': return shift('>', calc_shr);
    case '^': return doubled('^', calc_xor);
    case '|': return doubled('|', calc_or);
    case '&': return doubled('&', calc_and);
    default: break;
    }
    if (is_digit(c) || c == '.') return get_num();
    if (is_letter(c)) return get_word();
    fail(calc_bad_syntax);
}

void emit(int32_t kind, double value = 0)
{
    if (failure != calc_ok) return;
    if (iexpres >= calc_program_len) return fail(calc_too_long);
    expres[iexpres++] = {kind, value};
}

// Entering a nested level (parentheses, a sign, not, sqrt); false when the
// nesting is too deep to follow.
bool enter()
{
    if (++depth > calc_max_depth) {
        fail(calc_too_deep);
        return false;
    }
    return true;
}

void expres0();

// expression5 = "(" expression0 ")" | "sqrt" expression5 | number
void expres5()
{
    if (token == calc_open) {
        if (!enter()) return;
        get_token();
        expres0();
        --depth;
        if (token != calc_close) return fail(calc_bad_syntax);
        get_token();
    } else if (token == calc_sqrt) {
        if (!enter()) return;
        get_token();
        expres5();
        --depth;
        emit(calc_sqrt);
    } else if (token == calc_number) {
        emit(calc_number, tnumero);
        get_token();
    } else {
        fail(calc_bad_syntax);
    }
}

// expression4 = { "+" } ( "-" expression4 | "not" expression4 | expression5 )
void expres4()
{
    while (token == calc_plus) get_token();
    if (token == calc_minus || token == calc_not) {
        const int32_t kind = token == calc_minus ? calc_negate : calc_not;
        if (!enter()) return;
        get_token();
        expres4();
        --depth;
        emit(kind);
    } else {
        expres5();
    }
}

// One left-associative binary level: operand { op operand }.
void binary_level(void (*operand)(), CalcToken a, CalcToken b, CalcToken c)
{
    operand();
    while (token == a || token == b || token == c) {
        const int32_t op = token;
        get_token();
        operand();
        emit(op);
    }
}

void expres3() { binary_level(expres4, calc_times, calc_divide, calc_mod); }
void expres2() { binary_level(expres3, calc_plus, calc_minus, calc_minus); }
void expres1() { binary_level(expres2, calc_shl, calc_shr, calc_shr); }
void expres0() { binary_level(expres1, calc_xor, calc_or, calc_and); }

// Operands of the integer operations: toward zero, saturated, NaN as 0.
int32_t to_int(double v)
{
    return trunc_int32(v);
}

// One binary operation; false when its right operand is not allowed.
bool binary(int32_t kind, double a, double b, double* r)
{
    const int32_t ia = to_int(a), ib = to_int(b);
    switch (kind) {
    case calc_plus: *r = a + b; return true;
    case calc_minus: *r = a - b; return true;
    case calc_times: *r = a * b; return true;
    case calc_divide:
        if (b == 0) return false;
        *r = a / b;
        return true;
    case calc_mod:
        if (ib == 0) return false;
        *r = ib == -1 ? 0 : ia % ib;   // the sign of the left operand
        return true;
    case calc_shl: *r = shl32(ia, ib); return true;
    case calc_shr: *r = shr32(ia, ib); return true;   // 32 or more: by 31
    case calc_xor: *r = ia ^ ib; return true;
    case calc_or: *r = ia | ib; return true;
    case calc_and: *r = ia & ib; return true;
    default: return false;
    }
}

// Runs the postfix program; the single value left is the result.
bool evaluar(double* result)
{
    double stack[calc_program_len];
    int n = 0;
    for (int32_t i = 0; i < iexpres; ++i) {
        const CalcEntry& x = expres[i];
        if (x.kind == calc_number) {
            if (n >= calc_program_len) return false;
            stack[n++] = x.value;
        } else if (x.kind == calc_negate || x.kind == calc_not || x.kind == calc_sqrt) {
            if (n < 1) return false;
            double& v = stack[n - 1];
            if (x.kind == calc_negate) {
                v = -v;
            } else if (x.kind == calc_not) {
                v = ~to_int(v);
            } else {
                if (v < 0 || v >= 2147483648.0) return false;
                v = std::sqrt(v);
            }
        } else {
            if (n < 2) return false;
            const double b = stack[--n];
            if (!binary(x.kind, stack[n - 1], b, &stack[n - 1])) return false;
        }
    }
    if (n != 1) return false;
    *result = stack[0];
    return true;
}

}  // namespace

CalcResult calcular(const uint8_t* text, size_t len, int32_t* value)
{
    expresion = text;
    expresion_end = text + len;
    token = calc_end;
    failure = calc_ok;
    depth = 0;
    iexpres = 0;
    *value = 0;
    get_token();
    expres0();
    if (token != calc_end) {
        fail(calc_bad_syntax);   // trailing text, an unbalanced ")", an error
        return failure;
    }
    double v = 0;
    if (!evaluar(&v)) return calc_bad_operand;
    tnumero = v;
    if (std::isnan(v)) return calc_not_a_number;
    *value = trunc_int32(v);
    return calc_ok;
}

void bi_calculate()
{
    int32_t& s = builtin_params(1)[0];
    uint8_t one[2];
    const StrView text = string_value(s, one);
    int32_t r = 0;
    calcular(text.p, static_cast<size_t>(text.len), &r);
    s = r;
}
