// qgfx: converts between palettised PNG images and the game's graphic files,
// builds FPG collections from a list of PNG files, and lists graphic files.
// See docs/qgfx.md.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../common/tool.h"
#include "fontfiles.h"
#include "fpglist.h"
#include "gfxfiles.h"

namespace {

using qgfx::Image;

// Acts as a command-line front end: main matches the command word and the argument count, then
// hands over to convert, build_fpg or list_file, whose result becomes the exit status. Helpers
// that can fail return an empty string on success and the reason otherwise; fail prints that
// reason behind a file name and gives 1, while usage gives 2. Input is read whole into a byte
// vector, parsed into an Image, Font or Fpg, turned into output bytes in memory and written in one
// go. An output file is therefore opened only after its input has been accepted.
const char* const kUsage =
    "usage: qgfx convert IN OUT\n"
    "       qgfx fpg OUT.fpg LIST\n"
    "       qgfx --list FILE\n"
    "       qgfx --help | --version\n"
    "\n"
    "convert turns IN into OUT by their extensions: .png, .map, .pcx and .pal\n"
    "both ways, and GAME.fpg:CODE for one graphic of a collection (GAME.fpg alone\n"
    "gives its palette). A PNG must be palettised. fpg builds a collection from\n"
    "the PNG files that LIST names with their codes, names and control points.\n"
    "Fonts: FONT.bdf or GRID.png to FONT.fnt, FONT.fnt to SHEET.png (a 16 x 16\n"
    "grid of cells, codes 0..255 row by row).\n"
    "--list shows the codes, sizes and control points of a graphic file, or\n"
    "the glyphs of a font.\n"
    "Errors are reported as file: reason; the exit status is then 1.\n";

int usage(const std::string& message)
{
    std::fprintf(stderr, "qgfx: %s\n%s", message.c_str(), kUsage);
    return 2;
}

int fail(const std::string& file, const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", file.c_str(), why.c_str());
    return 1;
}

std::string lower_extension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    // A dot that belongs to a folder does not count: in "art.d/tiles" a slash follows the last
    // dot, so the result is empty. "ART/TILES.PNG" gives "png".
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
    std::string ext = path.substr(dot + 1);
    // tolower is undefined for negative values other than EOF, so a byte above 127 has to pass
    // through unsigned char first.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::string read_file(const std::string& path, std::vector<uint8_t>* bytes)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::string("cannot be read (") + std::strerror(errno) + ")";
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    // fread returns 0 at the end of the file and on an error alike, so ferror has to tell them
    // apart, before fclose makes f invalid. After an error, bytes may still hold the part that was
    // read.
    const bool bad = std::ferror(f);
    std::fclose(f);
    return bad ? "cannot be read" : "";
}

// Writes the whole file or, on failure, leaves none.
std::string write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::string("cannot be written (") + std::strerror(errno) + ")";
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes what stdio still buffers, so a full disk may show up only here. It stands
    // first in the condition so that the file is closed even when fwrite has already failed, and
    // before the remove.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(path.c_str());
        return "cannot be written";
    }
    return {};
}

// "GAME.fpg:12" names graphic 12 of GAME.fpg; sets *code to -1 otherwise.
std::string split_member(const std::string& arg, int* code)
{
    *code = -1;
    const size_t colon = arg.find_last_of(':');
    // At most four digits may follow the colon, which keeps std::stoi below within range.
    // "GAME.fpg:12" has size minus colon equal to 3 and passes; "GAME.fpg:" and "GAME.fpg:12345"
    // come back whole as plain paths.
    if (colon == std::string::npos || colon + 1 == arg.size() || arg.size() - colon > 5) return arg;
    for (size_t i = colon + 1; i < arg.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(arg[i]))) return arg;
    const std::string file = arg.substr(0, colon);
    // The part before the colon must end in .fpg, so another file whose name happens to end in a
    // colon and digits is still taken as a path.
    if (lower_extension(file) != "fpg") return arg;
    *code = std::stoi(arg.substr(colon + 1));
    return file;
}

// A palette shown as a 16 x 16 picture: pixel i is colour i.
Image palette_picture(const qgfx::Palette& palette)
{
    Image img;
    img.width = img.height = 16;
    for (int i = 0; i < 256; ++i) img.pixels.push_back(static_cast<uint8_t>(i));
    img.palette = palette;
    return img;
}

