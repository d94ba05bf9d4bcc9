// First pass: reads the source line by line into the assembler's model
// (declarations, code items with their sizes, directives). Values that need
// the layout stay expressions until the second pass.
#include <algorithm>
#include <cstring>
#include <sstream>

#include "names.h"
#include "program.h"
#include "vm/builtins.h"
#include "vm/layout.h"
#include "vm/opcodes.h"

namespace qasm {

namespace {

// parse_include compares this with the depth of the including text, so a file that includes itself
// ends in an error instead of recursing until the stack runs out.
constexpr int kMaxIncludeDepth = 16;
// Bounds array sizes and .zero counts at 16777216, which keeps the later narrowing of cell counts
// to int32_t lossless.
constexpr int64_t kMaxElements = int64_t{1} << 24;
constexpr int64_t kMaxStringLength = int64_t{1} << 20;   // the header keeps 20 bits

// Inverts opcode_name into a map, built once on the first call. If two codes shared a name, the
// higher one would win because later entries overwrite. An unknown name gives -1.
int opcode_by_name(const std::string& name)
{
    static const std::map<std::string, int> table = [] {
        std::map<std::string, int> t;
        for (int op = 0; op < 256; ++op)
            if (const char* n = opcode_name(op)) t[n] = op;
        return t;
    }();
    const auto it = table.find(name);
    return it == table.end() ? -1 : it->second;
}

// Keeps the trailing slash so the result can be put straight before a relative path: "a/b/x" gives
// "a/b/", while a bare "x" gives an empty prefix.
std::string directory_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

ExprP make_expr(Expr::Kind kind, ExprP a = nullptr, ExprP b = nullptr)
{
    auto e = std::make_shared<Expr>();
    e->kind = kind;
    e->a = std::move(a);
    e->b = std::move(b);
    return e;
}

// Bytes an initial value list gives when its strings are raw bytes.
int64_t byte_count(const std::vector<ExprP>& items)
{
    int64_t n = 0;
    // Only an item that is itself a string counts by its length. Every other expression is one
    // byte, so "ab", 0 gives 3.
    for (const auto& e : items)
        n += e->kind == Expr::Kind::String ? static_cast<int64_t>(e->text.size()) : 1;
    return n;
}

// Private cell counts follow the run-time's own 32-bit arithmetic: an
// explicit private_skip may move the count by any 32-bit value, and the
// count wraps instead of overflowing.
int32_t add_cells(int32_t count, int64_t cells)
{
    // The sum is done unsigned because signed overflow is undefined in C++. Only the low 32 bits
    // of cells take part: 2147483647 plus 1 becomes -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(count) + static_cast<uint32_t>(cells));
}

}  // namespace

int32_t VarDecl::cells() const
{
    // Packed types round up to whole cells, so 5 bytes take 2 cells and 3 halves take 2. A string
    // has one header cell, then room for one byte more than its maximum length: for length 5 that
    // is 1 + (5 + 1 + 3) / 4 = 3 cells.
    switch (type) {
    case VarType::Int: return static_cast<int32_t>(count);
    case VarType::Byte: return static_cast<int32_t>((count + 3) / 4);
    case VarType::Half: return static_cast<int32_t>((count + 1) / 2);
    case VarType::String: return static_cast<int32_t>(1 + (count + 1 + 3) / 4);
    }
    return 0;
}

void Assembler::parse_text(const std::string& text, const std::string& name, int depth)
{
    // files_ and dirs_ grow together, and the shared index becomes Loc::file. Every included text
    // gets its own entry, even when the same path is included twice.
    const int file = static_cast<int>(files_.size());
    files_.push_back(name);
    dirs_.push_back(directory_of(name));
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline removes only the line feed, so the carriage return of a CRLF file is dropped
        // here before the tokenizer sees it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const Loc loc{file, number};
        std::vector<Token> toks;
        std::string error;
        if (!tokenize(line, &toks, &error)) {
            report(loc, error);
            continue;
        }
        // A thrown Error abandons only the current line. The loop then goes on, so one run can
        // collect errors from many lines.
        try {
            parse_line(toks, loc, depth);
        } catch (const Error&) {
        }
    }
}

