// Second pass: lays the image out (globals, literal pool, template, code),
// evaluates every operand and initial value, and builds the header and the
// file.
#include "assembler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "names.h"
#include "program.h"
#include "vm/builtins.h"
#include "vm/layout.h"
#include "vm/opcodes.h"

namespace qasm {

namespace {

// A cell is four bytes, so the ceiling of 67,108,864 cells is 256 MiB. The .length check in
// build_header uses the same bound, counted in bytes.
constexpr int32_t kMaxCells = int32_t{1} << 26;    // a larger image cannot be run anyway
constexpr int kDefaultStatus = layout::status_alive;
constexpr int kDefaultSize = 100;                  // percent

// Edits (insertions, deletions, changes, swaps of two neighbours) from a to
// b, counted no further than `limit` + 1.
int edit_distance(const std::string& a, const std::string& b, int limit)
{
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    // Each edit changes the length by at most one, so the difference in length is a lower bound on
    // the distance. Names too far apart are rejected here without building the table.
    if (std::abs(n - m) > limit) return limit + 1;
    // d[i][j] is the distance between the first i characters of a and the first j of b. Row 0 and
    // column 0 are pure insertions and deletions; the other cells build on earlier ones, so the
    // fill order matters.
    std::vector<std::vector<int>> d(static_cast<size_t>(n + 1), std::vector<int>(static_cast<size_t>(m + 1)));
    for (int i = 0; i <= n; ++i) d[i][0] = i;
    for (int j = 0; j <= m; ++j) d[0][j] = j;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j) {
            const int change = a[i - 1] == b[j - 1] ? 0 : 1;
            int v = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two neighbours in swapped order count as one edit: "mian" against "main" costs 1
            // here, where two changes would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) v = std::min(v, d[i - 2][j - 2] + 1);
            d[i][j] = v;
        }
    return d[n][m];
}

// Stores one byte and keeps the other three of its cell. The lowest byte address is the lowest
// eight bits: byte 5 goes to cell 1 at shift 8. The shifting is done unsigned because the cells
// are signed.
void put_byte(std::vector<int32_t>* cells, int64_t byte_address, uint8_t value)
{
    auto& c = (*cells)[static_cast<size_t>(byte_address / 4)];
    const int shift = static_cast<int>(byte_address % 4) * 8;
    c = static_cast<int32_t>((static_cast<uint32_t>(c) & ~(0xFFu << shift)) | (uint32_t{value} << shift));
}

}  // namespace

bool read_text_file(const std::string& path, std::string* text)
{
    return read_whole(path, text);
}

Assembly assemble_file(const std::string& path, const SourceReader& reader)
{
    std::string text;
    // Cleared first, so that a code left by some earlier call is not reported as the reason this
    // read failed.
    errno = 0;
    if (!reader(path, &text)) {
        // A reader that fails without saying why (a test's own) is
        // reported in general words.
        Assembly a;
        a.errors.push_back({path, 0, errno ? std::strerror(errno) : "cannot read the file"});
        return a;
    }
    return assemble_source(text, path, reader);
}

// Writes one row for each listing entry, with its cells as eight hexadecimal digits separated by
// spaces. An entry reaching past the image gets zeros for the cells that are not there, so SIZE
// and the number of printed cells agree.
std::string listing_text(const Assembly& a)
{
    std::string out = "# cell\tsize\tcells\tsource\n";
    for (const auto& e : a.listing) {
        out += std::to_string(e.cell) + "\t" + std::to_string(e.size) + "\t";
        for (int32_t k = 0; k < e.size; ++k) {
            const size_t at = static_cast<size_t>(e.cell + k);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%s%08X", k ? " " : "", at < a.cells.size() ? static_cast<uint32_t>(a.cells[at]) : 0u);
            out += buf;
        }
        out += "\t" + e.file + ":" + std::to_string(e.line) + "\n";
    }
    return out;
}

