/*
 * Turns a compiled program back into qasm source that assembles to the same program. Control flow
 * is followed from the main entry to tell instructions from data, and the called addresses that
 * have a prologue are given names. Code, data and template are then turned into lines held in
 * memory, because labels are collected while operands are printed and can belong to earlier lines.
 * Finally the text is assembled again and compared with the input, so any form printed here must
 * give back the exact cells.
 */
#include "disassembler.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "assembler.h"
#include "lexer.h"
#include "names.h"
#include "qorfile.h"
#include "vm/builtins.h"
#include "vm/layout.h"
#include "vm/opcodes.h"

namespace qasm {

namespace {

constexpr int kCellsPerLine = 8;
constexpr int kBytesPerLine = 16;
constexpr int kMinZeroRun = 4;    // shorter runs of zeros stay in .cell lines
constexpr int kMinText = 2;       // characters before a NUL to print data as text

// Small values read best in decimal, larger ones as bits: 65536 stays decimal and 65537 becomes
// 0x00010001. A negative value printed in hexadecimal still assembles, since eval_cell takes
// unsigned 32-bit values.
std::string number(int32_t v)
{
    if (v >= -65536 && v <= 65536) return std::to_string(v);
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(v));
    return buf;
}

std::string hex_byte(uint8_t b)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

bool is_text_char(uint8_t c) { return (c >= 32 && c < 127) || c == '\t' || c == '\n' || c == '\r'; }

struct ProcInfo {
    std::string name;
    bool function = false;
};

// A line to print later, with the cell it starts at, which decides whether a label goes above it.
struct Line {
    int32_t addr;
    std::string text;
    bool blank_before = false;
};

class Disassembler {
public:
    explicit Disassembler(const ProgramFile& f) : f_(f)
    {
        end_ = f.cell_end();
        // Sized to reach begin_ even for a shorter image, so that the cells before it can be
        // indexed. Cells 0 to 8 stay zero; the header words are read from the file instead.
        cells_.assign(static_cast<size_t>(std::max(end_, begin_)), 0);
        for (int32_t c = 9; c < end_; ++c) cells_[c] = f.cell(c);
        start_.assign(cells_.size(), false);
        target_.assign(cells_.size(), false);
    }

    std::string run(const std::string& name, bool same_stream);

private:
    // Takes 64 bits because callers pass sums such as a + len and operands that may hold any
    // number.
    bool in_code(int64_t a) const { return a >= begin_ && a < end_; }
    void analyse();
    void find_processes();
    void header_lines(std::ostream& out, const std::string& name, bool same_stream);
    void predefined_lines(std::ostream& out);
    void code_lines();
    bool fits(int32_t a, int32_t len) const;
    int32_t boundary_after(int32_t a) const;
    void data_lines(int32_t a, int32_t b);
    void template_lines(int32_t a, int32_t b);
    int32_t zero_run(int32_t a, int32_t b) const;
    int32_t text_cells(int32_t a, int32_t b, std::string* text) const;
    std::string instruction(int32_t a, int32_t len);
    std::string operand(int op, int32_t k);
    std::string label(int32_t a);
    std::string string_comment(int32_t k) const;
    // Uses the same byte order as the assembler's packing, lowest byte first.
    uint8_t byte(int64_t address) const
    {
        return static_cast<uint8_t>(static_cast<uint32_t>(cells_[address / 4]) >> (8 * (address % 4)));
    }
    void add(int32_t addr, std::string text, bool blank = false) { lines_.push_back({addr, std::move(text), blank}); }

