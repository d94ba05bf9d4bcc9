// A minimal memory image with one main process, for running bytecode in
// the test process. Exits of the run-time come back as `RunExit`.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct RunExit {
    int status;
};

class VmFixture : public ::testing::Test {
public:
    static constexpr int32_t kPublic = 40;     // 39 reserved cells + one of the program's
    static constexpr int32_t kPrivate = 8;
    static constexpr int32_t kGlobals = 1600;  // first free global cell used by tests
    static constexpr int32_t kTemplate = 1700;
    static constexpr int32_t kCode = 2000;
    static constexpr int32_t kCodeEnd = 12000;

    void SetUp() override;
    void TearDown() override;
    // A fresh image and fresh subsystems inside one test (a table of cases
    // that each need their own run).
    void restart();

    // Writes code at kCode and makes it the main process's code.
    void load_code(const std::vector<int32_t>& code, int32_t at = kCode);
    // Start-up of the process area (after load_code).
    void start();
    // One frame: frame start and the process pass.
    void frame();
    // start() and one frame.
    void run_turn(const std::vector<int32_t>& code);
    // Runs frames until no process is left or `max_frames` have run; returns
    // the exit status when the run ended through qor_exit, else -1.
    int run_program(const std::vector<int32_t>& code, int max_frames = 100);

    // A NUL-terminated string at cell c, with a string header before it when
    // capacity > 0.
    void put_string(int32_t c, const std::string& s, int32_t capacity = 0);
    std::string string_at_cell(int32_t c);
};
