// Fuzz target: an input script (--input) as the reader takes it. A script it
// accepts must hold only events the player can apply: frame numbers from 1
// that never go down, key codes 0..127, characters 0..255, modifier bits of
// shift_state only, mouse positions and buttons, joystick buttons and axes
// in their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/script.h"
#include "fuzz_support.h"

namespace {

bool within(int64_t v, int64_t lowest, int64_t highest)
{
    return v >= lowest && v <= highest;
}

bool sound(const ScriptEvent& e)
{
    switch (e.kind) {
    case ScriptEvent::key_down:
    case ScriptEvent::key_up:
        return within(e.a, 0, 127) && within(e.ascii, -1, 255) && (e.mod == -1 || (e.mod & ~0x6F) == 0) &&
               (e.kind == ScriptEvent::key_down || e.ascii == -1);
    case ScriptEvent::mouse: return within(e.a, 0, 65535) && within(e.b, 0, 65535);
    case ScriptEvent::button_down:
    case ScriptEvent::button_up: return within(e.a, 1, 255);
    case ScriptEvent::joy_button_down:
    case ScriptEvent::joy_button_up: return within(e.a, 0, 255);
    case ScriptEvent::joy_axis: return within(e.a, 0, 255) && within(e.b, -32768, 32767);
    case ScriptEvent::quit: return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptEvent> events;
    const std::string error = parse_input_script(text, &events);
    if (!error.empty()) {
        // "LINE: reason", the line counted from 1.
        if (error[0] < '1' || error[0] > '9' || error.find(": ") == std::string::npos) std::abort();
        return 0;
    }
    int64_t last = 1;
    for (const ScriptEvent& e : events) {
        if (e.frame < last || e.frame > 0x7FFFFFFF || !sound(e)) std::abort();
        last = e.frame;
    }
    fuzz_reached();
    return 0;
}