    const ProgramFile& f_;
    const int32_t begin_ = layout::first_free_global;
    int32_t end_ = 0;
    std::vector<int32_t> cells_;
    std::vector<bool> start_, target_;
    std::map<int32_t, ProcInfo> procs_;
    std::set<int32_t> entries_, labels_;
    std::vector<Line> lines_;
};

// Walks the code with a work list and marks in start_ each cell where an instruction begins.
// Whatever is not reached from the main entry stays unmarked and is printed as data.
void Disassembler::analyse()
{
    std::vector<int32_t> work;
    auto add_target = [&](int64_t a, bool entry) {
        // An operand outside the image is not followed or marked, and operand later prints it as a
        // plain number.
        if (!in_code(a)) return;
        target_[a] = true;
        if (entry) entries_.insert(static_cast<int32_t>(a));
        work.push_back(static_cast<int32_t>(a));
    };
    std::vector<bool> seen(cells_.size(), false);
    static const int exit_code = builtin_code("exit");
    add_target(f_.header[layout::main_entry], true);
    while (!work.empty()) {
        const int32_t a = work.back();
        work.pop_back();
        if (seen[a]) continue;
        seen[a] = true;
        // The low byte alone selects the instruction, so a cell holding 0x105 is followed as
        // opcode 5; instruction prints such a cell in a way that keeps its upper bits.
        const int op = cells_[a] & 0xFF;
        const int len = opcode_length(op);
        // An instruction whose operands would pass the end of the image is left as data.
        if (a + len > end_) continue;
        start_[a] = true;
        const int32_t k = len >= 2 ? cells_[a + 1] : 0;
        auto fall = [&] {
            if (in_code(a + len)) work.push_back(a + len);
        };
        switch (op) {
        case op_jump: add_target(k, false); break;
        // The cells after this instruction are initial values, not code, so only its target is
        // followed.
        case op_private_init: add_target(k, false); break;
        // The callee becomes a candidate for a process name, and the caller goes on with the next
        // instruction.
        case op_call_process: add_target(k, true); fall(); break;
        case op_jump_false:
        case op_case_eq:
        case op_case_range:
        case op_clone: add_target(k, false); fall(); break;
        case op_end:
        case op_return: break;
        case op_call_builtin:
        case op_call_builtin_drop:
            if ((k & 0xFF) != exit_code) fall();   // exit never comes back
            break;
        default: fall(); break;
        }
    }
}

void Disassembler::find_processes()
{
    for (int32_t e : entries_) {
        // The directive replaces the prologue cells, so it can be used only if they have the exact
        // form, a third cell follows for the assembler to check, and nothing points at the type
        // cell, where a label would have no line.
        if (!start_[e] || cells_[e] != op_prologue || e + 2 >= end_ || target_[e + 1]) continue;
        const bool function = cells_[e + 2] == 0;
        // A function's directive covers the marker cell as well, so a target there also rules it
        // out.
        if (function && target_[e + 2]) continue;
        ProcInfo p;
        p.function = function;
        // Apart from main, names are made from the cell number, such as proc_120 or func_120, and
        // are therefore unique.
        p.name = e == f_.header[layout::main_entry] ? "main" : (function ? "func_" : "proc_") + std::to_string(e);
        procs_[e] = p;
    }
}

void Disassembler::header_lines(std::ostream& out, const std::string& name, bool same_stream)
{
    out << "; disassembly of " << name << " by qasm\n";
    if (!same_stream)
        out << "; note: the zlib stream of this file was not made with qasm's settings; reassembling\n"
               "; reproduces every cell and every other byte, but the compressed bytes may differ.\n";
    const uint8_t kind = f_.kind();
    if (kind == layout::kind_short) out << ".kind short\n";
    else if (kind == layout::kind_long) out << ".kind long\n";
    else out << ".kind " << hex_byte(kind) << ", " << f_.prefix.size() << "\n";
    for (int i = 0; i < 10; ++i) {
        const int32_t w = f_.header[i];
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(w));
        // All ten words are written out, so the assembler takes them as they are instead of
        // computing its own. This includes the template address, which is why the template can be
        // printed as ordinary cells.
        out << ".header " << header_word_name(i) << " = " << (i == 0 ? std::string(buf) : std::to_string(w)) << "\n";
    }
    // The length the assembler would compute by itself; .length is needed only when the data
    // differs from it.
    const int64_t natural = int64_t{std::max(end_, begin_) - 9} * 4;
    if (static_cast<int64_t>(f_.data.size()) != natural) out << ".length " << f_.data.size() << "\n";
    for (size_t i = 0; i < f_.prefix.size();) {
        // Zero bytes need no line because the assembler fills the space before the header with
        // zeros, and byte 2 is already given by .kind.
        if (i == 2 || f_.prefix[i] == 0) {
            ++i;
            continue;
        }
        out << ".filebytes " << i << " =";
        for (size_t n = 0; n < kBytesPerLine && i < f_.prefix.size() && i != 2 && f_.prefix[i] != 0; ++n, ++i)
            out << (n ? ", " : " ") << hex_byte(f_.prefix[i]);
        out << "\n";
    }
    // Unlike the bytes before the header, the trailer has no default content, so its zeros are
    // printed too.
    for (size_t i = 0; i < f_.trailer.size(); i += kBytesPerLine) {
        out << ".trailer";
        for (size_t n = 0; n < kBytesPerLine && i + n < f_.trailer.size(); ++n)
            out << (n ? ", " : " ") << hex_byte(f_.trailer[i + n]);
        out << "\n";
    }
}