// Each call builds its own Assembler, because run moves the result out of it and leaves symbols
// and errors behind.
Assembly assemble_source(const std::string& text, const std::string& name, const SourceReader& reader)
{
    Assembler assembler(reader);
    return assembler.run(text, name);
}

// Records the message at loc_ and abandons the work in hand by throwing. The handlers that swallow
// Error can be empty because the message is already stored; whoever calls eval must therefore have
// set loc_ to the right statement beforehand.
void Assembler::fail(const std::string& message)
{
    report(loc_, message);
    throw Error{};
}

// Records an error without throwing, for checks that should carry on and find more. The file name
// is empty while no file has been registered yet.
void Assembler::report(Loc loc, const std::string& message)
{
    errors_.push_back({files_.empty() ? std::string() : files_[loc.file], loc.line, message});
}

// Drives the whole assembly: fixed names, parse, layout, emission, header, file. Errors pile up in
// errors_ across the stages, and the cells, symbols, entries and listing are filled in only when
// there are none.
Assembly Assembler::run(const std::string& text, const std::string& name)
{
    auto fixed = [&](const std::vector<FixedName>& names) {
        for (const auto& n : names) {
            Symbol s;
            s.kind = Symbol::Kind::Fixed;
            s.value = n.value;
            globals_[n.name] = static_cast<int>(symbols_.size());
            symbols_.push_back(s);
        }
    };
    // These go in before the parse so that the source can refer to them. Should two lists share a
    // name, the later list's value is the one globals_ finds.
    fixed(header_cell_names());
    fixed(predefined_names());
    fixed(reserved_local_names());

    out_.sources.push_back(name);
    parse_text(text, name, 0);
    close_process();
    // The number of the last line, for errors that belong to no statement: a text with three
    // newlines gives 4.
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    // The statements that parsed are laid out and emitted even after syntax
    // errors, so that one run reports the unknown names too. Whether each
    // process has its code is asked only when nothing else was wrong: a
    // dropped or unfinished statement would make it look empty.
    try {
        // A failure while placing addresses leaves laid_out_ false and skips emission. A failure
        // in the header expression evaluated at the end of layout comes after the flag is set, so
        // the statements are still emitted and checked.
        layout();
    } catch (const Error&) {
    }
    if (laid_out_) {
        emit();
        if (errors_.empty()) check_processes();
    }
    if (errors_.empty()) {
        loc_ = Loc{0, lines};
        try {
            build_header();
            build_file();
        } catch (const Error&) {
        }
    }
    // In source order: the errors found while laying out and emitting come
    // after those of the parse; each file's keep their line order.
    std::vector<std::string> file_order;
    // Files are ranked by their first appearance in errors_, not by name.
    for (const auto& e : errors_)
        if (std::find(file_order.begin(), file_order.end(), e.file) == file_order.end()) file_order.push_back(e.file);
    const auto rank = [&](const Diagnostic& e) {
        return std::pair(std::find(file_order.begin(), file_order.end(), e.file) - file_order.begin(), e.line);
    };
    // The sort must be stable: two errors on one line compare equal and stay in the order they
    // were found.
    std::stable_sort(errors_.begin(), errors_.end(), [&](const Diagnostic& x, const Diagnostic& y) { return rank(x) < rank(y); });
    out_.errors = errors_;
    out_.ok = errors_.empty();
    if (!out_.ok) return std::move(out_);

    out_.cells = cells_;
    // Header words 0 to 8 double as the first nine cells of the image. The tenth word, the data
    // length, has no cell: cell 9 already belongs to the image data.
    for (int i = 0; i < 9; ++i) out_.cells[i] = header_[i];
    for (const auto& [n, index] : globals_) {
        const Symbol& s = symbols_[index];
        if (s.kind == Symbol::Kind::Fixed) continue;
        try {
            // A process name yields its type here, since entry is false; its code address goes
            // into entries below. The errors were copied to out_ earlier, so a constant that
            // cannot be evaluated is merely left out of the symbols.
            out_.symbols[n] = symbol_value(index, false);
        } catch (const Error&) {
        }
    }
    for (const auto& p : processes_) out_.entries[p.name] = items_[p.item].addr;
    // Items of size zero occupy no cell and would share an address with the next one, so they get
    // no listing entry.
    for (const auto& it : items_)
        if (it.size > 0) out_.listing.push_back({it.addr, it.size, files_[it.loc.file], it.loc.line});
    return std::move(out_);
}