void Assembler::parse_line(const std::vector<Token>& toks, Loc loc, int depth)
{
    // The token vector is borrowed from parse_text and must outlive the statement. The helpers
    // rely on it being non-empty and ending in an End token.
    toks_ = &toks;
    pos_ = 0;
    loc_ = loc;
    // Labels.
    while ((peek().type == Token::Type::Name || peek().type == Token::Type::Dotted) &&
           peek(1).type == Token::Type::Punct && peek(1).text == ":") {
        // Labels are taken off in a loop, so "a: b: op" gives both names the same item index, and
        // a line holding only labels is complete in itself.
        const bool local = peek().type == Token::Type::Dotted;
        const std::string name = next().text;
        next();
        define_label(name, local, loc);
    }
    const Token& t = peek();
    switch (t.type) {
    case Token::Type::End: return;
    case Token::Type::Dotted: {
        const std::string word = next().text;
        parse_directive(word, loc, depth);
        return;
    }
    case Token::Type::Name: {
        const std::string word = next().text;
        parse_instruction(word, loc);
        return;
    }
    default: fail("expected a label, a directive or an instruction");
    }
}

void Assembler::define_label(const std::string& name, bool local, Loc loc)
{
    Symbol sym;
    sym.kind = Symbol::Kind::Label;
    sym.loc = loc;
    // A label stands for the item added next, whose address is not known until layout. A label
    // after the last item therefore holds an index equal to items_.size().
    sym.index = static_cast<int>(items_.size());
    if (!local) {
        add_symbol(name, sym, -1);
        return;
    }
    if (current_ < 0) fail("local label ." + name + " outside a process or function");
    // The dot stays in the key because local labels and private locals share the process's name
    // table; it keeps a label .x apart from a private local x.
    add_symbol("." + name, sym, current_);
}

// Checks only the table of the given scope, where -1 means the global one, so a process may reuse
// a global name for a private local. A duplicate throws before anything is stored. Symbols are
// only appended here, which keeps the indices held in the name tables valid.
int Assembler::add_symbol(const std::string& name, Symbol sym, int scope)
{
    auto& table = scope < 0 ? globals_ : processes_[scope].names;
    const auto it = table.find(name);
    if (it != table.end()) {
        const Symbol& old = symbols_[it->second];
        if (old.kind == Symbol::Kind::Fixed) fail(name + " is a predefined name");
        fail(name + " is already defined at " + files_[old.loc.file] + ":" + std::to_string(old.loc.line));
    }
    const int index = static_cast<int>(symbols_.size());
    symbols_.push_back(std::move(sym));
    table[name] = index;
    return index;
}