// Prints the nonzero cells between the header and the first free global as .set lines; zeros are
// what the assembler puts there anyway.
void Disassembler::predefined_lines(std::ostream& out)
{
    const int32_t stop = std::min(end_, begin_);
    bool first = true;
    for (int32_t c = 9; c < stop;) {
        if (cells_[c] == 0) {
            ++c;
            continue;
        }
        if (first) out << "\n; predefined cells\n";
        first = false;
        const std::string name = predefined_cell_name(c);
        out << ".set " << (name.empty() ? std::to_string(c) : name) << " =";
        for (int n = 0; n < kCellsPerLine && c < stop && cells_[c] != 0; ++n, ++c) {
            // A plus sign in the name marks a later cell of the same record. Any other cell starts
            // a new line, so that it is shown under its own name.
            if (n > 0 && predefined_cell_name(c).find('+') == std::string::npos) break;   // a new record or cell
            out << (n ? ", " : " ") << number(cells_[c]);
        }
        out << "\n";
    }
}

// An instruction printed on one line has no room for a label among its operands. If something
// points there, the cells are printed as data instead.
bool Disassembler::fits(int32_t a, int32_t len) const
{
    if (a + len > end_) return false;
    for (int32_t i = a + 1; i < a + len; ++i)
        if (target_[i]) return false;
    return true;
}

// Finds where a stretch of data must end: at a jump target, an instruction, or either edge of the
// template. With the template at 100 and 20 public locals, data breaks at 100 and at 120, so
// template_lines gets a block of its own.
int32_t Disassembler::boundary_after(int32_t a) const
{
    const int64_t t0 = f_.header[layout::local_template];
    const int64_t t1 = t0 + std::max(0, f_.header[layout::public_local_count]);
    int32_t b = a + 1;
    while (b < end_ && !target_[b] && !start_[b] && b != t0 && b != t1) ++b;
    return b;
}

// Returns how many cells a text with its closing NUL takes up, or 0 if this is not text.
int32_t Disassembler::text_cells(int32_t a, int32_t b, std::string* text) const
{
    text->clear();
    const int64_t limit = int64_t{b} * 4;
    int64_t p = int64_t{a} * 4;
    while (p < limit && byte(p) != 0) {
        if (!is_text_char(byte(p))) return 0;
        text->push_back(static_cast<char>(byte(p++)));
    }
    if (p >= limit || static_cast<int>(text->size()) < kMinText) return 0;
    // Rounded up to whole cells: four characters and the NUL are five bytes, so two cells. The
    // bytes left over must be zero, because the assembler leaves them zero and would otherwise not
    // reproduce them.
    const int32_t cells = static_cast<int32_t>((text->size() + 1 + 3) / 4);
    for (int64_t q = p; q < int64_t{a + cells} * 4; ++q)
        if (byte(q) != 0) return 0;
    return cells;
}

void Disassembler::template_lines(int32_t a, int32_t b)
{
    const int32_t t0 = f_.header[layout::local_template];
    add(a, "; local template (local_template), " + std::to_string(b - a) + " cells", true);
    for (int32_t i = a; i < b;) {
        std::string line = ".cell", names;
        const int32_t first = i;
        for (int n = 0; n < kCellsPerLine && i < b; ++n, ++i) {
            line += (n ? ", " : " ") + number(cells_[i]);
            // Only cells with a value are named in the comment, by their reserved name or else by
            // their offset.
            if (cells_[i] == 0) continue;
            const char* rn = reserved_local_name(i - t0);
            names += std::string(names.empty() ? "" : ", ") + (rn ? rn : "+" + std::to_string(i - t0)) + " = " +
                     number(cells_[i]);
        }
        add(first, line + "   ; +" + std::to_string(first - t0) + (names.empty() ? "" : ": " + names));
    }
}