// Gives every variable, literal and item its address in one pass. That works because sizes are
// already settled by the parse and do not depend on addresses.
void Assembler::layout()
{
    // Names starting with a dot are local labels and are exempt. Any other process name that is
    // also global would silently win in find_symbol, so it is reported, without stopping the
    // layout.
    for (const auto& p : processes_)
        for (const auto& [n, index] : p.names)
            if (n[0] != '.' && globals_.count(n)) report(symbols_[index].loc, "private local " + n + " of " + p.name +
                                                                               " hides a global name");
    // Kept in 64 bits so that adding a large size cannot wrap before the comparison with
    // kMaxCells.
    int64_t addr = layout::first_free_global;
    for (auto& v : global_vars_) {
        v.at = static_cast<int32_t>(addr);
        addr += v.cells();
        if (addr > kMaxCells) fail("the image is too large");
    }
    for (auto& lit : literals_) {
        lit.addr = static_cast<int32_t>(addr);
        addr += lit.cells();
    }
    // The template is the reserved locals followed by the public ones. When the source sets its
    // own template address, no cells are set aside for a generated one.
    if (!raw_template_) {
        template_addr_ = static_cast<int32_t>(addr);
        template_cells_ = layout::reserved_locals + public_cells_;
        addr += template_cells_;
    }
    for (auto& it : items_) {
        it.addr = static_cast<int32_t>(addr);
        addr += it.size;
        if (addr > kMaxCells) {
            loc_ = it.loc;
            fail("the image is too large");
        }
    }
    code_end_ = static_cast<int32_t>(addr);
    // Must be set before the eval below, because symbol_value and string operands refuse to give
    // addresses until it is true.
    laid_out_ = true;

    private_base_ = layout::reserved_locals + public_cells_;
    // A .header line that overrides the public local count also moves the private locals, which
    // are numbered after the public ones. If there are several, the last one counts.
    for (const auto& h : headers_)
        if (h.word == layout::public_local_count) {
            loc_ = h.loc;
            private_base_ = eval(h.values[0], -1, -1);
        }
}

// Runs `body` for one statement; an error abandons that statement only.
template <typename Body>
void Assembler::guarded(Loc loc, Body&& body)
{
    // The default place for errors raised in the body, which may move loc_ to something more
    // exact, as the private initialisers do.
    loc_ = loc;
    try {
        body();
    } catch (const Error&) {
    }
}

// Fills the cells in an order where later writes win: variables, literals, template, code, and
// finally the .set lines, which can therefore overwrite a cell produced by any of the others.
void Assembler::emit()
{
    // Starting from zeros is relied on below: .zero items write nothing, and the unused bytes
    // after a string are already 0.
    cells_.assign(static_cast<size_t>(code_end_), 0);
    for (const auto& v : global_vars_)
        guarded(v.loc, [&] {
            const auto cells = var_cells(v, -1);
            std::copy(cells.begin(), cells.end(), cells_.begin() + v.at);
        });
    for (const auto& lit : literals_)
        for (size_t i = 0; i < lit.bytes.size(); ++i)
            put_byte(&cells_, int64_t{lit.addr} * 4 + static_cast<int64_t>(i), static_cast<uint8_t>(lit.bytes[i]));
    emit_template();
    for (const auto& it : items_) guarded(it.loc, [&] { emit_item(it); });
    for (const auto& s : sets_)
        guarded(s.loc, [&] {
            const int64_t at = eval(s.target, s.scope, -1);
            const int64_t n = static_cast<int64_t>(s.values.size());
            // Cells 0 to 8 belong to the header and are set by build_header. With code_end_ at
            // 200, three values from cell 198 would end at 201 and are refused before any is
            // written.
            if (at < 9 || at + n > code_end_)
                fail("cell " + std::to_string(at) + " is outside the image data (9.." + std::to_string(code_end_ - 1) + ")");
            for (int64_t i = 0; i < n; ++i) cells_[at + i] = eval_cell(s.values[i], s.scope, -1, s.loc);
        });
}

