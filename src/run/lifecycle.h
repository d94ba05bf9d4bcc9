// The run loop: start-up of every subsystem, one frame per turn until no
// process is left or the user ends the run, and the shut-down.
#pragma once

#include "run/frame_loop.h"

void interprete();
void inicializacion();
void finalizacion();
