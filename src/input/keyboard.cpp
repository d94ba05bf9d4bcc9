#include "input/keyboard.h"

#include "input/events.h"
#include "input/joystick.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vm/builtin_args.h"
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/trace.h"

using namespace layout;

uint8_t kbdFLAGS[kKeyCodes] = {};
uint8_t sdl2key[kKeySymbols] = {};
int32_t alt_x = 0;

bool input_at_frame_start_only = false;
bool frame_poll_open = false;
void (*event_seen)(const SDL_Event& ev) = nullptr;

namespace {

struct KeyEntry {
    int sym;
    uint8_t code;
};

constexpr KeyEntry key_table[] = {
    {SDLK_ESCAPE, 1}, {SDLK_0, 11}, {SDLK_MINUS, 12}, {SDLK_PLUS, 13}, {SDLK_BACKSPACE, 14},
    {SDLK_TAB, 15}, {SDLK_q, 16}, {SDLK_w, 17}, {SDLK_e, 18}, {SDLK_r, 19}, {SDLK_t, 20},
    {SDLK_y, 21}, {SDLK_u, 22}, {SDLK_i, 23}, {SDLK_o, 24}, {SDLK_p, 25},
    {SDLK_LEFTBRACKET, 26}, {SDLK_RIGHTBRACKET, 27}, {SDLK_RETURN, 28},
    {SDLK_LCTRL, 29}, {SDLK_RCTRL, 29}, {SDLK_a, 30}, {SDLK_s, 31}, {SDLK_d, 32},
    {SDLK_f, 33}, {SDLK_g, 34}, {SDLK_h, 35}, {SDLK_j, 36}, {SDLK_k, 37}, {SDLK_l, 38},
    {SDLK_SEMICOLON, 39}, {SDLK_QUOTE, 40}, {SDLK_BACKQUOTE, 41}, {SDLK_LSHIFT, 42},
    {SDLK_BACKSLASH, 43}, {SDLK_z, 44}, {SDLK_x, 45}, {SDLK_c, 46}, {SDLK_v, 47},
    {SDLK_b, 48}, {SDLK_n, 49}, {SDLK_m, 50}, {SDLK_COMMA, 51}, {SDLK_PERIOD, 52},
    {SDLK_SLASH, 53}, {SDLK_KP_DIVIDE, 53}, {SDLK_RSHIFT, 54}, {SDLK_KP_MULTIPLY, 55},
    {SDLK_PRINT, 55}, {SDLK_LALT, 56}, {SDLK_RALT, 56}, {SDLK_SPACE, 57},
    {SDLK_CAPSLOCK, 58}, {SDLK_NUMLOCK, 69}, {SDLK_SCROLLOCK, 70}, {SDLK_HOME, 71},
    {SDLK_UP, 72}, {SDLK_PAGEUP, 73}, {SDLK_KP_MINUS, 74}, {SDLK_LEFT, 75},
    {SDLK_RIGHT, 77}, {SDLK_END, 79}, {SDLK_DOWN, 80}, {SDLK_PAGEDOWN, 81},
    {SDLK_INSERT, 82}, {SDLK_DELETE, 83}, {SDLK_F11, 87}, {SDLK_F12, 88},
};

// The keyboard mapping must be chosen before SDL starts, which happens
// before any of the run-time's own start-up: hence at program load.
// QORA_KEYBOARD=positional asks for keys by their place (QWERTY).
[[maybe_unused]] const bool layout_chosen = [] {
    const char* choice = std::getenv("QORA_KEYBOARD");
    if (choice && std::strcmp(choice, "positional") == 0) setenv("SDL12COMPAT_USE_KEYBOARD_LAYOUT", "0", 0);
    return true;
}();

uint8_t code_of(int sym)
{
    return sym >= 0 && sym < kKeySymbols ? sdl2key[sym] : 0;
}

// Key taps. A key pressed and released before the game had a turn with it
// held would never be seen: its release waits instead, until a frame start
// after the game has run with the key held (keys_seen marks that point), so
// for one frame it reads as held. A new press of the same key cancels its
// waiting release.
uint8_t unseen_press[kKeyCodes] = {};   // pressed since the last keys_seen
int released_mod[kKeyCodes] = {};   // modifiers of the waiting release
uint8_t release_waits[kKeyCodes] = {};
uint8_t release_order[kKeyCodes] = {};   // waiting releases, oldest first
int releases = 0;

void key_up(int mod, uint8_t code)
{
    mem[shift_state] = 0;
    checkmod(mod);
    kbdFLAGS[code] = 0;
}

void forget_release(uint8_t code)
{
    if (!release_waits[code]) return;
    release_waits[code] = 0;
    int k = 0;
    for (int i = 0; i < releases; ++i)
        if (release_order[i] != code) release_order[k++] = release_order[i];
    releases = k;
}

void key_down(const SDL_keysym& k)
{
    int32_t& shift = mem[shift_state];
    switch (k.sym) {
    case SDLK_INSERT: shift |= 0x80; break;
    case SDLK_RSHIFT: shift |= 0x01; break;
    case SDLK_LSHIFT: shift |= 0x02; break;
    case SDLK_RCTRL:
    case SDLK_LCTRL: shift |= 0x04; break;
    case SDLK_RALT:
    case SDLK_LALT: shift |= 0x08; break;
    default: break;
    }
    const uint8_t code = code_of(k.sym);
    mem[scan_code] = code;
    mem[ascii] = k.scancode;
    checkmod(k.mod);
    if (k.unicode <= 127) mem[ascii] = k.unicode;
    kbdFLAGS[code] = 1;
    unseen_press[code] = 1;
    forget_release(code);
}

void key_released(const SDL_keysym& k)
{
    const uint8_t code = code_of(k.sym);
    if (!unseen_press[code]) return key_up(k.mod, code);
    released_mod[code] = k.mod;
    if (!release_waits[code]) {
        release_waits[code] = 1;
        release_order[releases++] = code;
    }
}

void mouse_button(uint8_t button, int32_t state)
{
    switch (button) {
    case SDL_BUTTON_LEFT: mem[mouse + 9] = state; break;
    case SDL_BUTTON_MIDDLE: mem[mouse + 10] = state; break;
    case SDL_BUTTON_RIGHT: mem[mouse + 11] = state; break;
    default: break;   // the wheel and extra buttons change nothing
    }
}

}  // namespace