void Disassembler::data_lines(int32_t a, int32_t b)
{
    if (a == f_.header[layout::local_template] && f_.header[layout::public_local_count] > 0)
        return template_lines(a, b);
    std::string text;
    for (int32_t i = a; i < b;) {
        const int32_t v = cells_[i];
        // Tested first, so that the header cell stands on a line of its own and the characters
        // after it can be recognised as text.
        if (layout::is_string_header(v)) {
            add(i, ".cell " + number(v) + "   ; string header: up to " +
                       std::to_string(layout::string_header_capacity(v)) + " characters");
            ++i;
            continue;
        }
        const int32_t zeros = zero_run(i, b);
        if (zeros >= kMinZeroRun) {
            add(i, ".zero " + std::to_string(zeros));
            i += zeros;
            continue;
        }
        if (const int32_t n = text_cells(i, b, &text)) {
            add(i, ".bytes " + quote_string(text) + ", 0");
            i += n;
            continue;
        }
        // Plain cells, up to the next thing printed in another form.
        std::string line = ".cell";
        const int32_t first = i;
        for (int n = 0; n < kCellsPerLine && i < b; ++n) {
            // Repeats the tests above to end the line before such data. It is skipped for the
            // first cell, which has already failed them, so each line takes at least one cell.
            if (n > 0 && (zero_run(i, b) >= kMinZeroRun || layout::is_string_header(cells_[i]) || text_cells(i, b, &text)))
                break;
            line += (n ? ", " : " ") + number(cells_[i++]);
        }
        add(first, line);
    }
}

int32_t Disassembler::zero_run(int32_t a, int32_t b) const
{
    int32_t n = 0;
    while (a + n < b && cells_[a + n] == 0) ++n;
    return n;
}

// Noting the address is what makes run print the label's definition, so all operands must be
// rendered before output starts.
std::string Disassembler::label(int32_t a)
{
    labels_.insert(a);
    return "L_" + std::to_string(a);
}

// Gives an operand a name where one is known to stand for the same number, and prints the number
// otherwise.
std::string Disassembler::operand(int op, int32_t k)
{
    switch (op) {
    case op_call_process: {
        const auto p = procs_.find(k);
        if (p != procs_.end()) return p->second.name;
        return in_code(k) && target_[k] ? label(k) : number(k);
    }
    case op_jump:
    case op_jump_false:
    case op_case_eq:
    case op_case_range:
    case op_clone:
    // The target_ test matters: only marked cells are sure to begin a line, where the label can be
    // defined.
    case op_private_init: return in_code(k) && target_[k] ? label(k) : number(k);
    case op_call_builtin:
    case op_call_builtin_drop: return k >= 0 && k < kBuiltinCount ? fname[k] : number(k);
    case op_push_local:
    case op_push_local_addr:
    case op_param_local:
        if (const char* n = reserved_local_name(k)) return n;
        return number(k);
    case op_push_global: {
        if (k >= 9 && k < begin_) {
            const std::string n = predefined_cell_name(k);
            if (!n.empty()) return n;
        }
        for (const auto& h : header_cell_names())
            if (h.value == k) return h.name;
        return number(k);
    }
    default: return number(k);
    }
}

// Shows what an operand may point to as a string, at most 40 characters of it. It is only a
// comment, so a number that happens to match text does no harm to the reassembly.
std::string Disassembler::string_comment(int32_t k) const
{
    if (!in_code(k)) return {};
    std::string text;
    for (int64_t p = int64_t{k} * 4; p < int64_t{end_} * 4 && byte(p) != 0 && text.size() < 40; ++p) {
        if (!is_text_char(byte(p))) return {};
        text.push_back(static_cast<char>(byte(p)));
    }
    return static_cast<int>(text.size()) >= kMinText ? "   ; " + quote_string(text) : std::string();
}

// Ends an instruction's line with its code cell, in the comment it has or in
// one of its own at a fixed column.
std::string with_cell(std::string line, int32_t a)
{
    const std::string cell = "cell " + std::to_string(a);
    if (line.find("   ; ") != std::string::npos) return line + ", " + cell;
    constexpr size_t kColumn = 36;
    // A line of 20 characters is padded to 36, while one of 50 gets a single space.
    line.resize(std::max(line.size() + 1, kColumn), ' ');
    return line + "; " + cell;
}

