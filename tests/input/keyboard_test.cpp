// Input through events pushed into SDL's queue (dummy video driver).
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "input/joystick.h"
#include "input/mouse.h"
#include "input/keyboard.h"
#include "lib/builtin_fixture.h"
#include "video/screen.h"

namespace {

class InputTest : public BuiltinFixture {
public:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        ASSERT_NE(SDL_SetVideoMode(320, 200, 8, 0), nullptr);
        sdlkeyinit();
        tecla();   // whatever the driver queued at start
        release_tapped_keys();
        for (auto& k : kbdFLAGS) k = 0;
        mem[layout::shift_state] = 0;
        alt_x = 0;
    }
    void TearDown() override
    {
        SDL_Quit();
        BuiltinFixture::TearDown();
    }
    static void key(Uint8 type, SDLKey sym, SDLMod mod = KMOD_NONE, Uint16 unicode = 0, Uint8 scancode = 0)
    {
        SDL_Event ev{};
        ev.type = type;
        ev.key.type = type;
        ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.sym = sym;
        ev.key.keysym.mod = mod;
        ev.key.keysym.unicode = unicode;
        ev.key.keysym.scancode = scancode;
        ASSERT_EQ(SDL_PushEvent(&ev), 0);
    }
    // The input steps of a frame start, before the game's turn.
    static void frame_input()
    {
        mem[layout::ascii] = 0;
        mem[layout::scan_code] = 0;
        release_tapped_keys();
        tecla();
        keys_seen();
    }
};

// A key pressed and released before the game had a turn with it held reads
// as held for one turn, whenever the events are drained: at the frame start
// or after the game's turn (the composition reads the mouse); the release
// comes with a later frame start.
TEST_F(InputTest, KeyTapsAreHeldForOneFrame)
{
    struct Event {
        Uint8 type;
        SDLKey sym;
    };
    const Event a_down{SDL_KEYDOWN, SDLK_a}, a_up{SDL_KEYUP, SDLK_a};
    struct Case {
        const char* what;
        std::vector<Event> before;   // drained by the first frame start
        std::vector<Event> after;    // drained after the first turn
        int held[3];                 // key(30) in the first three turns
    };
    const Case cases[] = {
        {"tap before the frame start", {a_down, a_up}, {}, {1, 0, 0}},
        {"tap drained after the game's turn", {}, {a_down, a_up}, {0, 1, 0}},
        {"pressed before the turn, released after it", {a_down}, {a_up}, {1, 0, 0}},
        {"tap, then pressed again", {a_down, a_up, a_down}, {}, {1, 1, 1}},
        {"pressed and held", {a_down}, {}, {1, 1, 1}},
        {"pressed after the turn and held", {}, {a_down}, {0, 1, 1}},
        {"another key tapped", {{SDL_KEYDOWN, SDLK_s}, {SDL_KEYUP, SDLK_s}}, {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Event& ev : c.before) key(ev.type, ev.sym);
        frame_input();
        EXPECT_EQ(call("key", {30}), c.held[0]);
        for (const Event& ev : c.after) key(ev.type, ev.sym);
        tecla();
        frame_input();
        EXPECT_EQ(call("key", {30}), c.held[1]);
        EXPECT_EQ(kbdFLAGS[30], c.held[1]);
        frame_input();
        EXPECT_EQ(call("key", {30}), c.held[2]);
        EXPECT_EQ(kbdFLAGS[31], 0);
        key(SDL_KEYUP, SDLK_a);
        frame_input();
        frame_input();
        ASSERT_EQ(kbdFLAGS[30], 0);
    }
}

// A key held from an earlier frame is released at once; a tapped modifier
// keeps its bit for the frame, and the release rebuilds the bits from the
// modifiers it carried.
TEST_F(InputTest, TappedModifiersAndHeldKeys)
{
    key(SDL_KEYDOWN, SDLK_a);
    frame_input();
    key(SDL_KEYUP, SDLK_a);
    frame_input();
    EXPECT_EQ(kbdFLAGS[30], 0) << "held across a frame start: released at its release";
    key(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT);
    key(SDL_KEYUP, SDLK_LALT, KMOD_NONE);
    frame_input();
    EXPECT_EQ(kbdFLAGS[56], 1);
    EXPECT_EQ(mem[layout::shift_state], 0x08);
    frame_input();
    EXPECT_EQ(kbdFLAGS[56], 0);
    EXPECT_EQ(mem[layout::shift_state], 0);
}

TEST_F(InputTest, ShiftThenA)
{
    key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT);
    key(SDL_KEYDOWN, SDLK_a, KMOD_LSHIFT, 'A', 38);
    frame_input();
    EXPECT_EQ(kbdFLAGS[42], 1);
    EXPECT_EQ(kbdFLAGS[30], 1);
    EXPECT_TRUE(mem[layout::shift_state] & 0x02);
    EXPECT_EQ(mem[layout::scan_code], 30);
    EXPECT_EQ(mem[layout::ascii], 65);
    EXPECT_EQ(call("key", {30}), 1);
    EXPECT_EQ(call("key", {31}), 0);
}