void Assembler::emit_template()
{
    // With a template address given by the source there is no generated block to write into, so
    // everything that would need one is an error at its own line.
    if (raw_template_) {
        for (const auto& v : public_locals_)
            if (v.has_init || v.type == VarType::String)
                report(v.loc, "local " + v.name + " needs the generated template, but local_template is set with .header");
        for (const auto& t : templates_)
            report(t.loc, ".template needs the generated template, but local_template is set with .header");
        return;
    }
    // The defaults go in first so that a public local and then a .template line can replace them.
    cells_[template_addr_ + layout::status] = kDefaultStatus;
    cells_[template_addr_ + layout::size] = kDefaultSize;
    for (const auto& v : public_locals_)
        guarded(v.loc, [&] {
            const auto cells = var_cells(v, -1);
            std::copy(cells.begin(), cells.end(), cells_.begin() + template_addr_ + v.at);
        });
    for (const auto& t : templates_)
        guarded(t.loc, [&] {
            // The target is an offset from the start of the template, not an image address.
            const int64_t at = eval(t.target, t.scope, -1);
            const int64_t n = static_cast<int64_t>(t.values.size());
            if (at < 0 || at + n > template_cells_)
                fail("template cell " + std::to_string(at) + " is outside the template (0.." +
                     std::to_string(template_cells_ - 1) + ")");
            for (int64_t i = 0; i < n; ++i) cells_[template_addr_ + at + i] = eval_cell(t.values[i], t.scope, -1, t.loc);
        });
}

// Writes an item into the cells that layout gave it. The operands must fill no more than it.size,
// since nothing here checks the writes against it.
void Assembler::emit_item(const CodeItem& it)
{
    int32_t* c = cells_.data() + it.addr;
    switch (it.kind) {
    case CodeItem::Kind::Instr:
        c[0] = it.opcode;
        // A built-in's number is already known and takes the operand cell directly. Other operands
        // are evaluated with the item's address as $, so $ means the first cell of the instruction
        // whichever operand it stands in.
        if (it.builtin >= 0) c[1] = it.builtin;
        else
            for (size_t i = 0; i < it.args.size(); ++i)
                c[1 + i] = eval_cell(it.args[i], it.scope, it.addr, it.loc, it.entry_operand);
        break;
    case CodeItem::Kind::Cells:
        for (size_t i = 0; i < it.args.size(); ++i) c[i] = eval_cell(it.args[i], it.scope, it.addr, it.loc);
        break;
    case CodeItem::Kind::Bytes: {
        // Bytes are packed from the lowest byte of the first cell on: "ab" followed by 0 gives the
        // cell 0x00006261, its last byte untouched and still zero.
        int64_t b = int64_t{it.addr} * 4;
        for (const auto& e : it.args) {
            if (e->kind == Expr::Kind::String) {
                for (char ch : e->text) put_byte(&cells_, b++, static_cast<uint8_t>(ch));
                continue;
            }
            const int64_t v = eval(e, it.scope, it.addr);
            // Signed and unsigned spellings are both accepted: -1 and 255 store the same byte,
            // 0xFF.
            if (v < -128 || v > 255) fail("byte value " + std::to_string(v) + " is not 0..255");
            put_byte(&cells_, b++, static_cast<uint8_t>(v & 0xFF));
        }
        break;
    }
    case CodeItem::Kind::Zero: break;
    case CodeItem::Kind::Prologue:
        c[0] = op_prologue;
        c[1] = static_cast<int32_t>(static_cast<uint32_t>(processes_[it.process].type));
        if (processes_[it.process].function) c[2] = 0;   // the function marker
        break;
    case CodeItem::Kind::PrivateInit: {
        // The operand points past the inline values: an item at cell 100 with size 5 has its
        // values in 102 to 104 and stores 105. The disassembler follows this operand to avoid
        // reading the values as code.
        c[0] = op_private_init;
        c[1] = it.addr + it.size;   // the cell after the inline values
        int32_t at = 2;
        for (const auto& v : it.privates) {
            loc_ = v.loc;
            const auto cells = var_cells(v, it.scope);
            std::copy(cells.begin(), cells.end(), c + at);
            at += static_cast<int32_t>(cells.size());
        }
        break;
    }
    case CodeItem::Kind::PrivateSkip: {
        c[0] = op_private_skip;
        int32_t n = 0;
        // The count wraps as the run-time's own arithmetic does.
        for (const auto& v : it.privates)
            n = static_cast<int32_t>(static_cast<uint32_t>(n) + static_cast<uint32_t>(v.cells()));
        c[1] = n;
        break;
    }
    }
}