// Handles three forms in turn: a builtin call by name, a private group that takes its cells from
// earlier declarations, and the ordinary form with one expression per operand. The first two
// return early with args left empty.
void Assembler::parse_instruction(const std::string& mnemonic, Loc loc)
{
    const int op = opcode_by_name(mnemonic);
    if (op < 0) fail("unknown instruction " + mnemonic);
    CodeItem it;
    it.kind = CodeItem::Kind::Instr;
    it.loc = loc;
    it.scope = current_;
    it.opcode = op;
    it.size = opcode_length(op);
    // An instruction's length counts the opcode cell and one cell per operand, so length 3 means
    // two operands.
    const int operands = it.size - 1;

    if ((op == op_call_builtin || op == op_call_builtin_drop) && peek().type == Token::Type::Name &&
        peek(1).type == Token::Type::End) {
        const int code = builtin_code(peek().text.c_str());
        // A name that is no builtin falls through to the ordinary operand path, so a constant
        // holding a builtin code can also be used here.
        if (code >= 0) {
            next();
            it.builtin = code;
            items_.push_back(std::move(it));
            return;
        }
    }
    // Without an operand these two place all the .private declarations gathered since the last
    // group. The process's private_cells is left alone, as parse_variable already counted each
    // declaration.
    if ((op == op_private_init || op == op_private_skip) && peek().type == Token::Type::End) {
        if (current_ < 0) fail(mnemonic + " without an operand belongs in a process or function");
        Process& p = processes_[current_];
        if (p.pending.empty()) fail(mnemonic + " without an operand needs .private declarations before it");
        int32_t cells = 0;
        for (const auto& v : p.pending) {
            // A skip group carries no cell contents, so a declaration that needs some, be it an
            // initial value or a string's header, is refused.
            if (op == op_private_skip && (v.has_init || v.type == VarType::String)) {
                // fail takes no position, so loc_ is moved first to make the message point at the
                // declaration rather than at this instruction.
                loc_ = v.loc;
                fail("private local " + v.name + " has an initial value (or a string header): " +
                     "it needs private_init, not private_skip");
            }
            cells = add_cells(cells, v.cells());
        }
        it.kind = op == op_private_init ? CodeItem::Kind::PrivateInit : CodeItem::Kind::PrivateSkip;
        it.privates = std::move(p.pending);
        // Emptying the list starts a new group for later declarations and keeps close_process from
        // reporting these as unplaced.
        p.pending.clear();
        // The group's cells follow two leading cells. An int and a string of length 5 need 1 + 3 =
        // 4 cells, which makes the item 6 cells long.
        if (op == op_private_init) it.size = 2 + cells;
        items_.push_back(std::move(it));
        return;
    }
    for (int i = 0; i < operands; ++i) {
        if (i > 0) expect(",");
        // Checked before parse_expr so that a short line gets a message with the operand count
        // instead of the general one about a missing value.
        if (peek().type == Token::Type::End)
            fail(mnemonic + " needs " + std::to_string(operands) + " operand" + (operands == 1 ? "" : "s"));
        // Strings are allowed as operands and go into the literal pool.
        it.args.push_back(parse_expr(true));
    }
    if (peek().type != Token::Type::End)
        fail(mnemonic + " takes " + (operands == 0 ? "no operand" : std::to_string(operands) + " operand" +
                                                                       (operands == 1 ? "" : "s")));
    it.entry_operand = op == op_call_process;
    // An explicit skip moves the count at once, because the offsets of later .private declarations
    // start from it. The operand must therefore be computable in the first pass, and if it is not,
    // the item is not added.
    if (op == op_private_skip && current_ >= 0)
        processes_[current_].private_cells = add_cells(processes_[current_].private_cells, eval_const(it.args[0], loc));
    items_.push_back(std::move(it));
}

void Assembler::parse_directive(const std::string& word, Loc loc, int depth)
{
    using Handler = void (Assembler::*)(const std::string&, Loc);
    // These handlers share one signature, and the word is passed on so that a handler serving
    // several directives can tell them apart. Directives that need the include depth or a symbol
    // kind are dispatched separately below.
    static const std::map<std::string, Handler> handlers = {
        {"const", &Assembler::parse_const},         {"template", &Assembler::parse_assignment},
        {"set", &Assembler::parse_assignment},      {"filebytes", &Assembler::parse_assignment},
        {"header", &Assembler::parse_header},       {"cell", &Assembler::parse_raw},
        {"bytes", &Assembler::parse_raw},           {"zero", &Assembler::parse_raw},
        {"kind", &Assembler::parse_kind},           {"flags", &Assembler::parse_flags},
        {"process_limit", &Assembler::parse_file_value}, {"length", &Assembler::parse_file_value},
        {"trailer", &Assembler::parse_file_value},
    };
    if (word == "include") return parse_include(loc, depth);
    if (word == "global") return parse_variable(Symbol::Kind::Global, loc);
    if (word == "local") return parse_variable(Symbol::Kind::PublicLocal, loc);
    if (word == "private") return parse_variable(Symbol::Kind::PrivateLocal, loc);
    if (word == "process" || word == "function") return parse_process(word == "function", loc);
    const auto h = handlers.find(word);
    if (h == handlers.end()) fail("unknown directive ." + word);
    (this->*h->second)(word, loc);
}

void Assembler::parse_include(Loc loc, int depth)
{
    if (peek().type != Token::Type::String) fail(".include needs a file name in quotes");
    std::string path = next().text;
    expect_end();
    if (depth >= kMaxIncludeDepth) fail("includes nested too deeply");
    // A relative path is taken from the directory of the including file, not the working
    // directory: "lib/x" inside "src/main" reads "src/lib/x".
    if (path.empty() || path[0] != '/') path = dirs_[loc.file] + path;
    std::string text;
    if (!reader_(path, &text)) fail("cannot read " + path);
    out_.sources.push_back(path);
    // This has to be the last step. The nested call points toks_ and pos_ at the included lines,
    // so the rest of the .include line can no longer be read afterwards; that is why expect_end
    // runs earlier.
    parse_text(text, path, depth + 1);
}

