/* Functions for the language: mul_add(a, b, c) = a * b + c, clamp(v, lo, hi)
 * and answer() = 42. Load it from a program with load_plugin "mathx.so";
 * its functions take the next free numbers, in this order. */
#include <qora/plugin.h>

static int32_t* stack;   /* the run-time's evaluation stack */
static int32_t* sp;      /* index of its top */

static void mul_add(void)
{
    const int32_t a = QOR_PARAM(stack, sp, 3, 0), b = QOR_PARAM(stack, sp, 3, 1), c = QOR_PARAM(stack, sp, 3, 2);
    /* 32-bit wrap-around, like the language's own arithmetic */
    QOR_RESULT(stack, sp, 3, (int32_t)((uint32_t)a * (uint32_t)b + (uint32_t)c));
}

static void clamp(void)
{
    int32_t v = QOR_PARAM(stack, sp, 3, 0);
    const int32_t lo = QOR_PARAM(stack, sp, 3, 1), hi = QOR_PARAM(stack, sp, 3, 2);
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    QOR_RESULT(stack, sp, 3, v);
}

static void answer(void)
{
    QOR_RESULT(stack, sp, 0, 42);
}

void qormain(QOR_import_fn qor_import, QOR_export_fn qor_export)
{
    (void)qor_export;
    stack = (int32_t*)qor_import(QOR_NAME_STACK);
    sp = (int32_t*)qor_import(QOR_NAME_SP);
}

void qorlibrary(QOR_com_export_fn qor_com_export)
{
    qor_com_export("mul_add", mul_add, 3);
    qor_com_export("clamp", clamp, 3);
    qor_com_export("answer", answer, 0);
}