// Looks at emitted cells, so it has to run after emit. A prologue takes two cells, and a 0 in the
// third is what tells a function from a process, for the disassembler as well.
void Assembler::check_processes()
{
    for (const auto& p : processes_) {
        if (p.function) continue;
        const int32_t k = items_[p.item].addr;
        if (k + 2 >= code_end_)
            report(p.loc, "process " + p.name + " has no code after its prologue");
        else if (cells_[k + 2] == 0)
            report(p.loc, "the cell after the prologue of process " + p.name +
                              " is 0, which marks a function: use .function, or start the body with an instruction");
    }
}

// Works out every word from the layout first and then applies the .header lines, so that a word
// written in the source replaces the computed one.
void Assembler::build_header()
{
    header_.fill(0);
    header_[layout::program_kind] = flags_;
    const auto main = std::find_if(processes_.begin(), processes_.end(), [](const Process& p) { return p.name == "main"; });
    if (main != processes_.end()) header_[layout::main_entry] = items_[main->item].addr;
    header_[layout::local_template] = template_addr_;
    if (process_limit_) {
        loc_ = process_limit_->second;
        header_[layout::process_limit] = eval_cell(process_limit_->first, -1, -1, loc_);
    }
    int32_t privates = 0;
    // The largest need of any one process, not the sum: processes with 3, 7 and 2 private cells
    // give 7.
    for (const auto& p : processes_) privates = std::max(privates, p.private_cells);
    header_[layout::private_local_count] = privates;
    header_[layout::public_local_count] = layout::reserved_locals + public_cells_;
    header_[layout::code_end] = code_end_;
    // The image data begins at cell 9, with four bytes to a cell: a code end of 109 gives 400
    // bytes.
    int64_t length = int64_t{code_end_ - 9} * 4;
    if (length_) {
        loc_ = length_->second;
        length = eval(length_->first, -1, -1);
        if (length < 0 || length > int64_t{kMaxCells} * 4) fail(".length out of range");
    }
    // Kept apart from the header word because build_file sizes the data by it. A .header line for
    // the tenth word changes only what the header says, not how many bytes are written.
    data_length_ = length;
    header_[9] = static_cast<int32_t>(length);
    bool main_set = main != processes_.end();
    for (const auto& h : headers_) {
        loc_ = h.loc;
        header_[h.word] = eval_cell(h.values[0], -1, -1, h.loc);
        // A program without a process called main is accepted when the source sets the entry word
        // itself.
        main_set = main_set || h.word == layout::main_entry;
    }
    if (!main_set) {
        loc_ = Loc{0, loc_.line};
        fail("no main process: declare .process main, or set main_entry with .header");
    }
}

