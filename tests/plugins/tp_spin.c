/* Test plug-in whose one function, spin(), never returns: it writes the file
 * "spinning" in the working directory, then loops without end. The run-time
 * cannot reach a safe point while it runs, so only a second stop signal
 * ends the run. */
#include <stdio.h>

#include <qora/plugin.h>

static void spin(void)
{
    FILE* f = fopen("spinning", "w");
    if (f) fclose(f);
    for (volatile unsigned n = 0;; ++n) {
    }
}

void qormain(QOR_import_fn qor_import, QOR_export_fn qor_export)
{
    (void)qor_import;
    (void)qor_export;
}

void qorend(QOR_import_fn qor_import, QOR_remove_fn qor_remove)
{
    (void)qor_import;
    (void)qor_remove;
}

void qorlibrary(QOR_com_export_fn qor_com_export)
{
    qor_com_export("spin", spin, 0);
}