// Reads any input of `convert` (and of a list's palette line) as a picture.
// `want_palette` allows a whole FPG, which gives only its palette.
std::string read_picture(const std::string& arg, bool want_palette, Image* img, std::string* file)
{
    int code = -1;
    *file = split_member(arg, &code);
    const std::string ext = lower_extension(*file);
    // The kind is settled by the extension before the file is opened, so an unknown one is refused
    // without any reading. *file is already set by then, which lets the caller name the file in
    // its message.
    if (ext != "png" && ext != "map" && ext != "pcx" && ext != "pal" && ext != "fpg")
        return "unknown kind of file (use .png, .map, .pcx, .pal or GAME.fpg:CODE)";
    std::vector<uint8_t> bytes;
    if (std::string why = read_file(*file, &bytes); !why.empty()) return why;
    if (ext == "png") return qgfx::read_png(bytes, img);
    if (ext == "map") return qgfx::read_map(bytes, img);
    if (ext == "pcx") return qgfx::read_pcx(bytes, img);
    qgfx::Palette palette{};
    if (ext == "pal") {
        if (std::string why = qgfx::read_pal(bytes, &palette); !why.empty()) return why;
        *img = palette_picture(palette);
        return {};
    }
    qgfx::Fpg fpg;
    if (std::string why = qgfx::read_fpg(bytes, &fpg); !why.empty()) return why;
    // A code of -1 means that split_member found no ":CODE". A whole collection has no single
    // picture to give, so it is accepted only where the caller needs nothing but a palette.
    if (code < 0) {
        if (!want_palette) return "name one graphic of the collection as " + *file + ":CODE";
        *img = palette_picture(fpg.palette);
        return {};
    }
    const Image* member = qgfx::find_member(fpg, code);
    if (!member) return "no graphic with code " + std::to_string(code);
    *img = *member;
    return {};
}

int convert_font(const std::string& in, const std::string& out);

int convert(const std::string& in, const std::string& out)
{
    const std::string ext = lower_extension(out);
    // Fonts branch off first because a PNG can stand on either side of a font conversion; the
    // checks below know only pictures and palettes.
    if (ext == "fnt" || lower_extension(in) == "fnt" || lower_extension(in) == "bdf") return convert_font(in, out);
    if (ext != "png" && ext != "map" && ext != "pcx" && ext != "pal")
        return usage(out + ": unknown kind of output (use .png, .map, .pcx or .pal)");
    Image img;
    std::string file;
    if (std::string why = read_picture(in, ext == "pal", &img, &file); !why.empty()) return fail(file, why);
    std::vector<uint8_t> bytes;
    // This reason is shared by all the output kinds: a size refusal or a libpng error leaves it
    // non-empty, and write_file is then skipped, so an existing output file stays as it was.
    std::string why;
    if (ext == "png") {
        bytes = qgfx::write_png(img, &why);
    } else if (ext == "map") {
        if (img.width > 65535 || img.height > 65535) why = "too large for a MAP file (at most 65535 x 65535)";
        else bytes = qgfx::write_map(img);
    } else if (ext == "pcx") {
        if (img.width > 32768 || img.height > 32768) why = "too large for a PCX image (at most 32768 x 32768)";
        else bytes = qgfx::write_pcx(img);
    } else {
        bytes = qgfx::write_pal(img.palette);
    }
    if (why.empty()) why = write_file(out, bytes);
    return why.empty() ? 0 : fail(out, why);
}

// Fonts: FONT.bdf or GRID.png to FONT.fnt, FONT.fnt to SHEET.png.
int convert_font(const std::string& in, const std::string& out)
{
    const std::string from = lower_extension(in), to = lower_extension(out);
    // Three pairs pass: bdf to fnt, png to fnt, and fnt to png. Others that reach this function,
    // such as bdf to png or fnt to fnt, end in the usage text with status 2.
    if (!((to == "fnt" && (from == "bdf" || from == "png")) || (from == "fnt" && to == "png")))
        return usage("fonts convert FONT.bdf or GRID.png to FONT.fnt, and FONT.fnt to SHEET.png");
    std::vector<uint8_t> bytes;
    if (std::string why = read_file(in, &bytes); !why.empty()) return fail(in, why);
    qgfx::Font font;
    std::string why;
    if (from == "bdf") {
        why = qgfx::read_bdf(std::string(bytes.begin(), bytes.end()), &font);
    } else if (from == "png") {
        Image grid;
        why = qgfx::read_png(bytes, &grid);
        if (why.empty()) why = qgfx::font_from_grid(grid, &font);
    } else {
        why = qgfx::read_fnt(bytes, &font);
    }
    if (!why.empty()) return fail(in, why);
    std::vector<uint8_t> result;
    // The reason is still empty from the reading above, so after write_fnt the result goes
    // straight to write_file; only write_png can set it here.
    if (to == "fnt") result = qgfx::write_fnt(font);
    else result = qgfx::write_png(qgfx::font_sheet(font), &why);
    if (why.empty()) why = write_file(out, result);
    return why.empty() ? 0 : fail(out, why);
}