void Assembler::build_file()
{
    ProgramFile& f = out_.file;
    const auto data_length = static_cast<size_t>(data_length_);
    f.data.assign(data_length, 0);
    // Byte 36 is the start of cell 9. Data byte 5 is address 41, the second byte of cell 10. A
    // .length longer than the image leaves zeros at the end, and a shorter one cuts it off.
    for (size_t i = 0; i < data_length && 36 + i < cells_.size() * 4; ++i)
        f.data[i] = static_cast<uint8_t>(static_cast<uint32_t>(cells_[(36 + i) / 4]) >> (8 * ((36 + i) % 4)));
    f.header = header_;
    f.prefix.assign(static_cast<size_t>(header_offset_), 0);
    // Written before the .filebytes lines, which are refused at this position.
    f.prefix[2] = kind_;
    for (const auto& a : filebytes_)
        guarded(a.loc, [&] {
            int64_t at = eval(a.target, -1, -1);
            // The position is checked for every byte, so a list that starts before byte 2 and runs
            // into it is refused too.
            for (char ch : file_bytes(a.values)) {
                if (at == 2) fail("file byte 2 is the kind byte: set it with .kind");
                if (at < 0 || at >= header_offset_)
                    fail("file byte " + std::to_string(at) + " is not before the header (0.." +
                         std::to_string(header_offset_ - 1) + ")");
                f.prefix[static_cast<size_t>(at++)] = static_cast<uint8_t>(ch);
            }
        });
    for (size_t i = 0; i < trailer_.size(); ++i)
        guarded(trailer_locs_[i], [&] {
            const std::string bytes = file_bytes({trailer_[i]});
            f.trailer.insert(f.trailer.end(), bytes.begin(), bytes.end());
        });
}

// Bytes of a .filebytes or .trailer list: strings as they are, numbers as one byte.
std::string Assembler::file_bytes(const std::vector<ExprP>& values)
{
    std::string bytes;
    for (const auto& e : values) {
        if (e->kind == Expr::Kind::String) {
            bytes += e->text;
            continue;
        }
        // Evaluated with no process and no address, so local names and $ are errors in these
        // lists.
        const int64_t v = eval(e, -1, -1);
        if (v < -128 || v > 255) fail("byte value " + std::to_string(v) + " is not 0..255");
        bytes.push_back(static_cast<char>(v & 0xFF));
    }
    return bytes;
}

// Builds the initial cells of one variable, with zeros wherever no value is given. The values must
// fit v.cells(), which is not checked here, and loc_ must already point at the variable for the
// byte and 16-bit range errors.
std::vector<int32_t> Assembler::var_cells(const VarDecl& v, int scope)
{
    std::vector<int32_t> cells(static_cast<size_t>(v.cells()), 0);
    auto set_byte = [&](int64_t i, uint8_t b) {
        auto& c = cells[static_cast<size_t>(i / 4)];
        const int shift = static_cast<int>(i % 4) * 8;
        c = static_cast<int32_t>((static_cast<uint32_t>(c) & ~(0xFFu << shift)) | (uint32_t{b} << shift));
    };
    switch (v.type) {
    case VarType::Int:
        for (size_t i = 0; i < v.init.size(); ++i) cells[i] = eval_cell(v.init[i], scope, -1, v.loc);
        break;
    case VarType::Byte: {
        int64_t i = 0;
        for (const auto& e : v.init) {
            if (e->kind == Expr::Kind::String) {
                for (char ch : e->text) set_byte(i++, static_cast<uint8_t>(ch));
                continue;
            }
            const int64_t b = eval(e, scope, -1);
            if (b < -128 || b > 255) fail("byte value " + std::to_string(b) + " is not 0..255");
            set_byte(i++, static_cast<uint8_t>(b & 0xFF));
        }
        break;
    }
    case VarType::Half:
        for (size_t i = 0; i < v.init.size(); ++i) {
            const int64_t h = eval(v.init[i], scope, -1);
            if (h < -32768 || h > 65535) fail("16-bit value " + std::to_string(h) + " is not 0..65535");
            // Two values share a cell, the first in the low half: value 3 goes to cell 1 at shift
            // 16. As with bytes, -1 and 65535 are stored alike.
            auto& c = cells[i / 2];
            const int shift = static_cast<int>(i % 2) * 16;
            c = static_cast<int32_t>((static_cast<uint32_t>(c) & ~(0xFFFFu << shift)) |
                                     ((static_cast<uint32_t>(h) & 0xFFFFu) << shift));
        }
        break;
    case VarType::String:
        // The header cell combines the string tag with the count less one, which the disassembler
        // reads back as the capacity. The text starts at byte 4, right after that cell.
        cells[0] = static_cast<int32_t>(layout::string_tag + static_cast<uint32_t>(v.count - 1));
        for (size_t i = 0; i < v.text.size(); ++i) set_byte(4 + static_cast<int64_t>(i), static_cast<uint8_t>(v.text[i]));
        break;
    }
    return cells;
}