void sdlkeyinit()
{
    trace_line("SDL KEY INIT\n");
    SDL_EnableUNICODE(1);
    SDL_EnableKeyRepeat(500, 30);
    for (auto& c : sdl2key) c = 0;
    for (int s = SDLK_1; s <= SDLK_9; ++s) sdl2key[s] = static_cast<uint8_t>(2 + s - SDLK_1);
    for (int s = SDLK_F1; s <= SDLK_F10; ++s) sdl2key[s] = static_cast<uint8_t>(59 + s - SDLK_F1);
    for (const KeyEntry& k : key_table) sdl2key[k.sym] = k.code;
}

void kbdInit()
{
    sdlkeyinit();
}

void kbdReset() {}

int32_t modifier_bits(int mod)
{
    int32_t bits = 0;
    if (mod & (KMOD_LCTRL | KMOD_RCTRL)) bits |= 0x04;
    if (mod & KMOD_RSHIFT) bits |= 0x01;
    if (mod & KMOD_LSHIFT) bits |= 0x02;
    if (mod & (KMOD_RALT | KMOD_LALT)) bits |= 0x08;
    if (mod & KMOD_CAPS) bits |= 0x40;
    if (mod & KMOD_NUM) bits |= 0x20;
    return bits;
}

void checkmod(int mod)
{
    if (mod == 0) return;
    mem[shift_state] |= modifier_bits(mod);
}

int sym_of_code(int code)
{
    if (code <= 0 || code >= kKeyCodes) return SDLK_UNKNOWN;
    for (int s = SDLK_1; s <= SDLK_9; ++s)
        if (2 + s - SDLK_1 == code) return s;
    for (int s = SDLK_F1; s <= SDLK_F10; ++s)
        if (59 + s - SDLK_F1 == code) return s;
    for (const KeyEntry& k : key_table)
        if (k.code == code) return k.sym;
    return SDLK_UNKNOWN;
}

void handle_event(const SDL_Event& ev)
{
    switch (ev.type) {
    case SDL_QUIT: alt_x = 1; break;
    case SDL_KEYDOWN: key_down(ev.key.keysym); break;
    case SDL_KEYUP: key_released(ev.key.keysym); break;
    case SDL_MOUSEMOTION:
        mem[mouse + 0] = ev.motion.x;
        mem[mouse + 1] = ev.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN: mouse_button(ev.button.button, 1); break;
    case SDL_MOUSEBUTTONUP: mouse_button(ev.button.button, 0); break;
    default: break;
    }
    if ((mem[shift_state] & 0x08) && mem[scan_code] == 45) alt_x = 1;
}

void tecla()
{
    // Recorded and scripted runs take input at the frame start only.
    if (input_at_frame_start_only && !frame_poll_open) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (event_seen) event_seen(ev);
        handle_event(ev);
    }
}

void release_tapped_keys()
{
    int k = 0;
    for (int i = 0; i < releases; ++i) {
        const uint8_t code = release_order[i];
        if (unseen_press[code]) {
            release_order[k++] = code;   // the game has not had its turn with it yet
            continue;
        }
        release_waits[code] = 0;
        key_up(released_mod[code], code);
    }
    releases = k;
}

void keys_seen()
{
    std::memset(unseen_press, 0, sizeof unseen_press);
}

void release_waiting_key(int code)
{
    if (code < 0 || code >= kKeyCodes || !release_waits[code]) return;
    const uint8_t c = static_cast<uint8_t>(code);
    forget_release(c);
    key_up(released_mod[c], c);
}

// key(code) -> 1 while held. Codes outside 1..127: error 101, the argument
// stays as the result.
void bi_key()
{
    int32_t& v = builtin_params(1)[0];
    if (v < 1 || v > 127) {
        e(101);
        return;
    }
    v = kbdFLAGS[v] != 0;
}

void input_reset()
{
    for (auto& k : kbdFLAGS) k = 0;
    std::memset(unseen_press, 0, sizeof unseen_press);
    std::memset(release_waits, 0, sizeof release_waits);
    releases = 0;
    alt_x = 0;
    input_at_frame_start_only = frame_poll_open = false;
    event_seen = nullptr;
    joystick_reset();
}