void Assembler::parse_const(const std::string&, Loc loc)
{
    Symbol sym;
    sym.kind = Symbol::Kind::Const;
    sym.loc = loc;
    const std::string name = expect_name();
    expect("=");
    // The expression is stored unevaluated, so a constant may refer to one that is defined further
    // down.
    sym.expr = parse_expr(true);
    expect_end();
    add_symbol(name, std::move(sym), -1);
}

// .template CELL = values, .set ADDR = values, .filebytes OFFSET = bytes
void Assembler::parse_assignment(const std::string& word, Loc loc)
{
    Assignment a;
    a.loc = loc;
    // The enclosing process is kept so that names in the values can later be looked up among its
    // private locals and labels.
    a.scope = current_;
    a.target = parse_expr(false);
    expect("=");
    // Strings after .filebytes stay raw bytes, while those after .template and .set enter the
    // literal pool.
    a.values = parse_list(word != "filebytes");
    expect_end();
    if (a.values.empty()) fail("." + word + " needs at least one value");
    (word == "template" ? templates_ : word == "set" ? sets_ : filebytes_).push_back(std::move(a));
}

void Assembler::parse_header(const std::string&, Loc loc)
{
    Assignment a;
    a.loc = loc;
    const std::string name = expect_name();
    a.word = header_word_index(name);
    if (a.word < 0) fail("unknown header word " + name + " (h0..h9 or a header cell name)");
    expect("=");
    a.values.push_back(parse_expr(true));
    expect_end();
    // Remembers that the source gives the local template word itself.
    if (a.word == layout::local_template) raw_template_ = true;
    headers_.push_back(std::move(a));
}

// .cell values, .bytes values, .zero N: cells placed in the code area.
void Assembler::parse_raw(const std::string& word, Loc loc)
{
    CodeItem it;
    it.loc = loc;
    it.scope = current_;
    if (word == "zero") {
        it.kind = CodeItem::Kind::Zero;
        // The count is the item's size, so it has to be known now and may use only numbers and
        // constants. Zero is accepted and gives an item without cells.
        const int64_t n = eval_const(parse_expr(false), loc);
        expect_end();
        if (n < 0 || n > kMaxElements) fail(".zero count out of range");
        it.size = static_cast<int32_t>(n);
        items_.push_back(std::move(it));
        return;
    }
    it.kind = word == "cell" ? CodeItem::Kind::Cells : CodeItem::Kind::Bytes;
    it.args = parse_list(word == "cell");
    expect_end();
    if (it.args.empty()) fail("." + word + " needs at least one value");
    // Each .cell value takes one cell, a string included, since it is pooled. For .bytes the bytes
    // are packed four to a cell and rounded up: "abcde" gives (5 + 3) / 4 = 2 cells.
    it.size = word == "cell" ? static_cast<int32_t>(it.args.size())
                             : static_cast<int32_t>((byte_count(it.args) + 3) / 4);
    items_.push_back(std::move(it));
}

void Assembler::parse_kind(const std::string&, Loc loc)
{
    int64_t kind = 0;
    if (peek().type == Token::Type::Name && (peek().text == "short" || peek().text == "long")) {
        kind = next().text == "short" ? layout::kind_short : layout::kind_long;
    } else {
        kind = eval_const(parse_expr(false), loc);
        if (kind < 0 || kind > 255) fail("kind byte must be 0..255");
    }
    int64_t offset = default_header_offset(static_cast<uint8_t>(kind));
    if (accept(",")) {
        const int64_t given = eval_const(parse_expr(false), loc);
        // For the two standard kinds read_program_file looks only at the fixed offset, so an
        // explicit one may repeat it but not change it.
        if ((kind == layout::kind_short || kind == layout::kind_long) && given != offset)
            fail("this kind byte always has its header at " + std::to_string(offset));
        // The kind byte is the third byte of the file, so the header can start at offset 3 at the
        // earliest.
        if (given < 3 || given > (int64_t{1} << 24)) fail("header offset must be 3..16777216");
        offset = given;
    }
    expect_end();
    // Both fields are set only after the whole statement has parsed, so a faulty .kind leaves the
    // earlier values in place. A later valid one replaces both, including an offset given before.
    kind_ = static_cast<uint8_t>(kind);
    header_offset_ = static_cast<int32_t>(offset);
}

