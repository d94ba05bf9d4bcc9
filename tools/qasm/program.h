// The assembler's model of a source: what the parser collects (declarations,
// code items, directives) and the two passes that lay it out and fill the
// cells. Internal to qasm_lib.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assembler.h"
#include "lexer.h"

namespace qasm {

struct Loc {
    int file = 0;   // index into Assembler::files_
    int line = 0;
};

struct Expr;
using ExprP = std::shared_ptr<const Expr>;

struct Expr {
    enum class Kind { Number, Name, LocalLabel, Here, String, Neg, Compl, Add, Sub, Mul };
    Kind kind = Kind::Number;
    int64_t number = 0;
    std::string text;   // name, local label or string bytes
    ExprP a, b;
};

enum class VarType { Int, Byte, Half, String };

// A variable: global, public local or private local.
struct VarDecl {
    Loc loc;
    std::string name;
    VarType type = VarType::Int;
    int64_t count = 1;            // elements; for a string its maximum length
    std::vector<ExprP> init;      // initial values (int, byte, half)
    std::string text;             // initial text (string)
    bool has_init = false;
    int32_t at = 0;               // globals: first cell; locals: offset of the first cell
    int32_t cells() const;
    int32_t name_offset() const { return type == VarType::String ? 1 : 0; }
};

struct CodeItem {
    enum class Kind { Instr, Cells, Bytes, Zero, Prologue, PrivateInit, PrivateSkip };
    Kind kind = Kind::Instr;
    Loc loc;
    int scope = -1;                // process index, or -1 outside processes
    int opcode = 0;
    std::vector<ExprP> args;       // operands / cells / bytes
    bool entry_operand = false;    // call_process: a process name means its code start
    int builtin = -1;              // call_builtin NAME: the code
    std::vector<VarDecl> privates; // private group
    int process = -1;              // Prologue: which process
    int32_t size = 0;
    int32_t addr = 0;
};

struct Process {
    std::string name;
    Loc loc;
    int64_t type = 0;
    bool function = false;
    int item = -1;                      // its Prologue item
    int32_t private_cells = 0;          // private cells used so far / in total
    std::vector<VarDecl> pending;       // private declarations waiting for a group
    std::map<std::string, int> names;   // private locals and local labels -> symbol index
};

struct Symbol {
    enum class Kind { Fixed, Global, PublicLocal, PrivateLocal, Process, Label, Const };
    Kind kind = Kind::Fixed;
    Loc loc;
    int64_t value = 0;    // Fixed, PublicLocal, PrivateLocal (offset past the public part), Process (type)
    int index = -1;       // Global: var index; Label: code item index; Process: process index
    ExprP expr;           // Const
    int state = 0;        // Const evaluation: 0 not yet, 1 in progress, 2 done
};

struct Literal {
    std::string bytes;
    int32_t addr = 0;
    int32_t cells() const { return static_cast<int32_t>((bytes.size() + 1 + 3) / 4); }
};

struct Assignment {   // .set, .template, .header, .filebytes
    Loc loc;
    int scope = -1;
    ExprP target;
    int word = -1;    // .header
    std::vector<ExprP> values;
};

class Assembler {
public:
    explicit Assembler(const SourceReader& reader) : reader_(reader) {}
    Assembly run(const std::string& text, const std::string& name);

private:
    // Parsing (parser.cpp).
    void parse_text(const std::string& text, const std::string& name, int depth);
    void parse_line(const std::vector<Token>& toks, Loc loc, int depth);
    void parse_directive(const std::string& word, Loc loc, int depth);
    void parse_include(Loc loc, int depth);
    void parse_const(const std::string& word, Loc loc);
    void parse_assignment(const std::string& word, Loc loc);
    void parse_header(const std::string& word, Loc loc);
    void parse_raw(const std::string& word, Loc loc);
    void parse_kind(const std::string& word, Loc loc);
    void parse_flags(const std::string& word, Loc loc);
    void parse_file_value(const std::string& word, Loc loc);
    void parse_instruction(const std::string& mnemonic, Loc loc);
    void parse_variable(Symbol::Kind kind, Loc loc);
    void parse_process(bool function, Loc loc);
    void close_process();
    void define_label(const std::string& name, bool local, Loc loc);
    ExprP parse_expr(bool literal_strings);
    ExprP parse_sum(bool literal_strings);
    ExprP parse_term(bool literal_strings);
    ExprP parse_unary(bool literal_strings);
    ExprP parse_primary(bool literal_strings);
    std::vector<ExprP> parse_list(bool literal_strings);
    const Token& peek(int ahead = 0) const;
    const Token& next();
    bool accept(const char* punct);
    void expect(const char* punct);
    void expect_end();
    std::string expect_name();
    int add_symbol(const std::string& name, Symbol sym, int scope);

    // Evaluation and emission (assembler.cpp).
    void layout();
    void emit();
    void emit_template();
    void emit_item(const CodeItem& it);
    template <typename Body>
    void guarded(Loc loc, Body&& body);
    int64_t eval(const ExprP& e, int scope, int64_t here, bool entry = false);
    int64_t eval_const(const ExprP& e, Loc loc);   // pass 1: numbers and constants only
    int64_t symbol_value(int sym, bool entry);
    int find_symbol(const std::string& name, int scope) const;
    // " did you mean A, B or C?" for an unknown name (a local label when it
    // starts with '.'): the known names nearest to it, or "".
    std::string suggestion(const std::string& name, int scope) const;
    int32_t eval_cell(const ExprP& e, int scope, int64_t here, Loc loc, bool entry = false);
    std::vector<int32_t> var_cells(const VarDecl& v, int scope);
    void check_processes();
    void build_header();
    void build_file();
    std::string file_bytes(const std::vector<ExprP>& values);

public:
    struct Error {};   // thrown inside one statement to abandon it; never escapes the assembler
private:
    [[noreturn]] void fail(const std::string& message);
    void report(Loc loc, const std::string& message);

    const SourceReader& reader_;
    std::vector<std::string> files_;
    std::vector<std::string> dirs_;
    std::vector<Diagnostic> errors_;
    Loc loc_;                          // statement being handled

    // Tokens of the line being parsed.
    const std::vector<Token>* toks_ = nullptr;
    size_t pos_ = 0;

    std::vector<Symbol> symbols_;
    std::map<std::string, int> globals_;   // name -> symbol index
    std::vector<VarDecl> global_vars_;
    std::vector<VarDecl> public_locals_;
    int32_t public_cells_ = 0;
    std::vector<Literal> literals_;
    std::map<std::string, int> literal_index_;
    std::vector<CodeItem> items_;
    std::vector<Process> processes_;
    int current_ = -1;                 // process being parsed
    int64_t next_type_ = 1;
    std::vector<Assignment> sets_, templates_, headers_, filebytes_;
    std::vector<ExprP> trailer_;
    std::vector<Loc> trailer_locs_;
    std::optional<std::pair<ExprP, Loc>> length_;
    std::optional<std::pair<ExprP, Loc>> process_limit_;
    uint8_t kind_ = 0x6A;
    int32_t header_offset_ = 0x25A;
    int32_t flags_ = 0;
    bool raw_template_ = false;
    bool laid_out_ = false;

    // Layout results.
    int32_t template_addr_ = 0;
    int32_t template_cells_ = 0;
    int32_t code_end_ = 0;
    int64_t data_length_ = 0;
    int64_t private_base_ = 0;
    std::vector<int32_t> cells_;
    std::array<int32_t, 10> header_{};
    Assembly out_;
};

}  // namespace qasm
