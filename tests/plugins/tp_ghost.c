/* Test plug-in with one function, ghost_entry(s, d): the translucency
 * table's entry for colour s drawn over d, read directly through the
 * exported address (-1 when the table or the colours are missing). */
#include <stdio.h>

#include <qora/plugin.h>

static int32_t* stack;
static int32_t* sp;
static uint8_t** ghost;

static void ghost_entry(void)
{
    const int32_t s = QOR_PARAM(stack, sp, 2, 0), d = QOR_PARAM(stack, sp, 2, 1);
    const int ok = ghost && *ghost && s >= 0 && s < 256 && d >= 0 && d < 256;
    QOR_RESULT(stack, sp, 2, ok ? (*ghost)[s * 256 + d] : -1);
}

void qormain(QOR_import_fn qor_import, QOR_export_fn qor_export)
{
    (void)qor_export;
    stack = (int32_t*)qor_import(QOR_NAME_STACK);
    sp = (int32_t*)qor_import(QOR_NAME_SP);
    ghost = (uint8_t**)qor_import(QOR_NAME_GHOST);
}

void qorend(QOR_import_fn qor_import, QOR_remove_fn qor_remove)
{
    (void)qor_import;
    (void)qor_remove;
}

void qorlibrary(QOR_com_export_fn qor_com_export)
{
    qor_com_export("ghost_entry", ghost_entry, 2);
}
