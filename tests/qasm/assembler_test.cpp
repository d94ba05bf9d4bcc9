/*
 * Runs small assembly sources through the assembler and checks the resulting image, program file
 * and error messages. The assemble helper returns the cells, header words, symbols, entry points
 * and errors; write_program_file turns the file part into bytes, which are unpacked again with
 * zlib for comparison. Expected cell numbers count from the start of the image, whose first nine
 * cells repeat header words and are not part of the stored data. Code is located from a process's
 * entry, where a two-cell prologue comes before the first instruction.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "qasm_test_util.h"
#include "qorfile.h"
#include "vm/layout.h"
#include "vm/opcodes.h"

using qasm_test::assemble;
using qasm_test::first_error;

namespace {

// User globals begin at this cell; without globals and literals the local template starts here
// instead.
constexpr int32_t kFirstGlobal = layout::first_free_global;

// A program needs a main process and a process needs code after its prologue, so one end
// instruction is enough to assemble without errors.
const char* const kMinimalMain = ".process main\n    end\n";

// Joins four bytes, lowest first. Each byte is widened before its shift, so a top byte of 0x80 or
// more does not shift into the sign bit of an int. The caller must make sure that at + 3 is inside
// the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// Cell of the assembled image, read from the compressed data as the loader does.
std::vector<int32_t> inflate_cells(const std::vector<uint8_t>& file, size_t header_offset, uint32_t length)
{
    // The four spare bytes let a stream that is slightly longer than announced unpack and then
    // fail the size comparison; they also keep the buffer from being empty when length is 0.
    std::vector<uint8_t> out(length + 4);
    uLongf size = static_cast<uLongf>(out.size());
    // The header is ten words of 4 bytes, and the compressed stream follows it directly.
    const size_t start = header_offset + 40;
    EXPECT_EQ(uncompress(out.data(), &size, file.data() + start, static_cast<uLong>(file.size() - start)), Z_OK);
    EXPECT_EQ(size, length);
    // Nine zero cells stand in for the unstored header cells, so an index here equals the index in
    // the image. The byte count is rounded up to whole cells: 5 bytes would take 2 cells.
    std::vector<int32_t> cells(9 + (size + 3) / 4, 0);
    std::memcpy(cells.data() + 9, out.data(), size);
    return cells;
}

}  // namespace

// The kind byte decides where the header lies: 0x6A and 0x73 put it at 0x25A, 0x90 at 0x2ED0, and
// 0x55 is given its offset, 100, in the directive. Both the word forms and the numeric forms of
// .kind must lead to the same layout.
TEST(QasmFile, KindByteHeaderOffsetAndCompressedImage)
{
    struct Case { const char* directive; uint8_t kind; size_t offset; };
    const Case cases[] = {{"", 0x6A, 0x25A}, {".kind short", 0x6A, 0x25A}, {".kind long", 0x90, 0x2ED0},
                          {".kind 0x90", 0x90, 0x2ED0}, {".kind 0x73", 0x73, 0x25A}, {".kind 0x55, 100", 0x55, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directive);
        const auto a = assemble(std::string(c.directive) + "\n.global g = 77\n" + kMinimalMain);
        ASSERT_TRUE(a.ok) << first_error(a);
        const auto bytes = qasm::write_program_file(a.file);
        ASSERT_GT(bytes.size(), c.offset + 40);
        EXPECT_EQ(bytes[2], c.kind);
        // Apart from the kind byte at offset 2, the space before the header stays zero unless the
        // source fills it.
        for (size_t i = 0; i < c.offset; ++i) {
            if (i == 2) continue;
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
        const int32_t code_end = static_cast<int32_t>(a.cells.size());
        EXPECT_EQ(le32(bytes, c.offset + 4 * 8), static_cast<uint32_t>(code_end));
        // Word 9 is the unpacked length in bytes, not the compressed one: the cells from 9 up to
        // the code end, 4 bytes each.
        EXPECT_EQ(le32(bytes, c.offset + 4 * 9), static_cast<uint32_t>(4 * (code_end - 9)));
        const auto cells = inflate_cells(bytes, c.offset, 4 * (code_end - 9));
        ASSERT_EQ(cells.size(), a.cells.size());
        // Starts at 9 because inflate_cells leaves the cells below it at zero, whereas a.cells
        // holds the header words there.
        for (int32_t i = 9; i < code_end; ++i) ASSERT_EQ(cells[i], a.cells[i]) << "cell " << i;
        EXPECT_EQ(cells[kFirstGlobal], 77);
        EXPECT_EQ(qasm::write_program_file(a.file), bytes);   // deterministic
    }
}

// The two .filebytes lines leave out offset 2, which belongs to the kind byte, so the default 0x6A
// must survive between them. The trailer is looked up from the end of the file, as the compressed
// length before it is not fixed by the source.
TEST(QasmFile, ExtraBytesBeforeTheHeaderAndAfterTheStream)
{
    const auto a = assemble(".filebytes 0 = 'Q', 1\n.filebytes 3 = \"ab\"\n.trailer \"DX\", 0xFF\n" +
                            std::string(kMinimalMain));
    ASSERT_TRUE(a.ok) << first_error(a);
    const auto bytes = qasm::write_program_file(a.file);
    EXPECT_EQ(bytes[0], 'Q');
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 0x6A);
    EXPECT_EQ(bytes[3], 'a');
    EXPECT_EQ(bytes[4], 'b');
    EXPECT_EQ(bytes[5], 0);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 3, bytes.end()), (std::vector<uint8_t>{'D', 'X', 0xFF}));
}

// Checks the words the assembler works out by itself when no directive sets them.
TEST(QasmHeader, ComputedWords)
{
    const auto a = assemble(
        ".local score = 5\n"
        ".local int pair[2]\n"
        ".process main\n"
        "    .private a\n"
        "    private_skip\n"
        "    end\n"
        ".process other\n"
        "    .private int b[3]\n"
        "    private_skip\n"
        "    end\n");
    ASSERT_TRUE(a.ok) << first_error(a);
    const auto& h = a.file.header;
    EXPECT_EQ(h[layout::program_kind], 0);
    EXPECT_EQ(h[layout::main_entry], a.entries.at("main"));
    EXPECT_EQ(h[layout::process_limit], 0);
    EXPECT_EQ(h[4], 0);
    EXPECT_EQ(h[layout::private_local_count], 3);        // the larger of 1 and 3
    // The 39 predefined locals come first, then one cell for score and two for pair, which makes
    // 42.
    EXPECT_EQ(h[layout::public_local_count], 39 + 3);
    EXPECT_EQ(h[7], 0);
    EXPECT_EQ(h[layout::code_end], static_cast<int32_t>(a.cells.size()));
    EXPECT_EQ(h[layout::local_template], kFirstGlobal);  // no globals, no literals
    // Only words 0 to 8 have a twin in the image. Word 9, the data length, exists in the file
    // header alone, since cell 9 is already the first data cell.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a.cells[i], h[i]) << "header cell " << i;
}

TEST(QasmHeader, FlagsLimitAndRawWords)
{
    struct Case { const char* source; int word; int32_t value; };
    // Flags combine by OR into word 0 and may be separated by commas or spaces. The three flags
    // together would give 0x680, but the raw value 1 replaces them entirely. A word can be
    // addressed by number or by name, as h9 and data_length show.
    const Case cases[] = {
        {".flags trace", 0, 0x80},
        {".flags ignore_errors, demo", 0, 0x600},
        {".flags trace ignore_errors demo\n.header program_kind = 1", 0, 1},   // raw word wins
        {".process_limit 40", 3, 40},
        {".header h0 = 2", 0, 2},
        {".header h9 = 0x7FFFFFFF", 9, 0x7FFFFFFF},
        {".header data_length = 4", 9, 4},
        {".header h4 = -1", 4, -1},
        {".header code_end = 5000", 8, 5000},
        {".header main_entry = 1234", 1, 1234},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto a = assemble(std::string(c.source) + "\n" + kMinimalMain);
        ASSERT_TRUE(a.ok) << first_error(a);
        EXPECT_EQ(a.file.header[c.word], c.value);
        // Raw header words never change the stored data.
        EXPECT_EQ(a.file.data.size(), 4 * (a.cells.size() - 9));
    }
}

TEST(QasmHeader, LengthDirectiveCutsOrPadsTheData)
{
    // The first two lengths end before g, so they test cutting. The last is 1691 * 4 + 6 = 6770
    // bytes, past the end of the generated data and not a multiple of 4, so it tests padding that
    // ends inside a cell.
    for (int64_t length : {int64_t{0}, int64_t{10}, int64_t{(1700 - 9) * 4 + 6}}) {
        SCOPED_TRACE(length);
        const auto a = assemble(".length " + std::to_string(length) + "\n.global g = 0x04030201\n" + kMinimalMain);
        ASSERT_TRUE(a.ok) << first_error(a);
        ASSERT_EQ(a.file.data.size(), static_cast<size_t>(length));
        EXPECT_EQ(a.file.header[9], length);
        const size_t g = (kFirstGlobal - 9) * 4;
        // The value 0x04030201 is stored lowest byte first as 1, 2, 3, 4, hence i + 1. The bound
        // on the data size skips this check for the lengths that cut g off.
        for (size_t i = 0; i < 4 && g + i < a.file.data.size(); ++i) EXPECT_EQ(a.file.data[g + i], i + 1);
        for (size_t i = 4 * (a.cells.size() - 9); i < a.file.data.size(); ++i) EXPECT_EQ(a.file.data[i], 0);
    }
}

// Each global is placed straight after the one before it, rounded up to whole cells, and a string
// has one extra header cell in front of its storage. The symbol of a string names the storage, not
// the header. The literals follow the globals, and the local template follows the literals.
TEST(QasmLayout, GlobalsStringsArraysAndLiterals)
{
    const auto a = assemble(
        ".global first = -1\n"
        ".global int table[4] = 10, 20\n"
        ".global string name[10] = \"HELLO\"\n"
        ".global byte bytes[6] = \"ab\", 255, -1\n"
        ".global half halves[] = 1, 0xFFFF, 3\n"
        ".global string exact = \"abc\"\n"
        ".global ptr = \"lit\"\n"
        ".process main\n"
        "    push \"lit\"\n"
        "    push \"other\"\n"
        "    push \"lit\"\n"
        "    end\n");
    ASSERT_TRUE(a.ok) << first_error(a);
    const auto& s = a.symbols;
    const auto& c = a.cells;
    EXPECT_EQ(s.at("first"), kFirstGlobal);
    EXPECT_EQ(c[kFirstGlobal], -1);
    EXPECT_EQ(s.at("table"), kFirstGlobal + 1);
    // Elements without an initial value are zero.
    EXPECT_EQ((std::vector<int32_t>(c.begin() + s.at("table"), c.begin() + s.at("table") + 4)),
              (std::vector<int32_t>{10, 20, 0, 0}));
    // String of at most 10 characters: header 0xDAD00009, 11 bytes = 3 cells of storage.
    EXPECT_EQ(s.at("name"), kFirstGlobal + 6);
    // The low part of a string header is the maximum length less one: 10 gives 9, and 3 gives 2
    // for exact below.
    EXPECT_EQ(static_cast<uint32_t>(c[s.at("name") - 1]), 0xDAD00009u);
    // Comparing all 12 bytes also checks that the unused rest of the storage is zero.
    EXPECT_EQ(std::memcmp(&c[s.at("name")], "HELLO\0\0\0\0\0\0\0", 12), 0);
    EXPECT_EQ(s.at("bytes"), s.at("name") + 3);
    // Bytes are packed lowest first: 'a' is 0x61, 'b' is 0x62, then 255 and -1 both become 0xFF.
    // The last two of the six bytes fall into a second cell, which stays 0.
    EXPECT_EQ(static_cast<uint32_t>(c[s.at("bytes")]), 0xFFFF6261u);
    EXPECT_EQ(c[s.at("bytes") + 1], 0);
    // The empty brackets take their size from the three values: 6 bytes, so two cells.
    EXPECT_EQ(s.at("halves"), s.at("bytes") + 2);
    EXPECT_EQ(static_cast<uint32_t>(c[s.at("halves")]), 0xFFFF0001u);
    EXPECT_EQ(c[s.at("halves") + 1], 3);
    // A string sized by its text: maximum length 3, header 0xDAD00002, one storage cell.
    EXPECT_EQ(s.at("exact"), s.at("halves") + 3);
    EXPECT_EQ(static_cast<uint32_t>(c[s.at("exact") - 1]), 0xDAD00002u);
    EXPECT_EQ(s.at("ptr"), s.at("exact") + 1);

    // Literals: after the globals, pooled, NUL-terminated, on cell boundaries.
    const int32_t lit = s.at("ptr") + 1;
    // A string given to a plain global stores the cell number of the literal, not its characters.
    EXPECT_EQ(c[s.at("ptr")], lit);
    EXPECT_EQ(std::memcmp(&c[lit], "lit\0", 4), 0);
    EXPECT_EQ(std::memcmp(&c[lit + 1], "other\0\0\0", 8), 0);
    // Skips the two prologue cells. Each push takes an opcode cell and an operand cell, so the
    // operands are at code + 1, + 3 and + 5.
    const int32_t code = a.entries.at("main") + 2;
    EXPECT_EQ(c[code + 1], lit);
    EXPECT_EQ(c[code + 3], lit + 1);
    EXPECT_EQ(c[code + 5], lit);   // the same text shares one copy
    // "lit" with its NUL fills one cell and "other" with its NUL needs two, so the template starts
    // three cells after the first literal.
    EXPECT_EQ(a.file.header[layout::local_template], lit + 3);
}

// The template holds the starting values of the public locals: 39 predefined cells, then the
// declared ones in source order. A .template line overrides predefined cells by name or by number,
// and several values fill consecutive cells.
TEST(QasmLayout, TemplateDefaultsLocalsAndOverrides)
{
    const auto a = assemble(
        ".local speed = 7\n"
        ".local string tag[3] = \"ab\"\n"
        ".local int v[2] = 1, 2\n"
        ".template size = 250\n"
        ".template z = 5, 6\n"       // z and graphic
        ".template 24 = 9\n" + std::string(kMinimalMain));
    ASSERT_TRUE(a.ok) << first_error(a);
    const int32_t t = a.file.header[layout::local_template];
    const auto& h = a.file.header;
    ASSERT_EQ(h[layout::public_local_count], 39 + 1 + 2 + 2);
    std::vector<int32_t> expected(39 + 5, 0);   // speed, tag (header + 1 cell), v[2]
    // Not set by the source: status starts at 2 by default, while the default size of 100 has been
    // overridden here.
    expected[layout::status] = 2;
    expected[layout::size] = 250;
    expected[layout::z] = 5;
    expected[layout::graphic] = 6;
    expected[24] = 9;
    expected[39] = 7;
    expected[40] = static_cast<int32_t>(0xDAD00002u);
    // The text is packed lowest byte first, and the NUL falls into the zero upper half of the same
    // cell.
    expected[41] = 'a' | 'b' << 8;
    expected[42] = 1;
    expected[43] = 2;
    EXPECT_EQ(std::vector<int32_t>(a.cells.begin() + t, a.cells.begin() + t + 44), expected);
    EXPECT_EQ(a.symbols.at("speed"), 39);
    EXPECT_EQ(a.symbols.at("tag"), 41);   // the storage after the header
    EXPECT_EQ(a.symbols.at("v"), 42);

    // Without overrides only status and size differ from zero among the predefined cells.
    const auto plain = assemble(kMinimalMain);
    ASSERT_TRUE(plain.ok) << first_error(plain);
    const int32_t pt = plain.file.header[layout::local_template];
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(plain.cells[pt + i], i == layout::status ? 2 : i == layout::size ? 100 : 0) << "template cell " << i;
}

// Types are handed out in source order: main gets 1 and helper 2, worker asks for 10, and late
// continues from there with 11. The entries map gives the code start and the symbols map the type,
// two numbers that must not be mixed up.
TEST(QasmProcesses, PrologueFunctionMarkerAndTypes)
{
    const auto a = assemble(
        ".process main\n"
        "    call_process helper\n"
        "    push worker\n"
        "    push helper\n"
        "    call_process worker\n"
        "    end\n"
        ".function helper\n"
        "    return\n"
        ".process worker = 10\n"
        "    frame\n"
        ".process late\n"
        "    end\n");
    ASSERT_TRUE(a.ok) << first_error(a);
    const auto& c = a.cells;
    const int32_t m = a.entries.at("main"), h = a.entries.at("helper"), w = a.entries.at("worker");
    EXPECT_EQ(a.file.header[layout::main_entry], m);
    EXPECT_EQ((std::vector<int32_t>{c[m], c[m + 1]}), (std::vector<int32_t>{op_prologue, 1}));
    // The function: prologue, then the 0 cell that makes "code cell k + 2 hold 0".
    EXPECT_EQ((std::vector<int32_t>{c[h], c[h + 1], c[h + 2], c[h + 3]}),
              (std::vector<int32_t>{op_prologue, 2, 0, op_return}));
    // A process has its first instruction where a function has the 0 cell, which is how the two
    // are told apart.
    EXPECT_EQ((std::vector<int32_t>{c[w], c[w + 1], c[w + 2]}), (std::vector<int32_t>{op_prologue, 10, op_frame}));
    EXPECT_EQ(c[a.entries.at("late") + 1], 11);   // one more than the highest so far
    // call_process takes the code start, elsewhere the name is the type.
    EXPECT_EQ((std::vector<int32_t>(c.begin() + m + 2, c.begin() + m + 10)),
              (std::vector<int32_t>{op_call_process, h, op_push, 10, op_push, 2, op_call_process, w}));
    EXPECT_EQ(a.symbols.at("worker"), 10);
}

// Private locals are declared in groups, each closed by the instruction that places it:
// private_init carries initial values in the code, private_skip only a cell count. A skip with its
// own operand reserves cells that have no name.
TEST(QasmProcesses, PrivateInitAndSkipLayout)
{
    const auto a = assemble(
        ".local pub\n"
        ".process main\n"
        "    .private a = 5\n"
        "    .private int b[3] = 1, 2\n"
        "    .private string s[5] = \"hi\"\n"
        "    private_init\n"
        "    .private t\n"
        "    .private byte buf[5]\n"
        "    private_skip\n"
        "    private_skip 4\n"
        "    .private after\n"
        "    private_skip\n"
        "    push_local a\n"
        "    push_local b\n"
        "    push_local s\n"
        "    push_local t\n"
        "    push_local buf\n"
        "    push_local after\n"
        "    end\n");
    ASSERT_TRUE(a.ok) << first_error(a);
    const auto& c = a.cells;
    // The inline values take seven cells, p + 2 to p + 8: one for a, three for b, one for the
    // header of s and two for its 6 bytes. END is therefore p + 9. The next skip counts 3, one
    // cell for t and two for the 5 bytes of buf.
    const int32_t p = a.entries.at("main") + 2;
    // private_init END, then the values inline; END is the cell after them.
    const std::vector<int32_t> init = {op_private_init, p + 9, 5, 1, 2, 0, static_cast<int32_t>(0xDAD00004u),
                                       'h' | 'i' << 8, 0, op_private_skip, 3, op_private_skip, 4,
                                       op_private_skip, 1};
    EXPECT_EQ(std::vector<int32_t>(c.begin() + p, c.begin() + p + 15), init);
    // Offsets count from public_local_count (40 here) over all groups in order.
    const int32_t base = 40;
    // a, b[3], s (header at +4), t, buf (2 cells), then 4 skipped cells, after.
    const std::vector<int32_t> offsets = {base + 0, base + 1, base + 5, base + 7, base + 8, base + 14};
    // The push_local instructions start after the 15 cells checked above and take two cells each.
    for (size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_EQ(c[p + 15 + 2 * i], op_push_local);
        EXPECT_EQ(c[p + 16 + 2 * i], offsets[i]) << "local " << i;
    }
    // All groups count, unnamed cells included: 7 + 3 + 4 + 1.
    EXPECT_EQ(a.file.header[layout::private_local_count], 15);
}

// Checks that an operand resolves to the same cell value whichever way it is written.
// Multiplication binds tighter than addition, so 2+3*4 is 14, and names of globals, header words
// and locals all stand for their cell numbers.
TEST(QasmOperands, NamesNumbersAndExpressions)
{
    struct Case { const char* operand; int64_t value; };
    const Case cases[] = {
        {"42", 42}, {"0x2A", 42}, {"0b101010", 42}, {"'*'", 42}, {"'\\n'", 10}, {"'\\x41'", 65},
        {"-1", 0xFFFFFFFF}, {"0xDAD00009", 0xDAD00009}, {"~0", 0xFFFFFFFF}, {"2+3*4", 14}, {"(2+3)*4", 20},
        {"fps", layout::fps}, {"timers+3", layout::timers + 3}, {"scroll+10*2+5", 48}, {"argv", layout::argv},
        {"unit_size", 1596}, {"mouse", 9}, {"code_end", 8}, {"public_local_count", 6},
        {"x", 26}, {"status", 4}, {"resolution", 38}, {"self_id", 0}, {"box_x1", 16}, {"coord_type", 25},
        {"K", 7}, {"K*2-1", 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand);
        const auto a = assemble(".const K = 7\n.process main\n    push " + std::string(c.operand) + "\n    end\n");
        ASSERT_TRUE(a.ok) << first_error(a);
        // Compared as unsigned 32-bit values, because 0xDAD00009 and -1 are kept in the table as
        // large positive numbers but stored as negative cells. The operand is at entry + 3, after
        // the prologue and the opcode.
        EXPECT_EQ(static_cast<uint32_t>(a.cells[a.entries.at("main") + 3]), static_cast<uint32_t>(c.value));
    }
}

// A built-in whose name contains a slash is also known by the part before it, with the same code.
// Plain numbers and constant expressions are accepted too, so K+1 gives code 8.
TEST(QasmOperands, BuiltinNames)
{
    struct Case { const char* operand; int32_t code; };
    const Case cases[] = {{"signal", 0}, {"exit", 67}, {"load_pcm/wav", 37}, {"load_pcm", 37},
                          {"unload_map/pcx", 75}, {"unload_map", 75}, {"char", 83}, {"force_pal", 165},
                          {"302", 302}, {"K+1", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand);
        const auto a = assemble(".const K = 7\n.process main\n    call_builtin " + std::string(c.operand) +
                                "\n    call_builtin_drop " + c.operand + "\n    end\n");
        ASSERT_TRUE(a.ok) << first_error(a);
        const int32_t at = a.entries.at("main") + 2;
        EXPECT_EQ((std::vector<int32_t>(a.cells.begin() + at, a.cells.begin() + at + 4)),
                  (std::vector<int32_t>{op_call_builtin, c.code, op_call_builtin_drop, c.code}));
    }
}

// A label starting with a dot belongs to the process around it, so both processes can have their
// own .loop. An ordinary label is visible everywhere and may stand before the first process or
// after the last instruction.
TEST(QasmOperands, LabelsLocalLabelsAndHere)
{
    const auto a = assemble(
        "start:\n"
        ".process main\n"
        ".loop:\n"
        "    jump .loop\n"
        "    jump other\n"
        "    push $\n"
        "    jump start\n"
        ".process other\n"
        ".loop: jump .loop\n"
        "tail:\n");
    ASSERT_TRUE(a.ok) << first_error(a);
    const auto& c = a.cells;
    const int32_t m = a.entries.at("main"), o = a.entries.at("other");
    EXPECT_EQ(a.symbols.at("start"), m);
    EXPECT_EQ(c[m + 3], m + 2);    // main's .loop
    EXPECT_EQ(c[m + 5], 2);        // outside call_process a process name is its type
    EXPECT_EQ(c[m + 7], m + 6);    // $ is the cell of the instruction
    // start is written just before the process, so it names the prologue itself and not the first
    // instruction.
    EXPECT_EQ(c[m + 9], m);
    EXPECT_EQ(c[o + 3], o + 2);    // other's own .loop
    EXPECT_EQ(a.symbols.at("tail"), static_cast<int64_t>(c.size()));   // a label at the end is code_end
}

// The .set lines write into predefined cells by name or expression, one cell per value; the other
// directives put raw data into the code at the point where they stand.
TEST(QasmRaw, CellsBytesZeroAndSet)
{
    const auto a = assemble(
        ".set restore_type = 1\n"
        ".set video_modes = 320, 200, 7\n"
        ".set scroll+10*2+5 = -3\n"
        ".process main\n"
        "    .cell 0x103, \"s\"\n"
        "    .bytes \"hello\", 0, 'x'\n"
        "    .zero 2\n"
        "    end\n");
    ASSERT_TRUE(a.ok) << first_error(a);
    const auto& c = a.cells;
    EXPECT_EQ(c[layout::restore_type], 1);
    EXPECT_EQ((std::vector<int32_t>{c[1433], c[1434], c[1435]}), (std::vector<int32_t>{320, 200, 7}));
    EXPECT_EQ(c[48], -3);
    const int32_t p = a.entries.at("main") + 2;
    EXPECT_EQ(c[p], 0x103);
    // A string in .cell becomes the number of the cell that holds the literal, so it is followed
    // through c here.
    EXPECT_EQ(std::memcmp(&c[c[p + 1]], "s\0", 2), 0);
    // The text in .bytes gets no NUL of its own, as the single zero before 'x' is the one written
    // out. The 7 bytes are padded to 8, so the .zero cells begin at p + 4.
    EXPECT_EQ(std::memcmp(&c[p + 2], "hello\0x\0", 8), 0);
    EXPECT_EQ(c[p + 4], 0);
    EXPECT_EQ(c[p + 5], 0);
    EXPECT_EQ(c[p + 6], op_end);
    EXPECT_EQ(static_cast<size_t>(p + 7), c.size());
}

// Definitions in an included file work as if written in place, yet errors keep the name and line
// of the file that contains them. The second source reaches the bad line through two levels of
// include and must name the innermost file.
TEST(QasmInclude, SharesDefinitionsAndReportsItsOwnLines)
{
    const std::map<std::string, std::string> files = {
        {"defs.inc", ".const LIMIT = 3\n.global shared = LIMIT\n"},
        {"sub/bad.inc", "\n    push nowhere\n"},
        {"nest.inc", ".include \"sub/bad.inc\"\n"},
    };
    const auto ok = assemble(".include \"defs.inc\"\n.process main\n    push LIMIT\n    end\n", files);
    ASSERT_TRUE(ok.ok) << first_error(ok);
    EXPECT_EQ(ok.cells[ok.symbols.at("shared")], 3);
    // The main file comes first, then the file it includes.
    EXPECT_EQ(ok.sources, (std::vector<std::string>{"test.qasm", "defs.inc"}));

    const auto bad = assemble(".process main\n.include \"nest.inc\"\n    end\n", files);
    ASSERT_FALSE(bad.ok);
    EXPECT_EQ(first_error(bad), "sub/bad.inc:2: unknown name nowhere");
}

TEST(QasmErrors, ReportFileLineAndMessage)
{
    struct Case { const char* source; const char* error; };
    // Many sources have more wrong with them than the message shown, such as no main process, so
    // the order of reporting matters. Errors found late still point to a useful line: an unplaced
    // private local to its declaration, a circular constant to the place where it is used, and a
    // missing main to the line after the end.
    const Case cases[] = {
        {".process main\n    fly 3\n", "test.qasm:2: unknown instruction fly"},
        {".process main\n    push\n", "test.qasm:2: push needs 1 operand"},
        {".process main\n    push 1, 2\n", "test.qasm:2: push takes 1 operand"},
        {".process main\n    add 1\n", "test.qasm:2: add takes no operand"},
        {".process main\n    push nowhere\n    end\n", "test.qasm:2: unknown name nowhere"},
        {".process main\n    push exit\n    end\n", "test.qasm:2: exit is a built-in: its name works as the operand of call_builtin"},
        {".process main\n    call_builtin no_such_builtin\n    end\n", "test.qasm:2: unknown name no_such_builtin"},
        {"a:\n\na:\n", "test.qasm:3: a is already defined at test.qasm:1"},
        {".global x = 1\n", "test.qasm:1: x is a predefined name"},
        {".global fps\n", "test.qasm:1: fps is a predefined name"},
        {".global string s[3] = \"long\"\n", "test.qasm:1: initial text of s is longer than its maximum length 3"},
        {".global string s\n", "test.qasm:1: string s needs a maximum length: s[N]"},
        {".global int t[2] = 1, 2, 3\n", "test.qasm:1: more initial values than t has elements"},
        {"early:\n.global t[early]\n", "test.qasm:2: not a constant: sizes and counts must be known before the layout"},
        {".private p\n", "test.qasm:1: .private outside a process or function"},
        {".process main\n    .private p = 1\n    private_skip\n",
         "test.qasm:2: private local p has an initial value (or a string header): it needs private_init, not private_skip"},
        {".process main\n    .private p = 1\n    end\n.process other\n    end\n",
         "test.qasm:2: private locals of main are declared but not placed: end them with private_init or private_skip"},
        {".process main\n    private_init\n", "test.qasm:2: private_init without an operand needs .private declarations before it"},
        {".process main\n    end\n.process p\n    .cell 0\n",
         "test.qasm:3: the cell after the prologue of process p is 0, which marks a function: use .function, or start the body with an instruction"},
        {".process main\n    end\n.process p\n", "test.qasm:3: process p has no code after its prologue"},
        {".process other\n    end\n", "test.qasm:3: no main process: declare .process main, or set main_entry with .header"},
        {".process main\n    push 0x100000000\n", "test.qasm:2: number does not fit in 32 bits"},
        {".process main\n    push 0xFFFFFFFF+1\n    end\n", "test.qasm:2: value 4294967296 does not fit in 32 bits"},
        {".process main\n    push \"a\\q\"\n", "test.qasm:2: unknown escape \\q"},
        {".process main\n    push \"open\n", "test.qasm:2: string needs a closing \""},
        {".fly\n", "test.qasm:1: unknown directive .fly"},
        {".set 5 = 1\n.process main\n    end\n", "test.qasm:1: cell 5 is outside the image data (9..1638)"},
        {".template 39 = 1\n.process main\n    end\n", "test.qasm:1: template cell 39 is outside the template (0..38)"},
        {".filebytes 2 = 1\n.process main\n    end\n", "test.qasm:1: file byte 2 is the kind byte: set it with .kind"},
        {".kind long, 100\n", "test.qasm:1: this kind byte always has its header at 11984"},
        {".flags fast\n", "test.qasm:1: unknown flag fast (trace, ignore_errors, demo)"},
        {".header h10 = 1\n", "test.qasm:1: unknown header word h10 (h0..h9 or a header cell name)"},
        {".header local_template = 1600\n.template size = 5\n.process main\n    end\n",
         "test.qasm:2: .template needs the generated template, but local_template is set with .header"},
        {".const A = B\n.const B = A\n.process main\n    push A\n    end\n", "test.qasm:4: constant refers to itself"},
        {".process main\n    jump .nowhere\n    end\n", "test.qasm:2: unknown local label .nowhere"},
        {".loop:\n", "test.qasm:1: local label .loop outside a process or function"},
        {".process main\n    push $ #\n", "test.qasm:2: unexpected character '#'"},
        {".include \"missing.inc\"\n", "test.qasm:1: cannot read missing.inc"},
        {".process main\n    .bytes 256\n    end\n", "test.qasm:2: byte value 256 is not 0..255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto a = assemble(c.source);
        EXPECT_FALSE(a.ok);
        // Only the first error is compared, and later ones may follow it.
        EXPECT_EQ(first_error(a), c.error);
    }
}

// One run reports the syntax errors and the unknown names together, in line
// order, each unknown name with the known names nearest to it.
TEST(QasmErrors, EveryBadLineIsReported)
{
    const auto a = assemble(".process main\n    fly\n    push\n    end\n    jump nowhere\n"
                            "    call_builtin load_fgp\n    jump .agian\n.again:\n    push x_advanc\n    pushh 1\n");
    std::vector<std::string> got;
    for (const auto& e : a.errors) got.push_back(e.file + ":" + std::to_string(e.line) + ": " + e.message);
    // Comparing the whole list also fails on an extra or repeated error, not just on a missing
    // one.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "test.qasm:2: unknown instruction fly",
                       "test.qasm:3: push needs 1 operand",
                       "test.qasm:5: unknown name nowhere",
                       "test.qasm:6: unknown name load_fgp; did you mean load_fpg?",
                       "test.qasm:7: unknown local label .agian; did you mean .again?",
                       "test.qasm:9: unknown name x_advanc; did you mean x_advance?",
                       "test.qasm:10: unknown instruction pushh",
                   }));
}

// The suggestion lists every known name at the least distance (at most
// three), and none when nothing is near.
TEST(QasmErrors, SuggestionsForUnknownNames)
{
    struct Case { const char* source; const char* error; };
    // speeq is one letter from speed but two from spend, so only speed is offered. speid is one
    // letter from both spead and speed, so both appear. Private locals and built-ins are searched
    // as well: sine is equally near to sin, by dropping a letter, and to size, by changing one.
    const Case cases[] = {
        {".global speed\n.global spend\n.process main\n    push speeq\n    end\n",
         "test.qasm:4: unknown name speeq; did you mean speed?"},
        {".global spead\n.global speed\n.process main\n    push speid\n    end\n",
         "test.qasm:4: unknown name speid; did you mean spead or speed?"},
        {".process main\n    .private counter\n    private_skip\n    push countre\n    end\n",
         "test.qasm:4: unknown name countre; did you mean counter?"},
        {".process main\n    push qwertyuiop\n    end\n", "test.qasm:2: unknown name qwertyuiop"},
        {".process main\n    call_builtin sine\n    end\n", "test.qasm:2: unknown name sine; did you mean sin or size?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const auto a = assemble(c.source);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(first_error(a), c.error);
    }
}