// Returns an index into symbols_, or -1. The names of the process are tried first, then the global
// ones; a scope of -1 skips the first step.
int Assembler::find_symbol(const std::string& name, int scope) const
{
    if (scope >= 0) {
        const auto& names = processes_[scope].names;
        const auto it = names.find(name);
        if (it != names.end()) return it->second;
    }
    const auto it = globals_.find(name);
    return it == globals_.end() ? -1 : it->second;
}

std::string Assembler::suggestion(const std::string& name, int scope) const
{
    // Near enough: a quarter of the name's length in edits, at least one.
    const int limit = std::max<int>(1, static_cast<int>(name.size()) / 4);
    // Labels are compared only with labels and names only with names, so a missing dot is not
    // offered as a misspelling.
    const bool label = !name.empty() && name[0] == '.';
    std::set<std::string> nearest;
    int best = limit + 1;
    const auto consider = [&](const std::string& known) {
        if (known.empty() || (known[0] == '.') != label) return;
        const int d = edit_distance(name, known, limit);
        if (d > limit || d > best) return;
        // A closer name discards those collected so far and an equal one joins them. The set drops
        // names known both locally and globally and puts the rest in alphabetical order.
        if (d < best) nearest.clear();
        best = d;
        nearest.insert(known);
    };
    if (scope >= 0)
        for (const auto& entry : processes_[scope].names) consider(entry.first);
    if (!label) {
        for (const auto& entry : globals_) consider(entry.first);
        for (const char* b : fname) consider(b);
    }
    if (nearest.empty()) return {};
    std::string text = "; did you mean ";
    int k = 0;
    const int shown = std::min<int>(static_cast<int>(nearest.size()), 3);
    for (const std::string& n : nearest) {
        if (k == shown) break;
        // Three names read "a, b or c" and two read "a or b".
        text += (k == 0 ? "" : k == shown - 1 ? " or " : ", ") + n;
        ++k;
    }
    return text + "?";
}

int64_t Assembler::symbol_value(int index, bool entry)
{
    Symbol& s = symbols_[index];
    // Counts and sizes are evaluated during the parse, when these kinds have no address yet. A
    // process's type needs no layout, only its code start does.
    const bool needs_layout = s.kind == Symbol::Kind::Global || s.kind == Symbol::Kind::Label ||
                              s.kind == Symbol::Kind::PrivateLocal || (s.kind == Symbol::Kind::Process && entry);
    if (needs_layout && !laid_out_) fail("not a constant: sizes and counts must be known before the layout");
    switch (s.kind) {
    case Symbol::Kind::Fixed:
    case Symbol::Kind::PublicLocal: return s.value;
    case Symbol::Kind::Global: return global_vars_[s.index].at + global_vars_[s.index].name_offset();
    case Symbol::Kind::PrivateLocal: return private_base_ + s.value;
    case Symbol::Kind::Process: return entry ? items_[processes_[s.index].item].addr : s.value;
    case Symbol::Kind::Label:
        // A label after the last statement has an index equal to the number of items, and stands
        // for the end of the code.
        return static_cast<size_t>(s.index) < items_.size() ? items_[s.index].addr : code_end_;
    case Symbol::Kind::Const:
        if (s.state == 2) return s.value;
        if (s.state == 1) fail("constant refers to itself");
        // State 0 is not evaluated, 1 in progress and 2 done. If A uses B and B uses A, the second
        // visit to A finds 1 and stops the recursion.
        s.state = 1;
        try {
            // No process and no $ are passed, so the value does not depend on where the constant
            // is used and can be kept.
            s.value = eval(s.expr, -1, -1);
        } catch (const Error&) {
            // Back to not evaluated, so that the next use reports the real error again rather than
            // claiming a constant that refers to itself.
            s.state = 0;
            throw;
        }
        s.state = 2;
        return s.value;
    }
    return 0;
}

