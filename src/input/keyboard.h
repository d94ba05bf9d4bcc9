// The keyboard: the key-state array indexed by key code (PC scan-code set 1
// numbering, the same whatever the host keyboard), the table from SDL key
// symbols to key codes, the event loop `tecla` that also feeds the mouse
// record, the quit request and the built-in `key`.
#pragma once

#include <cstdint>

constexpr int kKeyCodes = 128;
constexpr int kKeySymbols = 2048;

extern uint8_t kbdFLAGS[kKeyCodes];   // 1 while the key with that code is held; [0]: keys without a code
extern uint8_t sdl2key[kKeySymbols];  // key code of each SDL key symbol, 0 = none
extern int32_t alt_x;                 // quit request (window closed, Alt+X)

void kbdInit();
void sdlkeyinit();
// Drains the SDL event queue into the keyboard state and the mouse record.
// The release of a key pressed since the last keys_seen waits, so that a key
// tapped between two frames reads as held for one frame.
void tecla();
// The frame start's first step: applies, in their order, the releases that
// tecla kept waiting for keys the game has had a turn with (held at the last
// keys_seen); the others wait for the next frame start.
void release_tapped_keys();
// The frame start's last step, right before the game's turn: every key held
// now has been seen.
void keys_seen();
// Applies the waiting release of one key at once (the presentation's wait
// for a service key's release).
void release_waiting_key(int code);
// ORs the bits of the SDL modifier set `mod` into `shift_state`.
void checkmod(int mod);
void kbdReset();
// Forgets every key state and the quit request (tests).
void input_reset();

void bi_key();
