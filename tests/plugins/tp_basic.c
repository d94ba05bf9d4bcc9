/* Test plug-in, built in several variants (see CMakeLists.txt):
 *   TP_NAME      name printed by its lines
 *   TP_TAG       function j returns x + 100 * TP_TAG + j for its parameter x
 *   TP_FUNCS     number of functions registered
 *   TP_AUTOLOAD  exports "Autoload"
 *   TP_NO_MAIN / TP_NO_LIBRARY   lacks that entry point
 *   TP_HOOK      exports a post_process hook under this name that counts
 *                process turns; its end entry prints the count
 * Every variant with a main entry has an end entry printing "end NAME". */
#include <stdio.h>

#include <qora/plugin.h>

static int32_t* stack;
static int32_t* sp;
static int turns;

#define FUNCTION(j)                                                   \
    static void f##j(void)                                            \
    {                                                                 \
        const int32_t x = QOR_PARAM(stack, sp, 1, 0);                 \
        QOR_RESULT(stack, sp, 1, x + 100 * TP_TAG + (j));             \
    }
FUNCTION(0)
FUNCTION(1)
FUNCTION(2)
FUNCTION(3)

__attribute__((unused)) static void (*const functions[])(void) = {f0, f1, f2, f3};
__attribute__((unused)) static const char* const names[] = {TP_NAME "_f0", TP_NAME "_f1", TP_NAME "_f2", TP_NAME "_f3"};

__attribute__((unused)) static void count_turn(void)
{
    ++turns;
}

#ifndef TP_NO_MAIN
void qormain(QOR_import_fn qor_import, QOR_export_fn qor_export)
{
    stack = (int32_t*)qor_import(QOR_NAME_STACK);
    sp = (int32_t*)qor_import(QOR_NAME_SP);
    printf("main %s\n", TP_NAME);
#ifdef TP_AUTOLOAD
    qor_export(QOR_NAME_AUTOLOAD, (void*)count_turn);
#endif
#ifdef TP_HOOK
    qor_export(TP_HOOK, (void*)count_turn);
#endif
    (void)count_turn;
}

void qorend(QOR_import_fn qor_import, QOR_remove_fn qor_remove)
{
    (void)qor_import;
    (void)qor_remove;
#ifdef TP_HOOK
    printf("end %s %d\n", TP_NAME, turns);
#else
    printf("end %s\n", TP_NAME);
#endif
}
#endif

#ifndef TP_NO_LIBRARY
void qorlibrary(QOR_com_export_fn qor_com_export)
{
    for (int j = 0; j < TP_FUNCS; ++j) qor_com_export(names[j], functions[j], 1);
}
#endif
