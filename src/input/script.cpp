/*
 * Turns text lines, each a frame number and an event, into a run's input, and writes such lines
 * from a live run for replay. Parsing fills a vector in frame order; `poll_frame_input` then
 * drains SDL, drains and records, or delivers the script's events for that frame, as `source`
 * selects. Key, mouse and quit lines become SDL events for `handle_event`, while joystick lines go
 * to the joystick module. Recorder and reader derive modifiers and characters through the same
 * `HeldModifiers` rules, so a recording spells them out only where they differ.
 */
#include "input/script.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "input/events.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "lib/strings.h"
#include "vm/memory.h"

namespace {

// The mask is 0x6F, with a gap at 0x10. A value such as 0x10 therefore passes the range test in
// `parse_event` and is caught only by the mask test after it.
constexpr int kModifierBits = 0x01 | 0x02 | 0x04 | 0x08 | 0x20 | 0x40;

// The Shift, Control and Alt keys a script (or a recorded session) holds
// down: what a key event's modifiers and character are taken from when the
// line does not give them.
struct HeldModifiers {
    // Control and Alt have one flag each because their left and right keys share a key code (29
    // and 56); the Shift keys have separate codes.
    bool left_shift = false, right_shift = false, control = false, alt = false;

    // Both users apply an event before asking for its modifiers, so a left Shift press itself
    // carries 0x02 and its release no longer does.
    void apply(ScriptEvent::Kind kind, int code)
    {
        if (kind != ScriptEvent::key_down && kind != ScriptEvent::key_up) return;
        const bool down = kind == ScriptEvent::key_down;
        switch (code) {
        case 42: left_shift = down; break;
        case 54: right_shift = down; break;
        case 29: control = down; break;
        case 56: alt = down; break;
        default: break;
        }
    }
    int32_t mod() const
    {
        return (right_shift ? 0x01 : 0) | (left_shift ? 0x02 : 0) | (control ? 0x04 : 0) | (alt ? 0x08 : 0);
    }
    // Shift affects letters only: code 30 gives 'a' (97), or 'A' (65) with Shift, but code 2 gives
    // '1' either way. Keys whose symbol is 128 or more, such as the arrows, give 0.
    int32_t ascii(int code) const
    {
        const int sym = sym_of_code(code);
        if (sym <= 0 || sym >= 128) return 0;
        if (sym >= 'a' && sym <= 'z' && (left_shift || right_shift)) return sym - 'a' + 'A';
        return sym;
    }
};

// Undoes `modifier_bits`, except for the side: Control and Alt come back as the left key, which
// maps to the same bit again, so 0x04 survives the round trip.
int sdl_mod(int32_t bits)
{
    int m = 0;
    if (bits & 0x01) m |= KMOD_RSHIFT;
    if (bits & 0x02) m |= KMOD_LSHIFT;
    if (bits & 0x04) m |= KMOD_LCTRL;
    if (bits & 0x08) m |= KMOD_LALT;
    if (bits & 0x20) m |= KMOD_NUM;
    if (bits & 0x40) m |= KMOD_CAPS;
    return m;
}

// The SDL event a script line stands for; joystick lines have none.
bool to_sdl_event(const ScriptEvent& s, const HeldModifiers& held, SDL_Event* ev)
{
    std::memset(ev, 0, sizeof *ev);
    switch (s.kind) {
    case ScriptEvent::key_down:
    case ScriptEvent::key_up: {
        ev->type = s.kind == ScriptEvent::key_down ? SDL_KEYDOWN : SDL_KEYUP;
        ev->key.state = s.kind == ScriptEvent::key_down ? SDL_PRESSED : SDL_RELEASED;
        ev->key.keysym.sym = static_cast<SDLKey>(sym_of_code(s.a));
        // A negative `mod` or `ascii` means the line gave none and the held keys decide; an
        // explicit 0 is kept as 0.
        ev->key.keysym.mod = static_cast<SDLMod>(sdl_mod(s.mod >= 0 ? s.mod : held.mod()));
        const int32_t ascii = s.ascii >= 0 ? s.ascii : held.ascii(s.a);
        // The character reaches `ascii` through the Unicode value, or,
        // above 127, through the hardware scan code byte.
        if (ascii <= 127) {
            ev->key.keysym.unicode = static_cast<Uint16>(ascii);
        } else {
            // `key_down` stores the scan code in `ascii` first and overwrites it only with a
            // Unicode value up to 127. For 200, the 0xFFFF here fails that test and the cell keeps
            // 200.
            ev->key.keysym.unicode = 0xFFFF;
            ev->key.keysym.scancode = static_cast<decltype(ev->key.keysym.scancode)>(ascii);
        }
        return true;
    }
    case ScriptEvent::mouse:
        ev->type = SDL_MOUSEMOTION;
        ev->motion.x = static_cast<Uint16>(s.a);
        ev->motion.y = static_cast<Uint16>(s.b);
        return true;
    case ScriptEvent::button_down:
    case ScriptEvent::button_up:
        ev->type = s.kind == ScriptEvent::button_down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        ev->button.button = static_cast<Uint8>(s.a);
        ev->button.state = s.kind == ScriptEvent::button_down ? SDL_PRESSED : SDL_RELEASED;
        return true;
    case ScriptEvent::quit: ev->type = SDL_QUIT; return true;
    default: return false;
    }
}

// ---- reading ----

struct LineReader {
    std::vector<std::string> words;
    size_t at = 0;
    std::string error;

