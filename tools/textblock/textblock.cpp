// qora-textblock: builds the error-text block of the run-time.
//
//   qora-textblock --key KEY --in SOURCE --append-to FILE
//       Enciphers the text source SOURCE with KEY behind the "Zk!" NUL prefix
//       and appends the block and its 4-byte little-endian length to FILE
//       (the freshly linked qora executable). Line feeds of the source that
//       are not already preceded by a carriage return become CR LF, because
//       texts and comments end at a CR in the block. When FILE already ends
//       with an enciphered text block, that block is replaced, so running the
//       tool again gives the same file.
//   qora-textblock --dump FILE
//       Reads FILE's text block exactly as the run-time does at start and
//       prints every text found, one per line, in the source format.
//
// Exit status 0 on success, 1 on any failure (with a message on stderr).
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vm/error_texts.h"

namespace {

constexpr char prefix[4] = {'Z', 'k', '!', '\0'};

int fail(const std::string& message)
{
    std::fprintf(stderr, "qora-textblock: %s\n", message.c_str());
    return 1;
}

bool read_file(const char* path, std::vector<unsigned char>& bytes)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bytes.clear();
    unsigned char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::vector<unsigned char> with_cr_lf(const std::vector<unsigned char>& source)
{
    std::vector<unsigned char> out;
    out.reserve(source.size() + source.size() / 16);
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\n' && (i == 0 || source[i - 1] != '\r')) out.push_back('\r');
        out.push_back(source[i]);
    }
    return out;
}

// Number of texts the run-time would find in the (plain) block source.
int count_texts(std::vector<unsigned char> source)
{
    parse_text_block(reinterpret_cast<char*>(source.data()), source.size());
    int count = 0;
    for (const char* t : text) count += t != nullptr;
    clear_texts();
    return count;
}

uint32_t read_le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Size of FILE without a text block that an earlier run appended, or -1.
off_t size_without_old_block(std::FILE* f)
{
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    const off_t size = ftello(f);
    if (size < 0) return -1;
    unsigned char tail[4];
    if (size < 8 || fseeko(f, size - 4, SEEK_SET) != 0 || std::fread(tail, 1, 4, f) != 4) return size;
    const uint32_t length = read_le32(tail);
    if (length < sizeof prefix || length > size - 4) return size;
    unsigned char head[sizeof prefix];
    const off_t start = size - 4 - static_cast<off_t>(length);
    if (fseeko(f, start, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, f) != sizeof head) return size;
    return std::memcmp(head, prefix, sizeof prefix) == 0 ? start : size;
}

int append(const char* key, const char* source_path, const char* target_path)
{
    if (std::strlen(key) != 4) return fail("the key must have exactly 4 characters");
    std::vector<unsigned char> source;
    if (!read_file(source_path, source)) return fail(std::string("cannot read ") + source_path);
    source = with_cr_lf(source);
    if (source.size() > max_text_block - sizeof prefix)
        return fail(std::string(source_path) + " is too large for a text block");
    if (count_texts(source) == 0) return fail(std::string(source_path) + " holds no texts");

    std::vector<unsigned char> block(prefix, prefix + sizeof prefix);
    block.insert(block.end(), source.begin(), source.end());
    coder(block.data() + sizeof prefix, static_cast<int>(source.size()), key);
    const uint32_t length = static_cast<uint32_t>(block.size());
    for (int k = 0; k < 4; ++k) block.push_back(static_cast<unsigned char>(length >> (8 * k)));

    std::FILE* f = std::fopen(target_path, "r+b");
    if (!f) return fail(std::string("cannot open ") + target_path);
    const off_t keep = size_without_old_block(f);
    bool ok = keep >= 0 && std::fflush(f) == 0 && ftruncate(fileno(f), keep) == 0 &&
              fseeko(f, keep, SEEK_SET) == 0 && std::fwrite(block.data(), 1, block.size(), f) == block.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) return fail(std::string("cannot append the text block to ") + target_path);
    return 0;
}

void print_escaped(const char* s)
{
    std::putchar('"');
    for (; *s; ++s) {
        if (s[0] == '\r' && s[1] == '\n') {
            std::fputs("\\n", stdout);
            ++s;
        } else if (*s == '\r') {
            std::fputs("\\#", stdout);
        } else if (*s == '"' || *s == '\\') {
            std::putchar('\\');
            std::putchar(*s);
        } else {
            std::putchar(*s);
        }
    }
    std::putchar('"');
}

int dump(const char* path)
{
    inicializa_textos(path);
    int count = 0;
    for (int n = 0; n < text_count; ++n) {
        if (!text[n]) continue;
        std::printf("%d ", n);
        print_escaped(text[n]);
        std::putchar('\n');
        ++count;
    }
    clear_texts();
    if (count == 0) return fail(std::string("no texts found in ") + path);
    return 0;
}

int usage()
{
    std::fputs("usage: qora-textblock --key KEY --in SOURCE --append-to FILE\n"
               "       qora-textblock --dump FILE\n",
               stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* key = nullptr;
    const char* source = nullptr;
    const char* target = nullptr;
    const char* dump_path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        if (option == "--key") key = value;
        else if (option == "--in") source = value;
        else if (option == "--append-to") target = value;
        else if (option == "--dump") dump_path = value;
        else return usage();
    }
    if (dump_path && !key && !source && !target) return dump(dump_path);
    if (!dump_path && key && source && target) return append(key, source, target);
    return usage();
}
