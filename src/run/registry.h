// Fills the dispatcher's table with the handler of every built-in that
// exists (start-up, and tests that call built-ins).
#pragma once

void register_builtins();
