// Splits one source line into tokens: names (which may contain '/' between
// parts, for built-in names such as load_pcm/wav), dotted words (directives
// and local labels), numbers (decimal, 0x hex, 0b binary, 'c' characters),
// strings, and single-character punctuation. A ';' ends the line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qasm {

struct Token {
    enum class Type { Name, Dotted, Number, String, Punct, End };
    Type type = Type::End;
    std::string text;     // name / dotted word without the dot / string contents / punctuation
    int64_t number = 0;   // for Number
};

// Tokenises `line`; on error returns false with a message in `error`. The
// result always ends with an End token.
bool tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error);

// Source form of a string with escapes, quotes included.
std::string quote_string(const std::string& bytes);

}  // namespace qasm