TEST_F(InputTest, TwoKeysInOneFrameThenAQuietFrame)
{
    key(SDL_KEYDOWN, SDLK_q, KMOD_NONE, 'q');
    key(SDL_KEYDOWN, SDLK_w, KMOD_NONE, 'w');
    frame_input();
    EXPECT_EQ(mem[layout::scan_code], 17);
    EXPECT_EQ(mem[layout::ascii], 'w');
    EXPECT_EQ(kbdFLAGS[16], 1);
    EXPECT_EQ(kbdFLAGS[17], 1);
    frame_input();   // held, nothing new
    EXPECT_EQ(mem[layout::scan_code], 0);
    EXPECT_EQ(mem[layout::ascii], 0);
    EXPECT_EQ(kbdFLAGS[17], 1);
    key(SDL_KEYDOWN, SDLK_w, KMOD_NONE, 'w');   // a key repeat
    frame_input();
    EXPECT_EQ(mem[layout::scan_code], 17);
    key(SDL_KEYUP, SDLK_w);
    frame_input();
    EXPECT_EQ(kbdFLAGS[17], 0);
    EXPECT_EQ(mem[layout::scan_code], 0);
}

TEST_F(InputTest, KeyCodesOfSpecialKeys)
{
    struct Case {
        SDLKey sym;
        int code;
        Uint16 unicode;
        int ascii;
    };
    const Case cases[] = {
        {SDLK_UP, 72, 0, 0}, {SDLK_LEFT, 75, 0, 0}, {SDLK_F1, 59, 0, 0}, {SDLK_F12, 88, 0, 0},
        {SDLK_RCTRL, 29, 0, 0}, {SDLK_LCTRL, 29, 0, 0}, {SDLK_RSHIFT, 54, 0, 0}, {SDLK_KP_DIVIDE, 53, '/', '/'},
        {SDLK_EQUALS, 0, '=', '='}, {SDLK_1, 2, '1', '1'}, {SDLK_9, 10, '9', '9'}, {SDLK_0, 11, '0', '0'},
        {SDLK_e, 18, 0xE9, 26},   // a character above 127 leaves the hardware scan code byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        key(SDL_KEYDOWN, c.sym, KMOD_NONE, c.unicode, 26);
        frame_input();
        EXPECT_EQ(mem[layout::scan_code], c.code);
        EXPECT_EQ(mem[layout::ascii], c.ascii);
        key(SDL_KEYUP, c.sym);
        frame_input();
    }
}

TEST_F(InputTest, ModifierBits)
{
    key(SDL_KEYDOWN, SDLK_RSHIFT, KMOD_RSHIFT);
    frame_input();
    EXPECT_EQ(mem[layout::shift_state], 0x01);
    key(SDL_KEYDOWN, SDLK_INSERT, static_cast<SDLMod>(KMOD_RSHIFT | KMOD_CAPS | KMOD_NUM));
    frame_input();
    EXPECT_EQ(mem[layout::shift_state], 0x01 | 0x80 | 0x40 | 0x20);
    key(SDL_KEYUP, SDLK_INSERT, KMOD_RSHIFT);   // a release rebuilds the bits from the modifiers
    frame_input();
    EXPECT_EQ(mem[layout::shift_state], 0x01);
    checkmod(KMOD_LALT);
    EXPECT_EQ(mem[layout::shift_state], 0x09);
}

TEST_F(InputTest, QuitRequests)
{
    key(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT);
    key(SDL_KEYDOWN, SDLK_x, KMOD_LALT, 'x');
    frame_input();
    EXPECT_EQ(alt_x, 1);
    alt_x = 0;
    key(SDL_KEYUP, SDLK_x, KMOD_LALT);
    key(SDL_KEYUP, SDLK_LALT);
    frame_input();
    EXPECT_EQ(alt_x, 0);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    frame_input();
    EXPECT_EQ(alt_x, 1);
}

TEST_F(InputTest, MouseButtonsWheelAndClamp)
{
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&ev);
    ev.button.button = SDL_BUTTON_WHEELUP;
    SDL_PushEvent(&ev);
    ev.button.button = SDL_BUTTON_WHEELDOWN;
    SDL_PushEvent(&ev);
    readmouse();
    EXPECT_EQ(mem[layout::mouse + 11], 1);
    EXPECT_EQ(mem[layout::mouse + 9], 0);
    EXPECT_EQ(mem[layout::mouse + 10], 0);
    ev.type = SDL_MOUSEBUTTONUP;
    ev.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&ev);
    readmouse();
    EXPECT_EQ(mem[layout::mouse + 11], 0);
    // Positions the game wrote, or that came from outside the window.
    struct Case {
        int32_t x, y, cx, cy;
    };
    const Case cases[] = {{-5, 10, 0, 10}, {320, 199, 319, 199}, {400, -1, 319, 0}, {10, 250, 10, 199}};
    for (const Case& c : cases) {
        mem[layout::mouse] = c.x;
        mem[layout::mouse + 1] = c.y;
        readmouse();
        EXPECT_EQ(mem[layout::mouse], c.cx);
        EXPECT_EQ(mem[layout::mouse + 1], c.cy);
    }
}

TEST_F(InputTest, KeyAndJoystickErrors)
{
    for (const int32_t code : {0, 128, -1}) EXPECT_EQ(call_ignoring(101, "key", {code}), code);
    for (const int32_t axis : {4, -1}) EXPECT_EQ(call_ignoring(134, "get_joy_position", {axis}), 0);
    EXPECT_EQ(call("get_joy_position", {0}), 0);   // no joystick under the dummy driver
    EXPECT_EQ(call("get_joy_button", {0}), 0);
}

}  // namespace