void Assembler::parse_flags(const std::string&, Loc)
{
    while (peek().type != Token::Type::End) {
        const std::string f = expect_name();
        // Flags add up across statements, and the comma between them is optional: "trace, demo"
        // and "trace demo" both set 0x480. Names read before an unknown one keep their effect.
        if (f == "trace") flags_ |= 0x80;
        else if (f == "ignore_errors") flags_ |= 0x200;
        else if (f == "demo") flags_ |= 0x400;
        else fail("unknown flag " + f + " (trace, ignore_errors, demo)");
        accept(",");
    }
}

// .process_limit N, .length BYTES, .trailer bytes
void Assembler::parse_file_value(const std::string& word, Loc loc)
{
    if (word == "trailer") {
        auto values = parse_list(false);
        expect_end();
        if (values.empty()) fail(".trailer needs at least one value");
        // Repeated .trailer lines append. trailer_locs_ grows in step, so each value keeps the
        // position of its own line.
        for (auto& v : values) {
            trailer_.push_back(std::move(v));
            trailer_locs_.push_back(loc);
        }
        return;
    }
    // The value stays an expression for the second pass. When the directive is repeated, the last
    // one replaces the earlier.
    ExprP e = parse_expr(false);
    expect_end();
    (word == "length" ? length_ : process_limit_) = std::make_pair(e, loc);
}

void Assembler::parse_variable(Symbol::Kind kind, Loc loc)
{
    VarDecl v;
    v.loc = loc;
    static const std::map<std::string, VarType> types = {
        {"int", VarType::Int}, {"byte", VarType::Byte}, {"half", VarType::Half}, {"string", VarType::String}};
    // A type word counts as a type only if another name follows. In ".global byte[4]" the variable
    // itself is called byte and has the default type int.
    if (peek().type == Token::Type::Name && peek(1).type == Token::Type::Name && types.count(peek().text))
        v.type = types.at(next().text);
    v.name = expect_name();
    bool sized = false, unsized = false;
    if (accept("[")) {
        if (accept("]")) {
            unsized = true;
        } else {
            // The element count decides the offsets of later variables, so it must be computable
            // in the first pass.
            v.count = eval_const(parse_expr(false), loc);
            expect("]");
            sized = true;
        }
    }
    if (accept("=")) {
        v.has_init = true;
        if (v.type == VarType::String) {
            if (peek().type != Token::Type::String) fail("a string variable's initial value is a \"text\"");
            v.text = next().text;
        } else {
            // In an int list a string is pooled as a literal; in byte and half lists it stays in
            // the expression only.
            v.init = parse_list(v.type == VarType::Int);
            if (v.init.empty()) fail("missing initial value after =");
        }
    }
    expect_end();

    // For byte variables strings count by their length, so byte b[] = "abc", 0 has 4 elements. Int
    // and half lists count one element per item.
    const int64_t given = v.type == VarType::String ? static_cast<int64_t>(v.text.size())
                        : v.type == VarType::Byte   ? byte_count(v.init)
                                                    : static_cast<int64_t>(v.init.size());
    if (v.type == VarType::String) {
        if (!sized) {
            if (!v.has_init) fail("string " + v.name + " needs a maximum length: " + v.name + "[N]");
            // A string without a stated length takes that of its text, whether or not it has empty
            // brackets. Empty text still gives a maximum length of 1, the smallest one allowed.
            v.count = std::max<int64_t>(1, given);
        }
        if (v.count < 1 || v.count > kMaxStringLength)
            fail("string length must be 1.." + std::to_string(kMaxStringLength));
        if (given > v.count)
            fail("initial text of " + v.name + " is longer than its maximum length " + std::to_string(v.count));
    } else {
        // Only empty brackets take the size from the values. Without brackets the count stays 1,
        // so x = 1, 2 is refused below as having too many values.
        if (unsized) {
            if (!v.has_init) fail(v.name + "[] needs initial values to give its size");
            v.count = given;
        }
        if (v.count < 1 || v.count > kMaxElements)
            fail("array size must be 1.." + std::to_string(kMaxElements));
        if (given > v.count) fail("more initial values than " + v.name + " has elements");
    }

    Symbol sym;
    sym.kind = kind;
    sym.loc = loc;
    switch (kind) {
    case Symbol::Kind::Global:
        // A global has no address yet, so its symbol holds the position in global_vars_, read
        // before the push. add_symbol comes first in each of the three cases, so a duplicate name
        // leaves the lists and cell counts unchanged.
        sym.index = static_cast<int>(global_vars_.size());
        add_symbol(v.name, sym, -1);
        global_vars_.push_back(std::move(v));
        break;
    case Symbol::Kind::PublicLocal:
        v.at = layout::reserved_locals + public_cells_;
        // The name of a string refers to the cell after its header: a string whose first cell is
        // at offset 20 has the value 21. Public locals go into the global table even when declared
        // inside a process.
        sym.value = v.at + v.name_offset();
        add_symbol(v.name, sym, -1);
        public_cells_ += v.cells();
        public_locals_.push_back(std::move(v));
        break;
    default: {
        if (current_ < 0) fail(".private outside a process or function");
        Process& p = processes_[current_];
        // Private offsets count from the start of the process's private part and are fixed here,
        // before the group that places the cells is seen. The declaration then waits in pending
        // for private_init or private_skip.
        v.at = p.private_cells;
        sym.value = v.at + v.name_offset();
        add_symbol(v.name, sym, current_);
        p.private_cells = add_cells(p.private_cells, v.cells());
        p.pending.push_back(std::move(v));
        break;
    }
    }
}