std::string Disassembler::instruction(int32_t a, int32_t len)
{
    const int op = cells_[a] & 0xFF;
    const char* name = opcode_name(op);
    // A mnemonic would assemble to the bare opcode and lose any higher bits of the cell, so cells
    // with such bits or without a name are written as .cell, with a note of how they run.
    if (cells_[a] != op || !name) {
        char first[16];
        std::snprintf(first, sizeof first, "0x%X", static_cast<uint32_t>(cells_[a]));
        std::string line = ".cell " + (cells_[a] == op ? number(op) : std::string(first));
        for (int32_t i = 1; i < len; ++i) line += ", " + number(cells_[a + i]);
        line += name ? std::string("   ; runs as ") + name : std::string("   ; does nothing");
        return line;
    }
    std::string line = name;
    for (int32_t i = 1; i < len; ++i) line += (i > 1 ? ", " : " ") + operand(op, cells_[a + i]);
    if (op == op_push || op == op_load_plugin) line += string_comment(cells_[a + 1]);
    return line;
}

// Covers the image from begin_ to end_ without gaps or overlaps, trying a process directive first,
// then no-ops, a whole instruction and finally data. Every branch moves a forward by at least one
// cell.
void Disassembler::code_lines()
{
    for (int32_t a = begin_; a < end_;) {
        const auto p = procs_.find(a);
        if (p != procs_.end()) {
            const int32_t len = p->second.function ? 3 : 2;
            add(a, std::string(p->second.function ? ".function " : ".process ") + p->second.name + " = " +
                       std::to_string(cells_[a + 1]), true);
            a += len;
            continue;
        }
        if (start_[a] && cells_[a] == 0) {   // cells that run as instructions doing nothing
            int32_t n = 1;
            while (a + n < end_ && cells_[a + n] == 0 && !target_[a + n]) ++n;
            add(a, "    " + (n == 1 ? std::string(".cell 0") : ".zero " + std::to_string(n)) + "   ; runs as no-ops");
            a += n;
            continue;
        }
        const int32_t len = opcode_length(cells_[a] & 0xFF);
        if (start_[a] && fits(a, len)) {
            add(a, with_cell("    " + instruction(a, len), a));
            a += len;
            continue;
        }
        const int32_t b = boundary_after(a);
        const size_t first = lines_.size();
        data_lines(a, b);
        for (size_t i = first; i < lines_.size(); ++i)
            if (lines_[i].text[0] == '.') lines_[i].text = "    " + lines_[i].text;
        a = b;
    }
}

std::string Disassembler::run(const std::string& name, bool same_stream)
{
    analyse();
    find_processes();
    std::ostringstream out;
    header_lines(out, name, same_stream);
    predefined_lines(out);
    code_lines();
    if (!lines_.empty()) out << "\n; image from cell " << begin_ << "\n";
    for (const auto& l : lines_) {
        if (l.blank_before) out << "\n";
        // The heading comment of the template has the same cell as the line after it, so the label
        // waits for the line that holds cells.
        if (labels_.count(l.addr) && l.text.rfind("; ", 0) != 0) out << label(l.addr) << ":\n";
        out << l.text << "\n";
    }
    return out.str();
}

// The generated text has no includes to read, so the reader for the check refuses every path.
bool no_files(const std::string&, std::string*) { return false; }

}  // namespace

Disassembly disassemble(const std::vector<uint8_t>& bytes, const std::string& name)
{
    Disassembly result;
    ProgramFile file;
    std::vector<uint8_t> stream;
    if (!read_program_file(bytes, &file, &stream, &result.error)) return result;
    // Compressing the data again and comparing tells whether reassembly can also reproduce the
    // compressed bytes; if not, the heading of the output says so.
    result.same_stream = compress_data(file.data) == stream;
    Disassembler d(file);
    result.text = d.run(name, result.same_stream);

    // The output must give back the same program; anything else is a fault here.
    const Assembly check = assemble_source(result.text, name + " (disassembly)", no_files);
    if (!check.ok) {
        result.error = "internal error: the disassembly does not assemble: " + check.errors.front().str();
        return result;
    }
    const ProgramFile& g = check.file;
    // The compressed stream is left out of the comparison on purpose. On a mismatch the text stays
    // in the result for inspection, but ok remains false.
    if (g.prefix != file.prefix || g.header != file.header || g.data != file.data || g.trailer != file.trailer) {
        result.error = "internal error: the disassembly does not reassemble to the same program";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace qasm
