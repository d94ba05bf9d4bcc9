// Scripted input and recorded sessions.
//
// An input script holds one event a line, by frame number (frame 1 is the
// first frame after start-up); `#` starts a comment:
//   12 key down 57             key code 57 (Space) pressed
//   12 key down 30 ascii 65    with the character the game sees in `ascii`
//   12 key down 30 mod 0x02    with the modifier bits of `shift_state`
//   14 key up 57
//   20 mouse 160 100           the pointer moves to (160, 100)
//   20 button down 1           mouse button 1 (left), 2 (middle), 3 (right)
//   22 button up 1
//   30 joy button down 0       joystick button 0
//   30 joy axis 0 -32768       joystick axis 0 at -32768 (-32768..32767)
//   90 quit                    the window's close request
// Frame numbers never go down. The events of a frame reach the game at its
// start, in the order written, through the same handling as SDL's events.
// Without `ascii` a key gives its own character (its SDL key symbol when
// below 128, letters in capitals while a Shift key is held in the script;
// otherwise 0). Without `mod` the modifier bits are those of the Shift,
// Control and Alt keys the script holds down (a key counts as held in its
// own key-down event and no longer in its key-up event). A script with any
// joystick line gives the game a joystick (`joystick_enabled` 1) whose
// buttons and axes are the script's.
//
// The recorder writes what a person plays in this form, adding `ascii` and
// `mod` only where they differ from what the reader would take, and ends
// with a `quit` at the last frame, so that the replay ends where the
// session did.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptEvent {
    enum Kind { key_down, key_up, mouse, button_down, button_up, joy_button_down, joy_button_up, joy_axis, quit };
    int64_t frame = 0;
    Kind kind = quit;
    int32_t a = 0;        // key code, x, button, axis
    int32_t b = 0;        // y, axis value
    int32_t ascii = -1;   // key down: the character; -1 = the key's own
    int32_t mod = -1;     // key events: modifier bits (shift_state's); -1 = from the held keys
};

// Reads a script's text. Returns "" or "LINE: reason" for the first bad line.
std::string parse_input_script(const std::string& text, std::vector<ScriptEvent>* out);

// The script of this run, from a file: "" or "FILE:LINE: reason" (or
// "FILE: reason" when it cannot be read). The run then takes no live input.
std::string load_input_script(const char* path);
// A run with no script and nobody playing: no live input either.
void use_empty_input_script();
// Does the script give the game a joystick?
bool script_has_joystick();

// Starts recording the session into `path`: "" or the reason.
std::string start_recording(const char* path);

// The frame start's poll of frame `frame`: live events, the recorded
// session's (written as they come) or the script's.
void poll_frame_input(int64_t frame);

// Test seam (QORA_TEST_PUSH_EVENTS=FILE, read by the run layer): the
// script's events are pushed into SDL's own queue at the start of their
// frames, before the poll, as if a person made them.
std::string load_pushed_events(const char* path);

// Finishes the recording (its closing `quit` line) and forgets every state.
void finish_recording();
void input_script_reset();