void Assembler::parse_process(bool function, Loc loc)
{
    // The previous process ends even if this line turns out to be faulty, so later local labels
    // and private declarations cannot attach themselves to it.
    close_process();
    loc_ = loc;
    Process p;
    p.name = expect_name();
    p.loc = loc;
    p.function = function;
    p.type = next_type_;
    if (accept("=")) p.type = eval_const(parse_expr(false), loc);
    expect_end();
    // Both signed and unsigned 32-bit spellings are accepted, from -2147483648 to 4294967295.
    if (p.type < INT32_MIN || p.type > UINT32_MAX) fail("process type does not fit in 32 bits");
    // The automatic number stays above the largest type seen so far. After types 1 and 10 the next
    // is 11, and an explicit 5 in between does not lower it.
    next_type_ = std::max(next_type_, p.type + 1);

    const int index = static_cast<int>(processes_.size());
    Symbol sym;
    sym.kind = Symbol::Kind::Process;
    sym.loc = loc;
    sym.value = p.type;
    sym.index = index;
    // Registered before the prologue item and the process are stored, so a duplicate name adds
    // neither and leaves no process open.
    add_symbol(p.name, sym, -1);

    CodeItem it;
    it.kind = CodeItem::Kind::Prologue;
    it.loc = loc;
    it.scope = index;
    it.process = index;
    it.size = function ? 3 : 2;
    // The index is taken before the push, so it is that of the prologue about to be added.
    p.item = static_cast<int>(items_.size());
    items_.push_back(std::move(it));
    processes_.push_back(std::move(p));
    current_ = index;
}

void Assembler::close_process()
{
    if (current_ < 0) return;
    Process& p = processes_[current_];
    // Reported without throwing, so the process that caused the closing can still be opened.
    if (!p.pending.empty())
        report(p.pending.front().loc, "private locals of " + p.name +
                                          " are declared but not placed: end them with private_init or private_skip");
    p.pending.clear();
    current_ = -1;
}

// Expressions: sum := term {(+|-) term}; term := unary {* unary};
// unary := -unary | ~unary | +unary | primary.
ExprP Assembler::parse_expr(bool literal_strings) { return parse_sum(literal_strings); }

ExprP Assembler::parse_sum(bool literal_strings)
{
    ExprP e = parse_term(literal_strings);
    // The loop builds the tree to the left, so 7 - 2 - 1 becomes (7 - 2) - 1 = 4.
    for (;;) {
        if (accept("+")) e = make_expr(Expr::Kind::Add, e, parse_term(literal_strings));
        else if (accept("-")) e = make_expr(Expr::Kind::Sub, e, parse_term(literal_strings));
        else return e;
    }
}