int list_font(const std::string& path, const std::vector<uint8_t>& bytes)
{
    qgfx::Font font;
    if (std::string why = qgfx::read_fnt(bytes, &font); !why.empty()) return fail(path, why);
    int count = 0;
    // A width of 0 marks a code without a glyph, so the count and the loop below both leave it
    // out.
    for (const qgfx::FontGlyph& g : font.glyphs) count += g.width > 0;
    std::printf("%s: FNT font, %d glyphs\n", path.c_str(), count);
    for (int c = 0; c < 256; ++c) {
        const qgfx::FontGlyph& g = font.glyphs[static_cast<size_t>(c)];
        if (g.width <= 0) continue;
        // Only codes 33 to 126 are shown as themselves: 65 prints as A, while control codes, the
        // space and codes from 127 up print as a blank and keep the columns aligned.
        const char shown = c > 32 && c < 127 ? static_cast<char>(c) : ' ';
        std::printf("%4d  %c  %d x %d  offset %d\n", c, shown, g.width, g.height, g.voff);
    }
    return 0;
}

std::string folder_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // The slash is kept so that a relative name can be appended directly: "art/list.txt" gives
    // "art/", and "list.txt" gives an empty folder.
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string base_name(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The 6-bit colour of index i, as the game sees it.
uint32_t game_colour(const qgfx::Palette& p, int i)
{
    // Packs the three components into 18 bits, so one comparison covers the whole colour. The
    // lowest two bits of each component drop out: (255,128,4) becomes 63, 32 and 1, giving 258048
    // + 2048 + 1 = 260097, and (252,130,7) gives the same number.
    return (p[3 * i] >> 2) << 12 | (p[3 * i + 1] >> 2) << 6 | (p[3 * i + 2] >> 2);
}

// Gives a graphic drawn with another palette the indexes of the same colours
// in the collection's palette (same as the game sees them: 6-bit). Colour 0
// stays 0 (transparent); a colour the palette lacks is refused.
std::string adopt_palette(const qgfx::Palette& palette, Image* img)
{
    // Maps each old index to its new one, with -1 for a colour that has no match. Such a colour is
    // harmless until a pixel uses it, so the refusal waits for the pixel loop.
    int map[256];
    for (int i = 0; i < 256; ++i) {
        map[i] = -1;
        // The same index wins before any search, so a graphic drawn with the collection's palette
        // keeps its pixels unchanged even where the palette holds a colour twice.
        if (i == 0 || game_colour(palette, i) == game_colour(img->palette, i)) {
            map[i] = i;
            continue;
        }
        // The search starts at 1 so that a visible colour cannot turn into the transparent index
        // 0, even if colour 0 looks the same. The lowest matching index is taken.
        for (int j = 1; j < 256 && map[i] < 0; ++j)
            if (game_colour(palette, j) == game_colour(img->palette, i)) map[i] = j;
    }
    // Pixels are rewritten in place, so a refusal halfway leaves the graphic partly converted
    // under its old palette; the caller must then drop it, as build_fpg does by ending the run.
    for (uint8_t& v : img->pixels) {
        if (map[v] < 0) {
            const uint8_t* c = &img->palette[3 * v];
            return "colour " + std::to_string(v) + " (" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," +
                   std::to_string(c[2]) + ") is not in the collection's palette";
        }
        v = static_cast<uint8_t>(map[v]);
    }
    img->palette = palette;
    return {};
}

int build_fpg(const std::string& out, const std::string& list_path)
{
    if (lower_extension(out) != "fpg") return usage(out + ": the collection's name must end in .fpg");
    std::vector<uint8_t> text;
    if (std::string why = read_file(list_path, &text); !why.empty()) return fail(list_path, why);
    qgfx::FpgList list;
    int line = 0;
    // A line of 0 means that the reason belongs to no particular line, and the message then names
    // the list file alone.
    if (std::string why = qgfx::parse_list(std::string(text.begin(), text.end()), &list, &line); !why.empty())
        return fail(line ? list_path + ":" + std::to_string(line) : list_path, why);
    const std::string folder = folder_of(list_path);
    // Names in the list are relative to the folder of the list, not to the current directory:
    // "a.png" in "art/list.txt" is read as "art/a.png". A name that starts with a slash is used as
    // it stands.
    auto resolve = [&](const std::string& f) { return f[0] == '/' ? f : folder + f; };
    std::vector<Image> members;
    for (const qgfx::ListEntry& e : list.entries) {
        const std::string file = resolve(e.file);
        if (lower_extension(file) != "png") return fail(list_path + ":" + std::to_string(e.line), "a graphic must be a PNG file");
        std::vector<uint8_t> bytes;
        Image img;
        std::string why = read_file(file, &bytes);
        if (why.empty()) why = qgfx::read_png(bytes, &img);
        if (!why.empty()) return fail(file, why);
        img.code = e.code;
        img.name = e.name;
        // The folder is dropped and the rest cut to the 12 bytes allowed for this field:
        // "art/background1.png" is stored as "background1.".
        img.file_name = base_name(e.file).substr(0, 12);
        img.points = e.points;
        members.push_back(std::move(img));
    }
    // Without a palette line in the list, the first graphic decides the colours of the collection,
    // so the order of the list matters.
    qgfx::Palette palette = members[0].palette;
    if (!list.palette_file.empty()) {
        Image source;
        std::string file;
        if (std::string why = read_picture(resolve(list.palette_file), true, &source, &file); !why.empty())
            return fail(file, why);
        palette = source.palette;
    }
    // This needs a second loop because the palette is settled only after the first graphic has
    // been read. Members were added one for one in list order, so index i also finds the entry
    // whose file is named in a refusal.
    for (size_t i = 0; i < members.size(); ++i)
        if (std::string why = adopt_palette(palette, &members[i]); !why.empty())
            return fail(resolve(list.entries[i].file), why);
    // The output is touched only here, after every graphic has been read and matched to the
    // palette, so an earlier failure leaves an existing collection alone.
    if (std::string why = write_file(out, qgfx::write_fpg(palette, members)); !why.empty()) return fail(out, why);
    return 0;
}

std::string points_text(const std::vector<qgfx::Point>& points)
{
    if (points.empty()) return "no control points";
    std::string s = "points";
    for (const qgfx::Point& p : points)
        s += p.x == 0xFFFF ? " -" : " " + std::to_string(p.x) + "," + std::to_string(p.y);
    return s;
}

std::string size_text(const Image& img) { return std::to_string(img.width) + " x " + std::to_string(img.height); }

int list_file(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (std::string why = read_file(path, &bytes); !why.empty()) return fail(path, why);
    // The kind comes from the content here, not from the extension as in convert. Fonts are tested
    // first because sniff has no answer for them, and the size test keeps memcmp inside the data.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "fnt\x1a", 4) == 0) return list_font(path, bytes);
    const std::string kind = qgfx::sniff(bytes);
    Image img;
    std::string why;
    if (kind == "fpg") {
        qgfx::Fpg fpg;
        if (why = qgfx::read_fpg(bytes, &fpg); !why.empty()) return fail(path, why);
        std::printf("%s: FPG collection, %zu graphics\n", path.c_str(), fpg.members.size());
        for (size_t i = 0; i < fpg.members.size(); ++i) {
            const Image& m = fpg.members[i];
            std::printf("%4d  %s  \"%s\"  %s  %s%s\n", m.code, size_text(m).c_str(), m.name.c_str(),
                        m.file_name.empty() ? "-" : m.file_name.c_str(), points_text(m.points).c_str(),
                        fpg.replaced[i] ? "  (replaced by a later entry)" : "");
        }
    } else if (kind == "map") {
        if (why = qgfx::read_map(bytes, &img); !why.empty()) return fail(path, why);
        std::printf("%s: MAP graphic, code %d, %s, %s\n", path.c_str(), img.code, size_text(img).c_str(),
                    points_text(img.points).c_str());
    } else if (kind == "pal") {
        qgfx::Palette palette;
        if (why = qgfx::read_pal(bytes, &palette); !why.empty()) return fail(path, why);
        std::printf("%s: PAL palette, 256 colours\n", path.c_str());
    } else if (kind == "png") {
        if (why = qgfx::read_png(bytes, &img); !why.empty()) return fail(path, why);
        std::printf("%s: palettised PNG, %s\n", path.c_str(), size_text(img).c_str());
    } else if (kind == "pcx") {
        if (why = qgfx::read_pcx(bytes, &img); !why.empty()) return fail(path, why);
        std::printf("%s: PCX image, %s\n", path.c_str(), size_text(img).c_str());
    } else {
        return fail(path, "not a graphic file (FPG, MAP, PCX, PAL, PNG or FNT)");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The program's own name is left out, so the counts below are those of the user's arguments.
    // Each command needs its exact count, and anything else falls through to the usage text.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") return tool::print_version("qgfx");
    if (args.size() == 2 && args[0] == "--list") return list_file(args[1]);
    if (args.size() == 3 && args[0] == "convert") return convert(args[1], args[2]);
    if (args.size() == 3 && args[0] == "fpg") return build_fpg(args[1], args[2]);
    return usage(args.empty() ? "no command" : "unknown command or wrong number of arguments");
}