    bool more() const { return at < words.size(); }
    // Moves on only when the word matches, so `parse_event` can try one alternative after another
    // at the same place.
    bool word(const char* expected)
    {
        if (more() && words[at] == expected) {
            ++at;
            return true;
        }
        return false;
    }
    // On failure `*out` keeps its value and `at` stays put. The bounds must fit in 32 bits,
    // because the parsed value is narrowed without another check.
    bool number(const char* what, int64_t lowest, int64_t highest, int32_t* out)
    {
        if (!more()) {
            error = std::string("missing ") + what;
            return false;
        }
        int64_t v = 0;
        if (!parse_whole_number(words[at].c_str(), lowest, highest, &v)) {
            error = std::string(what) + " '" + words[at] + "' is not a whole number from " + std::to_string(lowest) +
                    " to " + std::to_string(highest);
            return false;
        }
        ++at;
        *out = static_cast<int32_t>(v);
        return true;
    }
    bool up_or_down(ScriptEvent* e, ScriptEvent::Kind down, ScriptEvent::Kind up, const char* what)
    {
        if (word("down")) e->kind = down;
        else if (word("up")) e->kind = up;
        else {
            error = std::string(what) + " needs 'down' or 'up'";
            return false;
        }
        return true;
    }
};

// Reads what follows the frame number. "key down 30 ascii 65" sets the kind, `a` to 30 and `ascii`
// to 65, and leaves `mod` to the held keys. Words left over after other events are for the caller
// to reject.
bool parse_event(LineReader& r, ScriptEvent* e)
{
    if (r.word("key")) {
        if (!r.up_or_down(e, ScriptEvent::key_down, ScriptEvent::key_up, "key")) return false;
        if (!r.number("key code", 0, 127, &e->a)) return false;
        // `ascii` and `mod` may come in either order, and a repeated one replaces the earlier
        // value. `ascii` after a key up falls through to the error, as a release carries no
        // character.
        while (r.more()) {
            if (e->kind == ScriptEvent::key_down && r.word("ascii")) {
                if (!r.number("ascii", 0, 255, &e->ascii)) return false;
            } else if (r.word("mod")) {
                if (!r.number("mod", 0, kModifierBits, &e->mod)) return false;
                if (e->mod & ~kModifierBits) {
                    r.error = "mod may hold only the bits 0x01 0x02 0x04 0x08 0x20 0x40";
                    return false;
                }
            } else {
                r.error = "'" + r.words[r.at] + "' after the key code (a key down may add ascii N and mod N, a key up mod N)";
                return false;
            }
        }
        return true;
    }
    if (r.word("mouse")) {
        e->kind = ScriptEvent::mouse;
        return r.number("mouse x", 0, 65535, &e->a) && r.number("mouse y", 0, 65535, &e->b);
    }
    if (r.word("button"))
        return r.up_or_down(e, ScriptEvent::button_down, ScriptEvent::button_up, "button") &&
               r.number("mouse button", 1, 255, &e->a);
    if (r.word("joy")) {
        if (r.word("button"))
            return r.up_or_down(e, ScriptEvent::joy_button_down, ScriptEvent::joy_button_up, "joy button") &&
                   r.number("joystick button", 0, 255, &e->a);
        if (r.word("axis")) {
            e->kind = ScriptEvent::joy_axis;
            return r.number("joystick axis", 0, 255, &e->a) && r.number("axis position", -32768, 32767, &e->b);
        }
        r.error = "joy needs 'button' or 'axis'";
        return false;
    }
    if (r.word("quit")) {
        e->kind = ScriptEvent::quit;
        return true;
    }
    if (!r.more()) {
        r.error = "a frame number without an event";
        return false;
    }
    r.error = "unknown event '" + r.words[r.at] + "' (key, mouse, button, joy or quit)";
    return false;
}

// ---- this run's input ----

enum class Source { live, recording, script };
Source source = Source::live;

std::vector<ScriptEvent> script;   // the script being played
size_t next_event = 0;
HeldModifiers script_held;
bool script_joystick = false;

// These are kept apart from the script, with their own position and held keys, since they can be
// used together with any `source`.
std::vector<ScriptEvent> pushed;   // the test seam's events
size_t next_pushed = 0;
HeldModifiers pushed_held;

FILE* record_out = nullptr;
std::string record_name;
int64_t record_frame = 0;          // the frame being polled
HeldModifiers record_held;
bool record_joystick_seen = false;
// The last values written, against which each frame is compared. Buttons start at 0, matching a
// replay that starts with all of them released, so an untouched button needs no line.
int16_t record_axes[256];
uint8_t record_buttons[256];

// An empty result means success; otherwise it is the system's error text and `*text` is left
// alone.
std::string read_whole(const char* path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::strerror(errno);
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return {};
}

void write_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void write_line(const char* format, ...)
{
    // Once the recording is finished this does nothing, so an event that arrives later is
    // harmless.
    if (!record_out) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(record_out, format, args);
    va_end(args);
}

// The recorder's line for an event `tecla` handled, with `ascii` and `mod`
// only where the reader would take others.
void record_event(const SDL_Event& ev)
{
    const long long f = static_cast<long long>(record_frame);
    switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = ev.type == SDL_KEYDOWN;
        const SDL_keysym& k = ev.key.keysym;
        // A key the table does not know is recorded as code 0, which the reader turns into
        // SDLK_UNKNOWN and so back into code 0.
        const int code = k.sym >= 0 && k.sym < kKeySymbols ? sdl2key[k.sym] : 0;
        // Must precede the comparisons below, since `deliver` also updates the held keys before
        // deriving anything; otherwise the two would disagree on the modifier keys' own events.
        record_held.apply(down ? ScriptEvent::key_down : ScriptEvent::key_up, code);
        write_line("%lld key %s %d", f, down ? "down" : "up", code);
        if (down) {
            const int ascii = k.unicode <= 127 ? k.unicode : k.scancode;
            // With Shift held, 'A' (65) on code 30 is what the reader derives, so nothing is
            // added; '!' (33) on code 2 differs from the derived '1' (49) and gets "ascii 33".
            if (ascii != record_held.ascii(code)) write_line(" ascii %d", ascii);
        }
        const int32_t bits = modifier_bits(k.mod);
        // The held keys never include Caps Lock or Num Lock, so with either lock reported by SDL
        // the bits differ and the line gets a `mod`.
        if (bits != record_held.mod()) write_line(" mod 0x%02x", static_cast<unsigned>(bits));
        write_line("\n");
        break;
    }
    case SDL_MOUSEMOTION: write_line("%lld mouse %d %d\n", f, ev.motion.x, ev.motion.y); break;
    case SDL_MOUSEBUTTONDOWN: write_line("%lld button down %d\n", f, ev.button.button); break;
    case SDL_MOUSEBUTTONUP: write_line("%lld button up %d\n", f, ev.button.button); break;
    case SDL_QUIT: write_line("%lld quit\n", f); break;
    default: break;
    }
}

