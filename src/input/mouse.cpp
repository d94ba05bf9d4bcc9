/*
 * Drains pending events before clamping, so the record ends each read on the screen: x 640 on a
 * 640-wide screen becomes 639.
 */
#include "input/mouse.h"

#include "input/keyboard.h"
#include "video/screen.h"
#include "vm/memory.h"

void readmouse()
{
    tecla();
    int32_t x = mem[layout::mouse + 0];
    int32_t y = mem[layout::mouse + 1];
    if (x < 0) x = 0;
    else if (x >= vga_an) x = vga_an - 1;
    if (y < 0) y = 0;
    else if (y >= vga_al) y = vga_al - 1;
    mem[layout::mouse + 0] = x;
    mem[layout::mouse + 1] = y;
}

void check_mouse() {}
