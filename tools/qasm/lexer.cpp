/*
 * Cuts one source line into tokens in a single left-to-right pass, and writes byte strings back in
 * quoted form. The first character of each token picks its kind, and the helpers then advance a
 * shared index past what they consume. Failures travel up as false plus a message, with no
 * recovery within the line. The quoting half emits only escapes that the reading half accepts, so
 * a quoted string reads back as the same bytes.
 */
#include "lexer.h"

#include <cctype>
#include <cstdio>

namespace qasm {

namespace {

// The cast matters because the ctype functions are undefined for negative values, which a plain
// char above 127 can be.
bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Also serves binary and decimal numbers: read_number refuses a digit whose value reaches the
// base, and -1 marks a character that is no digit in any base.
int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one character of a quoted string or character at line[*i], with
// escapes; the closing quote is not consumed.
bool read_char(const std::string& line, size_t* i, int* out, std::string* error)
{
    // Reads line[*i] without a bounds check, so callers must make sure that *i is inside the line.
    if (line[*i] != '\\') {
        *out = static_cast<unsigned char>(line[(*i)++]);
        return true;
    }
    ++*i;
    if (*i >= line.size()) {
        *error = "escape at the end of the line";
        return false;
    }
    const char c = line[(*i)++];
    switch (c) {
    case 'n': *out = '\n'; return true;
    case 'r': *out = '\r'; return true;
    case 't': *out = '\t'; return true;
    // Only the single digit 0 is taken, so \012 gives a zero byte followed by the characters 1 and
    // 2.
    case '0': *out = 0; return true;
    case '\\': case '\'': case '"': *out = c; return true;
    case 'x': {
        // Exactly two digits are read, so \x41F is the byte 0x41 followed by the letter F. Both
        // positions are checked against the line's end first.
        const int h = *i < line.size() ? hex_value(line[*i]) : -1;
        const int l = *i + 1 < line.size() ? hex_value(line[*i + 1]) : -1;
        if (h < 0 || l < 0) {
            *error = "\\x needs two hexadecimal digits";
            return false;
        }
        *i += 2;
        *out = h * 16 + l;
        return true;
    }
    default:
        *error = std::string("unknown escape \\") + c;
        return false;
    }
}

// Expects a decimal digit at line[*i]. The index moves only on success; on failure it still points
// at the start of the number.
bool read_number(const std::string& line, size_t* i, int64_t* out, std::string* error)
{
    int base = 10;
    size_t p = *i;
    if (line[p] == '0' && p + 1 < line.size() && (line[p + 1] == 'x' || line[p + 1] == 'X')) {
        base = 16;
        p += 2;
    } else if (line[p] == '0' && p + 1 < line.size() && (line[p + 1] == 'b' || line[p + 1] == 'B')) {
        base = 2;
        p += 2;
    }
    const size_t digits_start = p;
    uint64_t v = 0;
    // Letters and underscores are taken in too, so 12ab is reported as a bad digit instead of
    // splitting into a number and a name. In 0b12 the 2 fails because it is not below the base.
    while (p < line.size() && is_name_char(line[p])) {
        const int d = hex_value(line[p]);
        if (d < 0 || d >= base) {
            *error = "bad digit '" + std::string(1, line[p]) + "' in number";
            return false;
        }
        v = v * base + d;
        // Testing after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit arithmetic cannot wrap however long the number is. 4294967295 passes and
        // 4294967296 fails.
        if (v > 0xFFFFFFFFull) {
            *error = "number does not fit in 32 bits";
            return false;
        }
        ++p;
    }
    // Reached by a bare 0x or 0b, where the prefix is followed by nothing that could be a digit.
    if (p == digits_start) {
        *error = "number without digits";
        return false;
    }
    *out = static_cast<int64_t>(v);
    *i = p;
    return true;
}

}  // namespace

// The End token is added only on success, so check the return value before walking the tokens. The
// vector is cleared first and can be reused from line to line.
bool tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error)
{
    tokens->clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // Seen only between tokens; a semicolon inside a string or character constant is consumed
        // by read_char and does not start a comment.
        if (c == ';') break;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Token t;
        if (is_name_start(c)) {
            const size_t start = i;
            while (i < line.size()) {
                while (i < line.size() && is_name_char(line[i])) ++i;
                // A slash joins two parts only when a name can start right after it, so
                // load_pcm/wav is one token. In a/2 the name stops at a, and the slash is then
                // refused as an unexpected character.
                if (i + 1 < line.size() && line[i] == '/' && is_name_start(line[i + 1]))
                    ++i;
                else
                    break;
            }
            t.type = Token::Type::Name;
            t.text = line.substr(start, i - start);
        } else if (c == '.' && i + 1 < line.size() && is_name_start(line[i + 1])) {
            const size_t start = ++i;
            while (i < line.size() && is_name_char(line[i])) ++i;
            t.type = Token::Type::Dotted;
            t.text = line.substr(start, i - start);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            t.type = Token::Type::Number;
            if (!read_number(line, &i, &t.number, error)) return false;
        } else if (c == '\'') {
            ++i;
            int ch = 0;
            // Rejects '' and also guarantees read_char a character to read. A quote as a constant
            // has to be written '\''.
            if (i >= line.size() || line[i] == '\'') {
                *error = "empty character constant";
                return false;
            }
            if (!read_char(line, &i, &ch, error)) return false;
            if (i >= line.size() || line[i] != '\'') {
                *error = "character constant needs a closing '";
                return false;
            }
            ++i;
            t.type = Token::Type::Number;
            t.number = ch;
        } else if (c == '"') {
            ++i;
            t.type = Token::Type::String;
            // An escaped quote is swallowed whole by read_char, so this test sees only the quote
            // that closes the string.
            while (i < line.size() && line[i] != '"') {
                int ch = 0;
                if (!read_char(line, &i, &ch, error)) return false;
                t.text.push_back(static_cast<char>(ch));
            }
            if (i >= line.size()) {
                *error = "string needs a closing \"";
                return false;
            }
            ++i;
        } else if (std::string("():,=[]+-*~$").find(c) != std::string::npos) {
            // A minus sign is a token of its own, so -5 arrives as punctuation followed by the
            // number 5 and numbers are never negative here.
            t.type = Token::Type::Punct;
            t.text = std::string(1, c);
            ++i;
        } else {
            *error = "unexpected character '" + std::string(1, c) + "'";
            return false;
        }
        tokens->push_back(std::move(t));
    }
    // A default Token has type End, which lets a reader stop on a token instead of checking the
    // vector's size.
    tokens->push_back(Token{});
    return true;
}

// Iterates as unsigned char so that bytes above 127 fall outside the printable range and get a \x
// escape instead of turning negative.
std::string quote_string(const std::string& bytes)
{
    std::string out = "\"";
    for (unsigned char c : bytes) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
            if (c >= 32 && c < 127) {
                out.push_back(static_cast<char>(c));
            } else {
                char buf[8];
                // Always two digits, matching what read_char demands, so a following character
                // such as A cannot be absorbed into the escape.
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            }
        }
    }
    return out + "\"";
}

}  // namespace qasm