// The joystick as the game will read it this frame: every change since the
// last frame becomes a line. The first recorded frame writes every axis
// (axis 0 at least, for a joystick SDL cannot read), which also tells the
// replay that there was a joystick.
void record_joystick()
{
    if (mem[layout::joystick_enabled] == 0) return;
    const long long f = static_cast<long long>(record_frame);
    SDL_Joystick* j = qorjoy;
    if (j) SDL_JoystickUpdate();
    const int axes = j ? std::min(SDL_JoystickNumAxes(j), 256) : 0;
    const int buttons = j ? std::min(SDL_JoystickNumButtons(j), 256) : 0;
    // The second condition allows one pass for axis 0 when there are no axes. In that pass `a <
    // axes` is false, so SDL is not called with a null joystick and 0 is written.
    for (int a = 0; a < axes || (a == 0 && !record_joystick_seen); ++a) {
        const int16_t v = a < axes ? SDL_JoystickGetAxis(j, a) : 0;
        if (record_joystick_seen && v == record_axes[a]) continue;
        record_axes[a] = v;
        write_line("%lld joy axis %d %d\n", f, a, v);
    }
    for (int b = 0; b < buttons; ++b) {
        const uint8_t v = SDL_JoystickGetButton(j, b) ? 1 : 0;
        if (v == record_buttons[b]) continue;
        record_buttons[b] = v;
        write_line("%lld joy button %s %d\n", f, v ? "down" : "up", b);
    }
    // Set only after the axis loop, which reads it: set earlier, axes resting at 0 would equal the
    // stored zeros and get no first line.
    record_joystick_seen = true;
}

