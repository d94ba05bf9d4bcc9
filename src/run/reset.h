// Returns every subsystem to the state it has before start-up: each
// subsystem's own reset, in layer order. The unit tests call it before and
// after each test, so that they pass in one process in any order. A new
// subsystem adds its reset here.
#pragma once

void reset_subsystems();
