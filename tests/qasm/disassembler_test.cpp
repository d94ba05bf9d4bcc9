/*
 * Checks the qasm disassembler against program files that the assembler builds from source text
 * held in the tests. The central check is a round trip: source becomes bytes, the bytes are
 * disassembled to text, and assembling that text has to give the same bytes again. The remaining
 * tests look at the layout of the printed text, at a file whose zlib stream was made with other
 * settings, and at the messages for input that is no program. When a source does not assemble, the
 * helpers record a failure and return an empty vector, so the caller goes on with no bytes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "disassembler.h"
#include "qasm_test_util.h"
#include "qorfile.h"

using qasm_test::assemble;
using qasm_test::first_error;

namespace {

// The checks inside are EXPECT and not ASSERT because gtest's fatal assertions can be used only in
// functions that return void.
std::vector<uint8_t> build(const std::string& source)
{
    const auto a = assemble(source);
    EXPECT_TRUE(a.ok) << first_error(a);
    return a.ok ? qasm::write_program_file(a.file) : std::vector<uint8_t>{};
}

// Disassembles `bytes` and reassembles the text; returns the new file.
std::vector<uint8_t> round_trip(const std::vector<uint8_t>& bytes, std::string* text = nullptr)
{
    const auto d = qasm::disassemble(bytes, "in.qor");
    EXPECT_TRUE(d.ok) << d.error;
    // The text is handed out before the reassembly, so the caller can still search or print it
    // when that step fails.
    if (text) *text = d.text;
    const auto a = assemble(d.text);
    EXPECT_TRUE(a.ok) << first_error(a) << "\n" << d.text;
    return a.ok ? qasm::write_program_file(a.file) : std::vector<uint8_t>{};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(QasmDisasm, RoundTripsByteForByte)
{
    struct Case { const char* what; const char* source; };
    const Case cases[] = {
        {"minimal", ".process main\n    end\n"},
        {"long kind, flags, limit", ".kind long\n.flags demo ignore_errors\n.process_limit 7\n.process main\n    end\n"},
        {"loader test kinds", ".kind 0x73\n.header h0 = 2\n.header h9 = 0x7FFFFFFF\n.process main\n    end\n"},
        {"other header offset", ".kind 0x55, 0x2ED0\n.process main\n    end\n"},
        {"extra file bytes", ".filebytes 0 = 1, 2\n.filebytes 3 = \"header text\"\n.trailer \"DX\"\n.process main\n    end\n"},
        {"odd data length", ".length 6783\n.process main\n    end\n"},
        {"short data", ".length 100\n.header code_end = 40\n.process main\n    end\n"},
        {"predefined cells", ".set fps = 3\n.set scroll+12 = 1, 2, 3\n.set 1544 = 9\n.set argv+9 = 4, 5\n"
                             ".process main\n    end\n"},
        {"globals and strings",
         ".global a = 1\n.global string s[20] = \"text here\"\n.global byte b[7] = \"xy\"\n.global half h[3] = 9\n"
         ".local speed = 3\n.template size = 50\n"
         ".process main\n    push \"literal\"\n    push s\n    string_assign\n    pop\n    end\n"},
        {"processes, functions, privates",
         ".process main\n    .private i = 3\n    .private string n[4] = \"ab\"\n    private_init\n"
         ".loop:\n    push_local i\n    jump_false .out\n    push_local i\n    call_process f\n    pop\n"
         "    call_process p\n    pop\n    push_local_addr i\n    post_dec\n    pop\n    jump .loop\n"
         ".out:\n    push 0\n    push 0\n    call_builtin exit\n"
         ".function f\n    .private k\n    private_skip\n    params 1\n    param_local k\n    push_local k\n    return\n"
         ".process p\n    push x\n    clone .copy\n    frame\n.copy:\n    push 100\n    frame_n\n    end\n"},
        {"case tests", ".process main\n    push 3\n    push 1\n    case_eq .one\n    push 2\n    push 5\n"
                       "    case_range .two\n    pop\n    end\n.one:\n.two:\n    pop\n    end\n"},
        {"raw opcode cells", ".process main\n    .cell 0x103\n    .cell 0x119, 302\n    .cell 58\n    push 1\n    end\n"},
        {"jump into an instruction", ".process main\n    jump $+3\n    push 29\n    end\n"},
        {"data after the end", ".process main\n    end\n    .cell 1, 2, 3\n    .bytes \"abc\", 0\n    .zero 9\n"},
        {"process without prologue call", ".process main\n    call_process raw\n    end\nraw:\n    push 1\n    end\n"},
        {"prologue at the very end", ".process main\n    call_process last\n    end\nlast:\n    prologue 4\n"},
        {"function marker that is a target", ".process main\n    call_process f\n    jump f_marker\nf:\n"
                                             "    prologue 3\nf_marker:\n    .cell 0\n    return\n"},
        {"main is a function", ".function main\n    end\n"},
        {"no main process", ".header main_entry = 0\n.process other\n    end\n"},
        {"raw template", ".header local_template = 1597\n.header public_local_count = 2\n.process main\n    end\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = build(c.source);
        // An ASSERT leaves the whole test, so the cases after a source that does not assemble are
        // not run. The trace above names the case that stopped it.
        ASSERT_FALSE(bytes.empty());
        // The comparison covers the compressed file and not just its cells: a lost header value,
        // extra file byte or trailer fails here as much as a wrong instruction.
        EXPECT_EQ(round_trip(bytes), bytes);
    }
}

TEST(QasmDisasm, PrintsCodeAsInstructionsAndTheRestAsData)
{
    const std::string source = std::string(
        ".set fps = 3\n"
        ".global string msg[8] = \"hi there\"\n"
        ".process main\n"
        "    push_local x\n"
        "    push_global fps\n"
        "    .cell 0x103\n"
        "    call_process helper\n"
        "    call_builtin load_pcm\n"
        ".again:\n"
        "    jump .again\n"
        "    .cell 0x103\n"
        ".function helper\n"
        "    return\n"
        "    .cell 7, 8\n");
    const auto bytes = build(source);
    std::string text;
    EXPECT_EQ(round_trip(bytes, &text), bytes);
    // Each instruction ends with its code cell; main's body starts after its
    // two-cell prologue.
    const int32_t body = assemble(source).entries.at("main") + 2;
    // Builds the end of a listing line for a cell counted from the start of main's body. The
    // offsets follow from the source: push_local x fills cells 0 and 1, push_global fps 2 and 3,
    // the raw cell 4, call_process 5 and 6, call_builtin 7 and 8, so the jump starts at 9.
    const auto at = [&](int32_t offset) { return "; cell " + std::to_string(body + offset) + "\n"; };
    // The padding before each "; cell" is part of the match, so a change to the column of these
    // notes breaks several parts at once. Names that end in func_ are cut there because the rest
    // of the name is chosen by the disassembler.
    for (const std::string& part : {std::string(".set fps = 3\n"), std::string(".cell 0xDAD00007   ; string header: up to 8 characters"),
                             std::string(".bytes \"hi there\", 0"), std::string(".process main = 1\n"), "    push_local x                    " + at(0),
                             "    push_global fps                 " + at(2) + "    .cell 0x103   ; runs as or, cell " + std::to_string(body + 4) + "\n",
                             std::string("    call_process func_"), "    call_builtin load_pcm/wav       " + at(7),
                             std::string(".function func_"), std::string("    return                          ; cell "),
                             std::string("    .cell 7, 8\n"), std::string("; local template")}) {
        SCOPED_TRACE(part);
        EXPECT_TRUE(contains(text, part)) << text;
    }
    // The jump target gets a label; the cell after an endless loop is data, not code.
    const size_t label = text.find("L_");
    ASSERT_NE(label, std::string::npos);
    // The label's full name is not known beforehand, so it is cut from the text: from the first
    // "L_" up to the next colon or line end.
    const std::string name = text.substr(label, text.find_first_of(":\n", label) - label);
    // The same raw cell 0x103 stands twice in the source. Inside the running code it is printed in
    // hex with the operation it runs as; after the endless jump it is plain data, printed in
    // decimal as 259.
    EXPECT_TRUE(contains(text, name + ":\n    jump " + name + "                     " + at(9) + "    .cell 259\n")) << text;
}

TEST(QasmDisasm, ForeignStreamIsNotedAndEveryCellKept)
{
    const auto a = assemble(".global byte text[4000] = \"abcabcabcabd abcab cabcab cabca bcabcabcabc\"\n"
                            ".process main\n    end\n");
    ASSERT_TRUE(a.ok) << first_error(a);
    // Kept for the control at the end of the test: the same program with qasm's own stream.
    auto bytes = qasm::write_program_file(a.file);
    // The same data compressed at another level, as another tool might.
    uLongf size = compressBound(static_cast<uLong>(a.file.data.size()));
    std::vector<uint8_t> other(size);
    ASSERT_EQ(compress2(other.data(), &size, a.file.data.data(), static_cast<uLong>(a.file.data.size()), 1), Z_OK);
    other.resize(size);
    // If both settings gave the same stream, the rest of the test would prove nothing, so that
    // case stops it here.
    ASSERT_NE(other, qasm::compress_data(a.file.data));
    std::vector<uint8_t> foreign = bytes;   // the same prefix and header...
    // Cuts the file down to its first 602 + 40 = 642 bytes, which drops qasm's own stream.
    foreign.resize(0x25A + 40);
    for (uint8_t b : other) foreign.push_back(b);   // ...another stream, and a trailing byte
    foreign.push_back('!');

    const auto d = qasm::disassemble(foreign, "foreign.qor");
    ASSERT_TRUE(d.ok) << d.error;
    // A foreign stream is no error: ok stays true, and the difference shows in this flag and in a
    // note in the text.
    EXPECT_FALSE(d.same_stream);
    EXPECT_TRUE(contains(d.text, "; note: the zlib stream of this file was not made with qasm's settings"));
    const auto again = assemble(d.text);
    ASSERT_TRUE(again.ok) << first_error(again);
    // Data, header and trailer are compared one by one, because the file as a whole cannot match:
    // its stream was not made with qasm's settings.
    EXPECT_EQ(again.file.data, a.file.data);
    EXPECT_EQ(again.file.header, a.file.header);
    EXPECT_EQ(again.file.trailer, std::vector<uint8_t>{'!'});

    const auto own = qasm::disassemble(bytes, "own.qor");
    ASSERT_TRUE(own.ok) << own.error;
    EXPECT_TRUE(own.same_stream);
    EXPECT_FALSE(contains(own.text, "; note:"));
}

TEST(QasmDisasm, RefusesWhatIsNotAProgram)
{
    const auto good = build(".process main\n    end\n");
    // This source has no trailer, so the file ends with the four-byte checksum of the zlib stream.
    // Taking three bytes off leaves a stream that does not finish.
    std::vector<uint8_t> cut(good.begin(), good.end() - 3);
    std::vector<uint8_t> garbage = good;   // the header, then no zlib stream
    garbage.resize(0x25A + 40);
    // The fill value goes only to the 20 new bytes. 0x55 cannot begin a zlib stream, as the low
    // four bits of its first byte must be 8 for deflate.
    garbage.resize(garbage.size() + 20, 0x55);
    struct Case { const char* what; std::vector<uint8_t> bytes; const char* error; };
    const Case cases[] = {
        {"empty", {}, "too short for a compiled program"},
        {"truncated stream", cut, "the data after the header is not a complete zlib stream (kind byte 0x6A)"},
        {"not zlib", garbage, "the data after the header is not a complete zlib stream (kind byte 0x6A)"},
        {"no header", std::vector<uint8_t>(100, 0x90), "no header at the offset the kind byte gives (kind byte 0x90)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = qasm::disassemble(c.bytes, "x.qor");
        EXPECT_FALSE(d.ok);
        // The message is compared whole, with the kind byte in it. In the last case all 100 bytes
        // are 0x90, so the message shows that value wherever the byte is read from.
        EXPECT_EQ(d.error, c.error);
    }
}