// Delivers the events of `frame` from `events` (from `*next` on).
void deliver(const std::vector<ScriptEvent>& events, size_t* next, HeldModifiers* held, int64_t frame, bool push)
{
    // Depends on the parser's rule that frame numbers never go down. The position only moves
    // forward, so each event is taken once, and events of one frame go out in file order.
    while (*next < events.size() && events[*next].frame <= frame) {
        const ScriptEvent& s = events[(*next)++];
        // If frames 5 and then 8 are polled, a line for frame 6 is consumed here without effect; a
        // Shift press in it does not count as held either.
        if (s.frame < frame) continue;   // a frame the run never polled
        held->apply(s.kind, s.a);
        SDL_Event ev;
        if (to_sdl_event(s, *held, &ev)) {
            if (push)
                SDL_PushEvent(&ev);
            else
                handle_event(ev);
            continue;
        }
        // Joystick lines: the script's joystick, or the test seam's virtual
        // one that a person would have moved.
        const bool button = s.kind != ScriptEvent::joy_axis;
        const int value = s.kind == ScriptEvent::joy_button_down ? 1 : s.kind == ScriptEvent::joy_button_up ? 0 : s.b;
        if (push)
            move_test_joystick(button, s.a, value);
        else if (button)
            set_scripted_joy_button(s.a, value);
        else
            set_scripted_joy_axis(s.a, value);
    }
}

}  // namespace

// Returns an empty string on success, else the line number and the reason. After an error `*out`
// still holds the events of the lines before it, so the result must be checked first.
std::string parse_input_script(const std::string& text, std::vector<ScriptEvent>* out)
{
    out->clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Starts at the lowest frame number allowed. Equal numbers pass, so several events can share a
    // frame, while 4 after 5 is an error.
    int64_t last_frame = 1;
    while (std::getline(lines, line)) {
        ++number;
        LineReader r;
        std::istringstream words(line);
        for (std::string w; words >> w;) {
            // A word that begins with '#' ends the line, so a remark may also follow an event; a
            // '#' inside a word is part of it.
            if (w[0] == '#') break;
            r.words.push_back(w);
        }
        if (r.words.empty()) continue;
        ScriptEvent e;
        int32_t frame = 0;
        const std::string where = std::to_string(number) + ": ";
        if (!r.number("frame number", 1, 0x7FFFFFFF, &frame)) return where + r.error;
        if (frame < last_frame)
            return where + "frame " + std::to_string(frame) + " after frame " + std::to_string(last_frame) +
                   " (frame numbers never go down)";
        last_frame = e.frame = frame;
        if (!parse_event(r, &e)) return where + r.error;
        if (r.more()) return where + "'" + r.words[r.at] + "' after the event";
        out->push_back(e);
    }
    return {};
}