ExprP Assembler::parse_term(bool literal_strings)
{
    ExprP e = parse_unary(literal_strings);
    while (accept("*")) e = make_expr(Expr::Kind::Mul, e, parse_unary(literal_strings));
    return e;
}

ExprP Assembler::parse_unary(bool literal_strings)
{
    // Recursing into parse_unary allows chains such as -~x, and makes the sign bind tighter than
    // the product: -2 * 3 is (-2) * 3.
    if (accept("-")) return make_expr(Expr::Kind::Neg, parse_unary(literal_strings));
    if (accept("~")) return make_expr(Expr::Kind::Compl, parse_unary(literal_strings));
    if (accept("+")) return parse_unary(literal_strings);
    return parse_primary(literal_strings);
}

ExprP Assembler::parse_primary(bool literal_strings)
{
    // The reference stays good after next(), which moves only pos_, so the message at the end can
    // still quote this token.
    const Token& t = peek();
    auto e = std::make_shared<Expr>();
    switch (t.type) {
    case Token::Type::Number:
        e->kind = Expr::Kind::Number;
        e->number = next().number;
        return e;
    case Token::Type::Name:
        e->kind = Expr::Kind::Name;
        e->text = next().text;
        return e;
    case Token::Type::Dotted:
        e->kind = Expr::Kind::LocalLabel;
        e->text = next().text;
        return e;
    case Token::Type::String:
        e->kind = Expr::Kind::String;
        e->text = next().text;
        // Equal strings share one pool entry. The expression keeps just the bytes, which serve as
        // the key into literal_index_. With literal_strings false nothing is pooled.
        if (literal_strings && !literal_index_.count(e->text)) {
            literal_index_[e->text] = static_cast<int>(literals_.size());
            literals_.push_back(Literal{e->text});
        }
        return e;
    case Token::Type::Punct:
        if (t.text == "$") {
            next();
            e->kind = Expr::Kind::Here;
            return e;
        }
        if (t.text == "(") {
            next();
            // Parentheses leave no node of their own, so ("abc") still counts as a bare string in
            // byte_count.
            ExprP inner = parse_expr(literal_strings);
            expect(")");
            return inner;
        }
        break;
    default: break;
    }
    fail(t.type == Token::Type::End ? "missing value" : "expected a value, found '" + t.text + "'");
}

std::vector<ExprP> Assembler::parse_list(bool literal_strings)
{
    std::vector<ExprP> items;
    // An empty list is returned without an error, so callers that need a value check for it. A
    // trailing comma does fail, because parse_expr then meets the end of the line.
    if (peek().type == Token::Type::End) return items;
    items.push_back(parse_expr(literal_strings));
    while (accept(",")) items.push_back(parse_expr(literal_strings));
    return items;
}

const Token& Assembler::peek(int ahead) const
{
    // Clamped to the last token, so looking ahead past the end keeps giving End and callers need
    // no length check.
    const size_t i = std::min(pos_ + static_cast<size_t>(ahead), toks_->size() - 1);
    return (*toks_)[i];
}

const Token& Assembler::next()
{
    const Token& t = peek();
    // The position never moves past the final token, so repeated calls at the end return End
    // again.
    if (pos_ + 1 < toks_->size()) ++pos_;
    return t;
}

bool Assembler::accept(const char* punct)
{
    // The token is consumed only on a match, which lets callers try several alternatives in a row.
    if (peek().type == Token::Type::Punct && peek().text == punct) {
        next();
        return true;
    }
    return false;
}

void Assembler::expect(const char* punct)
{
    if (!accept(punct)) {
        const Token& t = peek();
        fail(std::string("expected '") + punct + "'" +
             (t.type == Token::Type::End ? " at the end of the line" : ", found '" + t.text + "'"));
    }
}

void Assembler::expect_end()
{
    if (peek().type != Token::Type::End) fail("unexpected '" + peek().text + "' at the end of the statement");
}

std::string Assembler::expect_name()
{
    if (peek().type != Token::Type::Name) fail("expected a name");
    return next().text;
}

}  // namespace qasm
