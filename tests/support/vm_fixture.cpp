#include "support/vm_fixture.h"

#include <cstring>

#include "vm/errors.h"
#include "vm/lifecycle.h"
#include "vm/mem.h"
#include "vm/procesos.h"
#include "vm/translate.h"

namespace {

void throwing_exit(int status)
{
    throw RunExit{status};
}

void (*saved_exit_hook)(int) = nullptr;

}  // namespace

void VmFixture::SetUp()
{
    translate_reset();   // a new image may lie where the last one was
    imem_max = 0x80000;
    ASSERT_TRUE(mem_allocate(imem_max + layout::after_image + layout::filenames_bytes / 4));
    filenames = 4 * (imem_max + layout::after_image);
    for (int i = 0; i < layout::temp_string_count; ++i) {
        mem[imem_max + layout::temp_string_stride * i] = static_cast<int32_t>(layout::temp_string_header);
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
    saved_exit_hook = exit_hook;
    exit_hook = throwing_exit;
    v_function = 0;
    ignore_errors = 0;
    nomitidos = 0;
    sp = 0;
}

void VmFixture::TearDown()
{
    reset_saved_stacks();
    mem_release();
    translate_reset();
    exit_hook = saved_exit_hook;
}

void VmFixture::load_code(const std::vector<int32_t>& code, int32_t at)
{
    std::memcpy(mem + at, code.data(), code.size() * 4);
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
        for (int i = 0; i < max_frames && procesos != 0; ++i) frame();
    } catch (const RunExit& e) {
        return e.status;
    }
    return -1;
}

void VmFixture::put_string(int32_t c, const std::string& s, int32_t capacity)
{
    if (capacity > 0) mem[c - 1] = static_cast<int32_t>(layout::string_tag + static_cast<uint32_t>(capacity - 1));
    std::memcpy(memb + 4 * c, s.c_str(), s.size() + 1);
}

std::string VmFixture::string_at_cell(int32_t c)
{
    return reinterpret_cast<const char*>(memb + 4 * c);
}