std::string load_input_script(const char* path)
{
    std::string text;
    if (std::string why = read_whole(path, &text); !why.empty()) return std::string(path) + ": " + why;
    if (std::string why = parse_input_script(text, &script); !why.empty()) return std::string(path) + ":" + why;
    // Reached only when the whole file has parsed, so a failed load leaves the current input
    // source in place.
    source = Source::script;
    input_at_frame_start_only = true;
    script_joystick = false;
    for (const ScriptEvent& e : script)
        if (e.kind == ScriptEvent::joy_button_down || e.kind == ScriptEvent::joy_button_up ||
            e.kind == ScriptEvent::joy_axis)
            script_joystick = true;
    // Done even if the script has no joystick lines: the built-ins then read released buttons and
    // centred axes, whatever joystick the host has.
    use_scripted_joystick();
    return {};
}

// Gives the same state as loading a file with no events: the host's keyboard, mouse and joystick
// are ignored, and only a close request gets through.
void use_empty_input_script()
{
    script.clear();
    source = Source::script;
    input_at_frame_start_only = true;
    script_joystick = false;
    use_scripted_joystick();
}

bool script_has_joystick()
{
    return script_joystick;
}

std::string start_recording(const char* path)
{
    record_out = std::fopen(path, "w");
    if (!record_out) return std::string(path) + ": " + std::strerror(errno);
    record_name = path;
    // The leading '#' makes the parser skip this line on replay.
    std::fprintf(record_out, "# qora input recording: replay with qora --input %s GAME\n", path);
    source = Source::recording;
    input_at_frame_start_only = true;
    // From here on `tecla` passes each event to the recorder before handling it.
    event_seen = record_event;
    return {};
}

std::string load_pushed_events(const char* path)
{
    std::string text;
    if (std::string why = read_whole(path, &text); !why.empty()) return std::string(path) + ": " + why;
    if (std::string why = parse_input_script(text, &pushed); !why.empty()) return std::string(path) + ":" + why;
    return {};
}

void poll_frame_input(int64_t frame)
{
    // Comes before the switch so that this same poll picks the events up. `tecla` takes them when
    // live or recording, as if a person had caused them; in script mode they are dropped like
    // other host input, except a quit.
    deliver(pushed, &next_pushed, &pushed_held, frame, true);
    switch (source) {
    case Source::live: tecla(); return;
    case Source::recording: {
        // Set before `tecla`, because `record_event` stamps each line with it.
        record_frame = frame;
        // Opens `tecla` for this one call. Its other calls during the frame return at once, and
        // what arrives meanwhile waits in SDL's queue for the next frame's poll, where it is
        // recorded under the frame that sees it.
        frame_poll_open = true;
        tecla();
        frame_poll_open = false;
        record_joystick();
        // Flushing every frame keeps the lines written so far even if the run ends abruptly.
        if (record_out) std::fflush(record_out);
        return;
    }
    case Source::script: {
        // The host's own input is dropped, but for the window's close
        // request: a person watching may still end the run.
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            if (ev.type == SDL_QUIT) alt_x = 1;
        deliver(script, &next_event, &script_held, frame, false);
        return;
    }
    }
}

void finish_recording()
{
    if (!record_out) return;
    // Makes the replay end at the last frame polled. If no frame was polled there is no line, as
    // the parser rejects frame 0.
    if (record_frame > 0) std::fprintf(record_out, "%lld quit\n", static_cast<long long>(record_frame));
    std::fclose(record_out);
    // Makes a second call do nothing, which `input_script_reset` relies on after a recording that
    // was already finished.
    record_out = nullptr;
}

void input_script_reset()
{
    // Has to come first: with `record_frame` already back at 0, an open recording would be closed
    // without its final quit line.
    finish_recording();
    source = Source::live;
    script.clear();
    pushed.clear();
    next_event = next_pushed = 0;
    script_held = pushed_held = record_held = HeldModifiers{};
    script_joystick = record_joystick_seen = false;
    record_frame = 0;
    record_name.clear();
    std::memset(record_axes, 0, sizeof record_axes);
    std::memset(record_buttons, 0, sizeof record_buttons);
    input_at_frame_start_only = frame_poll_open = false;
    event_seen = nullptr;
}