// Computes in 64 bits, with the arithmetic done unsigned so that overflow wraps instead of being
// undefined. A scope of -1 means no process, and a negative here means there is no current
// address.
int64_t Assembler::eval(const ExprP& e, int scope, int64_t here, bool entry)
{
    switch (e->kind) {
    case Expr::Kind::Number: return e->number;
    case Expr::Kind::Here:
        if (here < 0) fail("$ is only meaningful in the code area");
        return here;
    case Expr::Kind::String: {
        // Only strings that were entered as literals have a cell to point to. The lookup is by
        // content, so equal texts give the same address.
        const auto it = literal_index_.find(e->text);
        if (it == literal_index_.end()) fail("a string is not allowed here");
        if (!laid_out_) fail("not a constant: a string's cell is known only after the layout");
        return literals_[it->second].addr;
    }
    case Expr::Kind::Name: {
        const int sym = find_symbol(e->text, scope);
        if (sym < 0) {
            if (builtin_code(e->text.c_str()) >= 0)
                fail(e->text + " is a built-in: its name works as the operand of call_builtin");
            fail("unknown name " + e->text + suggestion(e->text, scope));
        }
        return symbol_value(sym, entry);
    }
    case Expr::Kind::LocalLabel: {
        // Local labels are stored with their dot among the names of a process, so outside one
        // there is nothing to find.
        const int sym = scope >= 0 ? find_symbol("." + e->text, scope) : -1;
        if (sym < 0) fail("unknown local label ." + e->text + suggestion("." + e->text, scope));
        return symbol_value(sym, false);
    }
    // The entry flag is not handed down to the parts of an expression: a process name on its own
    // can give its code start, but inside arithmetic it gives its type.
    case Expr::Kind::Neg: return static_cast<int64_t>(0 - static_cast<uint64_t>(eval(e->a, scope, here)));
    case Expr::Kind::Compl: return ~eval(e->a, scope, here);
    case Expr::Kind::Add:
        return static_cast<int64_t>(static_cast<uint64_t>(eval(e->a, scope, here)) +
                                    static_cast<uint64_t>(eval(e->b, scope, here)));
    case Expr::Kind::Sub:
        return static_cast<int64_t>(static_cast<uint64_t>(eval(e->a, scope, here)) -
                                    static_cast<uint64_t>(eval(e->b, scope, here)));
    case Expr::Kind::Mul:
        return static_cast<int64_t>(static_cast<uint64_t>(eval(e->a, scope, here)) *
                                    static_cast<uint64_t>(eval(e->b, scope, here)));
    }
    return 0;
}

int64_t Assembler::eval_const(const ExprP& e, Loc loc)
{
    loc_ = loc;
    return eval(e, current_, -1);
}

// Accepts both the signed and the unsigned 32-bit range: -1 and 4294967295 make the same cell,
// while 4294967296 is refused. Only the range error uses loc; errors inside eval are placed at
// loc_.
int32_t Assembler::eval_cell(const ExprP& e, int scope, int64_t here, Loc loc, bool entry)
{
    const int64_t v = eval(e, scope, here, entry);
    if (v < INT32_MIN || v > static_cast<int64_t>(UINT32_MAX)) {
        loc_ = loc;
        fail("value " + std::to_string(v) + " does not fit in 32 bits");
    }
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

}  // namespace qasm
