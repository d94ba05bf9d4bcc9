/*
 * Builds a small memory image by hand and drives the run-time through it, so that a test can run
 * bytecode inside its own process. SetUp resets the subsystems, lays out memory and installs an
 * exit hook that throws. A test then loads code, calls start() once and frame() per turn;
 * run_program does all three and turns the thrown exit into a status. The state is global, so
 * TearDown releases and resets it.
 */
#include "support/vm_fixture.h"

#include <cstdlib>
#include <cstring>

#include "audio/sound.h"
#include "run/lifecycle.h"
#include "run/reset.h"
#include "vm/errors.h"
#include "vm/memory.h"
#include "vm/processes.h"

namespace {

void throwing_exit(int status)
{
    throw RunExit{status};
}

}  // namespace

void VmFixture::SetUp()
{
    reset_subsystems();
    imem_max = 0x80000;
    ASSERT_TRUE(mem_allocate(imem_max + layout::after_image + layout::filenames_bytes / 4));
    // A byte offset, hence the 4: the names follow the image and the after_image cells allocated
    // above.
    filenames = 4 * (imem_max + layout::after_image);
    for (int i = 0; i < layout::temp_string_count; ++i) {
        mem[imem_max + layout::temp_string_stride * i] = static_cast<int32_t>(layout::temp_string_header);
        // Points one cell past the header just written, at the text itself.
        nullstring[i] = imem_max + 1 + layout::temp_string_stride * i;
    }
    nstring = 0;
    mem[layout::program_kind] = 0;
    mem[layout::local_template] = kTemplate;
    mem[layout::private_local_count] = kPrivate;
    mem[layout::public_local_count] = kPublic;
    mem[layout::code_end] = kCodeEnd;
    mem[kTemplate + layout::status] = layout::status_alive;
    mem[kTemplate + layout::size] = 100;
    // Must come after reset_subsystems(), which puts the default hook back.
    exit_hook = throwing_exit;
    v_function = 0;
    ignore_errors = 0;
    nomitidos = 0;
    sp = 0;
    // The mixer starts here, so that what start-up prints of it is not
    // part of what a test captures; start-up then finds it started. Its
    // driver is the dummy one unless the caller chose another.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    sound_reset();
    InitSound();
}

void VmFixture::TearDown()
{
    mem_release();
    reset_subsystems();   // the default exit hook included
}

void VmFixture::restart()
{
    TearDown();
    SetUp();
}

void VmFixture::load_code(const std::vector<int32_t>& code, int32_t at)
{
    std::memcpy(mem + at, code.data(), code.size() * 4);
    // The entry stays kCode even when `at` differs, so a second block can be loaded elsewhere.
    mem[layout::main_entry] = kCode;
}

void VmFixture::start()
{
    inicializacion();
}

void VmFixture::frame()
{
    mainloop();
}

void VmFixture::run_turn(const std::vector<int32_t>& code)
{
    load_code(code);
    start();
    frame();
}

int VmFixture::run_program(const std::vector<int32_t>& code, int max_frames)
{
    load_code(code);
    start();
    try {
        // Running out of frames also gives -1.
        for (int i = 0; i < max_frames && processes != 0; ++i) frame();
    } catch (const RunExit& e) {
        return e.status;
    }
    return -1;
}

void VmFixture::put_string(int32_t c, const std::string& s, int32_t capacity)
{
    // The header holds capacity - 1: a capacity of 10 stores the tag plus 9.
    if (capacity > 0) mem[c - 1] = static_cast<int32_t>(layout::string_tag + static_cast<uint32_t>(capacity - 1));
    std::memcpy(memb + 4 * c, s.c_str(), s.size() + 1);
}

std::string VmFixture::string_at_cell(int32_t c)
{
    return reinterpret_cast<const char*>(memb + 4 * c);
}
