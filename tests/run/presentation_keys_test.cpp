// The presentation's keyboard services see keys tapped between two frames:
// the events are pushed into SDL's queue (dummy video driver) and drained as
// the frame start does, or as the composition's mouse read does, right
// before the presentation.
#include <SDL.h>
#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "input/keyboard.h"
#include "run/frame_loop.h"
#include "video/screen.h"
#include "vm/layout.h"

namespace {

class PresentationKeysTest : public FilesFixture {
public:
    void SetUp() override
    {
        FilesFixture::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        sdlkeyinit();
        poll();   // whatever the driver queued at start
        for (auto& k : kbdFLAGS) k = 0;
        mem[layout::shift_state] = 0;
    }
    void TearDown() override
    {
        recording = 0;
        SDL_Quit();
        FilesFixture::TearDown();
    }
    static void key(Uint8 type, SDLKey sym, SDLMod mod)
    {
        SDL_Event ev{};
        ev.type = type;
        ev.key.type = type;
        ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.sym = sym;
        ev.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&ev), 0);
    }
    // The input steps of a frame start, before the game's turn.
    static void poll()
    {
        release_tapped_keys();
        tecla();
        keys_seen();
    }
};

TEST_F(PresentationKeysTest, ControlAltServicesSeeATappedKey)
{
    const SDLMod ctrl_alt = static_cast<SDLMod>(KMOD_LCTRL | KMOD_LALT);
    struct Case {
        const char* what;
        SDLKey sym;
        int32_t recording_before, recording_after;
        bool snapshot;
    } cases[] = {
        {"P: screenshot", SDLK_p, 0, 0, true},
        {"0: the recorder starts", SDLK_0, 0, 1, false},
        {"9: the recorder stops", SDLK_9, 1, 0, false},
    };
    key(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL);
    key(SDL_KEYDOWN, SDLK_LALT, ctrl_alt);
    poll();   // Control and Alt held from an earlier frame
    for (const bool at_frame_start : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(at_frame_start ? "drained at the frame start" : "drained by the composition");
            std::remove("SNAP0000.PCX");
            recording = c.recording_before;
            key(SDL_KEYDOWN, c.sym, ctrl_alt);
            key(SDL_KEYUP, c.sym, ctrl_alt);
            if (at_frame_start)
                poll();
            else
                tecla();
            volcado(copia);   // returns: the wait for the key's release ends
            EXPECT_EQ(exists("SNAP0000.PCX"), c.snapshot);
            EXPECT_EQ(recording, c.recording_after);
            poll();
            poll();
            EXPECT_EQ(kbdFLAGS[sdl2key[c.sym]], 0);
            EXPECT_EQ(kbdFLAGS[29], 1);
        }
    }
}

}  // namespace
