// qgfx end to end. Inputs are written and outputs read with libpng directly
// and by byte offsets, never with the tool's own readers, so that a fault
// shared by a reader and a writer of the tool still shows.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// What read_png found. Pixels run row by row from the top without padding, so the index at x, y is
// pixels[y * w + x]. A file that cannot be opened leaves both sizes 0 and both vectors empty.
struct Png {
    int w = 0, h = 0;
    Bytes pixels;   // one index per pixel
    Bytes palette;  // 3 bytes per entry, as many entries as PLTE holds
};

// Each test has a folder of its own, as CTest runs them in parallel.
std::string work_folder()
{
    // The results of both mkdir calls are ignored, since the folders exist from the second call on
    // and this function runs for each path a test asks for.
    mkdir(QGFX_WORK, 0755);
    // current_test_info() is null outside a running test, so these helpers must be called from
    // within one. The suite's name is not part of the folder, so test names have to differ between
    // suites as well.
    const std::string folder =
        std::string(QGFX_WORK) + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(folder.c_str(), 0755);
    return folder;
}

std::string work(const std::string& name) { return work_folder() + "/" + name; }

Bytes read_bytes(const std::string& path)
{
    // A missing file gives an empty vector and no failure. Tests that index into the result
    // therefore check its size with an ASSERT first.
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void write_bytes(const std::string& path, const Bytes& b)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

bool exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Writes a PNG of any colour type; for palettised ones `pixels` holds
// indexes, packed here to the bit depth.
void write_png(const std::string& path, int w, int h, int colour_type, int depth, const Bytes& pixels,
               const Bytes& palette = {})
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // In a helper an ASSERT returns from the helper alone; the test that called it carries on with
    // the failure recorded.
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, depth, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    // Takes the palette in groups of three and leaves out an incomplete group at the end. With no
    // palette given, no PLTE chunk is written, which suits the grey and true-colour pictures.
    for (size_t i = 0; i + 2 < palette.size(); i += 3) colours.push_back({palette[i], palette[i + 1], palette[i + 2]});
    if (!colours.empty()) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    // Grey and palettised pictures both have one value per pixel.
    const int channels = colour_type == PNG_COLOR_TYPE_RGB ? 3 : colour_type == PNG_COLOR_TYPE_RGBA ? 4 : 1;
    for (int y = 0; y < h; ++y) {
        // The row length in bytes is rounded up: 7 pixels take 1 byte at 1 bit, 2 bytes at 2 bits
        // and 4 bytes at 4 bits. The row starts as zeros because the values are ORed into it.
        Bytes row((w * channels * depth + 7) / 8, 0);
        for (int x = 0; x < w * channels; ++x) {
            const uint8_t v = pixels[y * w * channels + x];
            const int bit = x * depth;
            // PNG puts the leftmost pixel in the highest bits. At depth 2, pixel 1 begins at bit 2
            // and is shifted left by 8 - 2 - 2 = 4; at depth 8 the shift is 0. Values are not
            // masked, so one too large for the depth would spill into its neighbour.
            row[bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

Png read_png(const std::string& path)
{
    Png out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // The empty result makes the caller's comparison of sizes or pixels fail, so no check is made
    // here.
    if (!f) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
    // Spreads 1, 2 and 4 bit indexes out to one byte each. It has to be set before
    // png_read_update_info, and the rows read below rely on it, as their stride is one byte per
    // pixel.
    png_set_packing(png);
    png_read_update_info(png, info);
    out.w = static_cast<int>(png_get_image_width(png, info));
    out.h = static_cast<int>(png_get_image_height(png, info));
    out.pixels.resize(out.w * out.h);
    for (int y = 0; y < out.h; ++y) png_read_row(png, out.pixels.data() + y * out.w, nullptr);
    png_colorp colours;
    // Starting from 0 lets the loop below do nothing for a file without a PLTE chunk, where
    // colours is not set.
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    for (int i = 0; i < count; ++i) out.palette.insert(out.palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return out;
}

// The result of one run. The status is the program's exit code, or -1 when it did not end by
// exiting, for example after a signal.
struct Outcome {
    int status;
    std::string out, err;
};

// Runs qgfx with `args` (already quoted where needed) in the work folder.
Outcome qgfx(const std::string& args)
{
    // Both streams go to files in the test's folder, and each run overwrites those of the run
    // before.
    const std::string out = work("stdout.txt"), err = work("stderr.txt");
    // The cd makes plain file names in the arguments refer to the test's folder, so messages can
    // be compared without any path. The folder and program are put in single quotes and must not
    // contain one themselves; the arguments reach the shell as they are.
    const std::string command = "cd '" + work_folder() + "' && '" + QGFX_PROGRAM + "' " + args + " >'" +
                                out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    const Bytes o = read_bytes(out), e = read_bytes(err);
    // system() returns a wait status and not the exit code, and WEXITSTATUS has a meaning only
    // when WIFEXITED holds.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(o.begin(), o.end()), std::string(e.begin(), e.end())};
}

// Reads a little-endian number: the bytes E8 03 give 0xE8 | 0x03 << 8 = 1000. The position is not
// checked, so the caller must know that the bytes are there.
uint32_t le16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }
// le16 returns an unsigned 32-bit value, so shifting the upper half by 16 cannot run into a sign
// bit.
uint32_t le32(const Bytes& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// A palette whose components use all 8 bits, so that the low two bits are
// seen to be dropped: colour i is (255 - i, i, i * 37 mod 256).
Bytes test_palette(int count = 256)
{
    // The colours stay distinct even in 6 bits, which matching by colour relies on. Neighbours
    // that share i >> 2 differ by 37, 74 or 111 in the third component, far more than the two
    // dropped bits can hide. Colour 7, for example, is (248, 7, 3), as 7 * 37 = 259 wraps to 3.
    Bytes p;
    for (int i = 0; i < count; ++i)
        p.insert(p.end(), {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i), static_cast<uint8_t>(i * 37)});
    return p;
}

// The palette to expect in a PNG made from a format with 6-bit components: 255 becomes 63 * 4 =
// 252, and 7 becomes 4. White therefore does not return as 255.
Bytes times4_of_6bit(const Bytes& p)
{
    Bytes q;
    for (const uint8_t c : p) q.push_back(static_cast<uint8_t>((c >> 2) * 4));
    return q;
}

// An asymmetric 5 x 4 picture: an "F" with a foot, no mirror or swapped
// axis leaves it unchanged.
const int kW = 5, kH = 4;
// Stored row by row. The indexes include both ends of the range, 0 and 255.
const Bytes kF = {
    0, 7, 7, 7, 200,  //
    0, 7, 0, 0, 0,    //
    0, 7, 7, 0, 0,    //
    9, 7, 0, 0, 255,  //
};

TEST(QgfxConvert, PngToMapKeepsPixelsAndDropsTheLowPaletteBits)
{
    write_png(work("f.png"), kW, kH, PNG_COLOR_TYPE_PALETTE, 8, kF, test_palette());
    ASSERT_EQ(qgfx("convert f.png f.map").status, 0);
    const Bytes map = read_bytes(work("f.map"));
    // The size without pixels is 48 bytes of header, 768 of palette, 16 blocks of 36 and a 2-byte
    // point count: 48 + 768 + 576 + 2 = 1394. The ASSERT also guards the fixed offsets read below.
    ASSERT_EQ(map.size(), 1394u + kW * kH);
    // The length is passed because the literal contains zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(std::string(map.begin(), map.begin() + 8), std::string("map\x1a\r\n\0\0", 8));
    EXPECT_EQ(le16(map, 8), unsigned(kW));
    EXPECT_EQ(le16(map, 10), unsigned(kH));
    EXPECT_EQ(le32(map, 12), 1u);
    const Bytes pal = test_palette();
    for (int i = 0; i < 768; ++i) ASSERT_EQ(map[48 + i], pal[i] >> 2) << "component " << i;
    // The 16 blocks between palette and point count each hold the bytes 16, 0, 0, 0 and then 32
    // copies of the block's first colour, 16 * block. Block 15 starts at 816 + 540 = 1356, holds
    // 240s and ends at 1392.
    for (int block = 0; block < 16; ++block) {
        const size_t at = 816 + 36 * block;
        EXPECT_EQ(map[at], 16);
        EXPECT_EQ(map[at + 1] | map[at + 2] | map[at + 3], 0);
        for (int k = 4; k < 36; ++k) ASSERT_EQ(map[at + k], 16 * block);
    }
    // The number of control points. It is 0, so the pixels follow at once.
    EXPECT_EQ(le16(map, 1392), 0u);
    EXPECT_EQ(Bytes(map.begin() + 1394, map.end()), kF);

    ASSERT_EQ(qgfx("convert f.map back.png").status, 0);
    const Png back = read_png(work("back.png"));
    EXPECT_EQ(back.w, kW);
    EXPECT_EQ(back.h, kH);
    EXPECT_EQ(back.pixels, kF);
    EXPECT_EQ(back.palette, times4_of_6bit(pal));
}

TEST(QgfxConvert, PalettisedPngsOfEveryBitDepthAndShortPalettes)
{
    for (const int depth : {1, 2, 4, 8}) {
        SCOPED_TRACE(testing::Message() << depth << " bits");
        // Gives 2, 4, 16 and 16 colours, so the 8-bit picture has a palette far shorter than its
        // depth allows.
        const int colours = 1 << std::min(depth, 4);
        Bytes pixels;
        for (int i = 0; i < 7 * 3; ++i) pixels.push_back(static_cast<uint8_t>((i * 5 + i / 7) % colours));
        // A width of 7 is no multiple of the 8, 4 or 2 pixels that share a byte at the lower
        // depths, so those rows end inside a byte.
        write_png(work("depth.png"), 7, 3, PNG_COLOR_TYPE_PALETTE, depth, pixels, test_palette(colours));
        ASSERT_EQ(qgfx("convert depth.png depth.map").status, 0);
        const Bytes map = read_bytes(work("depth.map"));
        ASSERT_EQ(map.size(), 1394u + 21);
        EXPECT_EQ(Bytes(map.begin() + 1394, map.end()), pixels);
        const Bytes pal = test_palette(colours);
        // Colours that the PNG does not define must be black in the MAP. With 16 colours the first
        // 48 components come from the file and the other 720 are 0.
        for (size_t i = 0; i < 768; ++i) ASSERT_EQ(map[48 + i], i < pal.size() ? pal[i] >> 2 : 0) << i;
    }
}

// The encoder's runs: within a row, at most 63 long, single bytes below 64
// as themselves.
TEST(QgfxConvert, PngToPcxEncodesRunsAndKeepsTheFullPalette)
{
    Bytes pixels = {5, 5, 200};
    pixels.resize(3 + 100, 0);
    Bytes row2(100, 7);
    // The picture tested: row 0 is 5 5 200 63 64 and then 95 zeros, row 1 is 100 sevens.
    Bytes image(100 * 2, 0);
    std::copy(pixels.begin(), pixels.begin() + 3, image.begin());
    image[3] = 63;
    image[4] = 64;
    std::copy(row2.begin(), row2.end(), image.begin() + 100);
    write_png(work("runs.png"), 100, 2, PNG_COLOR_TYPE_PALETTE, 8, image, test_palette());
    ASSERT_EQ(qgfx("convert runs.png runs.pcx").status, 0);
    const Bytes pcx = read_bytes(work("runs.pcx"));
    // Makes sure that the header, the palette with its marker byte and some image data are there
    // before the iterators below cut the file up.
    ASSERT_GT(pcx.size(), 128u + 769);
    EXPECT_EQ(pcx[0], 10);
    EXPECT_EQ(pcx[1], 5);
    EXPECT_EQ(pcx[2], 1);
    EXPECT_EQ(pcx[3], 8);
    // The PCX header holds the last column and row and not the size, so 100 x 2 is stored as 99
    // and 1.
    EXPECT_EQ(le16(pcx, 8), 99u);
    EXPECT_EQ(le16(pcx, 10), 1u);
    EXPECT_EQ(pcx[65], 1);
    EXPECT_EQ(le16(pcx, 66), 100u);
    const Bytes data(pcx.begin() + 128, pcx.end() - 769);
    // A run is written as 0xC0 plus its length, then the value. 200 needs a run of one, as it
    // would otherwise read as a run length itself, and 64 is written the same way. The 95 zeros
    // split into 0xFF (63) and 0xE0 (32), the 100 sevens into 0xFF and 0xE5 (37). Zeros and sevens
    // do not share a run across the row end.
    const Bytes wanted = {0xC2, 5, 0xC1, 200, 63, 0xC1, 64, 0xFF, 0, 0xE0, 0,  // 5 5 200 63 64, 63 + 32 zeros
                          0xFF, 7, 0xE5, 7};                                  // 63 + 37 sevens
    EXPECT_EQ(data, wanted);
    // The marker byte in front of the 768 palette bytes that close the file.
    EXPECT_EQ(pcx[pcx.size() - 769], 12);
    EXPECT_EQ(Bytes(pcx.end() - 768, pcx.end()), test_palette());

    ASSERT_EQ(qgfx("convert runs.pcx runs-back.png").status, 0);
    const Png back = read_png(work("runs-back.png"));
    EXPECT_EQ(back.pixels, image);
    EXPECT_EQ(back.palette, test_palette());  // PCX and PNG both keep 8 bits
}

// A PCX from another writer: 7 pixels wide with 8 bytes per line, a run
// that ends each line with the padding byte, and one plain line.
TEST(QgfxConvert, PcxLinePaddingIsDroppedAndPcxToMapHalvesThePaletteTwice)
{
    Bytes pcx(128, 0);
    pcx[0] = 10;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    pcx[8] = 6;   // xmax
    pcx[10] = 1;  // ymax
    pcx[65] = 1;
    pcx[66] = 8;  // bytes per line
    // Each line unpacks to 8 bytes, of which the picture uses 7. 0xC3 gives three sixes, the last
    // being padding; 0xC8 gives eight nines, the last dropped too. The closing 12 is the marker
    // before the palette.
    const Bytes data = {1, 2, 3, 4, 5, 0xC3, 6,        // 1 2 3 4 5 6 6 + pad 6
                        0xC8, 9,                       // 9 x 7 + pad
                        12};
    pcx.insert(pcx.end(), data.begin(), data.end());
    const Bytes pal = test_palette();
    pcx.insert(pcx.end(), pal.begin(), pal.end());
    write_bytes(work("other.pcx"), pcx);
    ASSERT_EQ(qgfx("convert other.pcx other.map").status, 0);
    const Bytes map = read_bytes(work("other.map"));
    ASSERT_EQ(map.size(), 1394u + 14);
    EXPECT_EQ(Bytes(map.begin() + 1394, map.end()), (Bytes{1, 2, 3, 4, 5, 6, 6, 9, 9, 9, 9, 9, 9, 9}));
    for (int i = 0; i < 768; ++i) ASSERT_EQ(map[48 + i], pal[i] >> 2) << i;
    const Outcome list = qgfx("--list other.pcx");
    EXPECT_EQ(list.out, "other.pcx: PCX image, 7 x 2\n");
}

TEST(QgfxConvert, PalettesBothWays)
{
    write_png(work("p.png"), kW, kH, PNG_COLOR_TYPE_PALETTE, 8, kF, test_palette());
    ASSERT_EQ(qgfx("convert p.png p.pal").status, 0);
    const Bytes pal = read_bytes(work("p.pal"));
    // A PAL file is 8 bytes of signature, 768 of palette and the same 16 blocks of 36 bytes as in
    // a MAP: 8 + 768 + 576 = 1352.
    ASSERT_EQ(pal.size(), 1352u);
    EXPECT_EQ(std::string(pal.begin(), pal.begin() + 7), std::string("pal\x1a\r\n\0", 7));
    for (int i = 0; i < 768; ++i) ASSERT_EQ(pal[8 + i], test_palette()[i] >> 2) << i;

    ASSERT_EQ(qgfx("convert p.pal swatch.png").status, 0);
    const Png swatch = read_png(work("swatch.png"));
    ASSERT_EQ(swatch.w, 16);
    ASSERT_EQ(swatch.h, 16);
    // A palette turned into a picture is a 16 x 16 chart in which the pixel at position i has
    // colour i, so colour 17 stands in row 1, column 1.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(swatch.pixels[i], i);
    EXPECT_EQ(swatch.palette, times4_of_6bit(test_palette()));
}

// Collections: the list's codes, names and points land in the entries, a
// second PNG with the same colours in another order is given the
// collection's indexes, and members come back out.
TEST(QgfxFpg, BuildsFromAListAndTakesMembersBackOut)
{
    write_png(work("hero.png"), kW, kH, PNG_COLOR_TYPE_PALETTE, 8, kF, test_palette());
    // coin.png: colour k of its palette is colour 255 - k of the collection's.
    Bytes reversed;
    for (int k = 0; k < 256; ++k) {
        // The copy is held in a variable because both iterators passed to insert must come from
        // the same vector.
        const Bytes p = test_palette();
        reversed.insert(reversed.end(), p.begin() + 3 * (255 - k), p.begin() + 3 * (255 - k) + 3);
    }
    write_png(work("coin.png"), 3, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 250, 0, 1}, reversed);
    // The stream is a temporary, closed at the end of the statement, so the list is completely on
    // disk before qgfx reads it. A comment, a blank line and a tab as separator are part of the
    // input.
    std::ofstream(work("set.lst")) << "# a test collection\n\n"
                                      "12 hero.png \"the hero\" 2,3 - 4,0\n"
                                      "700\tcoin.png\n";
    const Outcome built = qgfx("fpg set.fpg set.lst");
    ASSERT_EQ(built.status, 0) << built.err;
    const Bytes fpg = read_bytes(work("set.fpg"));
    ASSERT_EQ(std::string(fpg.begin(), fpg.begin() + 7), std::string("fpg\x1a\r\n\0", 7));
    for (int i = 0; i < 768; ++i) ASSERT_EQ(fpg[8 + i], test_palette()[i] >> 2) << i;
    // The entries follow the signature, the palette and the 16 blocks: 8 + 768 + 576.
    size_t at = 1352;
    EXPECT_EQ(le32(fpg, at), 12u);
    // An entry's length covers all of it: 64 bytes of fixed fields, 3 points of 4 bytes and 20
    // pixels, 96 in all. The second entry therefore starts at 1352 + 96 = 1448.
    const size_t first = 64 + 3 * 4 + kW * kH;
    EXPECT_EQ(le32(fpg, at + 4), first);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&fpg[at + 8])), "the hero");
    // The file name field has 12 bytes, from 40 to 52, where the width begins. Just the 8
    // characters of the name are compared.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&fpg[at + 40]), 8), "hero.png");
    EXPECT_EQ(le32(fpg, at + 52), unsigned(kW));
    EXPECT_EQ(le32(fpg, at + 56), unsigned(kH));
    EXPECT_EQ(le32(fpg, at + 60), 3u);
    // Points are pairs of 16-bit numbers. The one given as - in the list is stored with all four
    // bytes 255, so the point after it keeps its place.
    EXPECT_EQ(Bytes(fpg.begin() + at + 64, fpg.begin() + at + 76), (Bytes{2, 0, 3, 0, 255, 255, 255, 255, 4, 0, 0, 0}));
    EXPECT_EQ(Bytes(fpg.begin() + at + 76, fpg.begin() + at + first), kF);
    at += first;
    EXPECT_EQ(le32(fpg, at), 700u);
    EXPECT_EQ(le32(fpg, at + 60), 0u);
    // Colour k of the coin is colour 255 - k of the collection, so 1, 2 and 250 become 254, 253
    // and 5. Index 0 stays 0 and does not become 255, although its colour is found there: it is
    // kept by number and not matched by colour.
    EXPECT_EQ(Bytes(fpg.begin() + at + 64, fpg.end()), (Bytes{0, 254, 253, 5, 0, 254}));

    const Outcome list = qgfx("--list set.fpg");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out,
              "set.fpg: FPG collection, 2 graphics\n"
              "  12  5 x 4  \"the hero\"  hero.png  points 2,3 - 4,0\n"
              " 700  3 x 2  \"\"  coin.png  no control points\n");

    ASSERT_EQ(qgfx("convert set.fpg:12 hero-again.png").status, 0);
    const Png hero = read_png(work("hero-again.png"));
    EXPECT_EQ(hero.pixels, kF);
    EXPECT_EQ(hero.palette, times4_of_6bit(test_palette()));
    ASSERT_EQ(qgfx("convert set.fpg:12 hero.map").status, 0);
    const Bytes map = read_bytes(work("hero.map"));
    // The MAP carries the member's control points along: 1394 + 3 * 4 + 20 = 1426 bytes. The
    // listing below shows it with code 1, not with the code 12 it had in the collection.
    ASSERT_EQ(map.size(), 1394u + 12 + kW * kH);
    EXPECT_EQ(le16(map, 1392), 3u);
    EXPECT_EQ(qgfx("--list hero.map").out, "hero.map: MAP graphic, code 1, 5 x 4, points 2,3 - 4,0\n");
}

// Hand-made collection: two entries with code 3; the game finds the later.
TEST(QgfxFpg, ALaterEntryWithTheSameCodeIsTheOneTakenOut)
{
    Bytes fpg = {'f', 'p', 'g', 0x1A, 0x0D, 0x0A, 0x00, 0x00};
    fpg.resize(1352, 0);
    for (const uint8_t colour : {4, 5}) {
        // Code 3 and length 65. The 44 zero bytes added next are the empty name (32) and file name
        // (12); size, point count and one pixel take the last 13, so 8 + 44 + 13 = 65.
        const Bytes entry = {3, 0, 0, 0, 65, 0, 0, 0};
        fpg.insert(fpg.end(), entry.begin(), entry.end());
        fpg.resize(fpg.size() + 44, 0);
        fpg.insert(fpg.end(), {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, colour});
    }
    fpg.insert(fpg.end(), {0, 0, 0, 0});  // code 0 ends the list
    write_bytes(work("twice.fpg"), fpg);
    ASSERT_EQ(qgfx("convert twice.fpg:3 twice.png").status, 0);
    // The entries differ in their single pixel, 4 in the first and 5 in the second, so this value
    // tells which one was taken.
    EXPECT_EQ(read_png(work("twice.png")).pixels, Bytes{5});
    EXPECT_EQ(qgfx("--list twice.fpg").out,
              "twice.fpg: FPG collection, 2 graphics\n"
              "   3  1 x 1  \"\"  -  no control points  (replaced by a later entry)\n"
              "   3  1 x 1  \"\"  -  no control points\n");
}

// Starts a hand-made file: three letters of kind, the rest of the 8-byte signature, then zeros up
// to size. A size below 8 would cut the signature. Fields not set afterwards read as 0, such as a
// MAP's point count.
Bytes header(const char* kind, size_t size)
{
    Bytes b = {static_cast<uint8_t>(kind[0]), static_cast<uint8_t>(kind[1]), static_cast<uint8_t>(kind[2]), 0x1A, 0x0D,
               0x0A, 0x00, 0x00};
    b.resize(size, 0);
    return b;
}

// Every refusal: status, the whole "file: reason" line, and no output file.
TEST(QgfxRefusals, BadInputsAreReportedAndLeaveNoOutput)
{
    write_png(work("rgb.png"), 2, 2, PNG_COLOR_TYPE_RGB, 8, Bytes(12, 9));
    write_png(work("grey.png"), 2, 2, PNG_COLOR_TYPE_GRAY, 8, Bytes(4, 9));
    write_png(work("rgba.png"), 2, 2, PNG_COLOR_TYPE_RGBA, 8, Bytes(16, 9));
    write_png(work("ok.png"), kW, kH, PNG_COLOR_TYPE_PALETTE, 8, kF, test_palette());
    Bytes cut = read_bytes(work("ok.png"));
    // The last 12 bytes of a PNG are its IEND chunk, so 20 bytes also take the end of the chunk
    // before it.
    cut.resize(cut.size() - 20);
    write_bytes(work("cut.png"), cut);
    // Five bytes are fewer than the 8-byte PNG signature, so convert reports this file as cut
    // short too.
    write_bytes(work("text.png"), Bytes{'h', 'e', 'l', 'l', 'o'});
    Bytes map = header("map", 1394);
    map[8] = 10;
    map[10] = 10;  // 10 x 10 needs 100 pixel bytes, there are 2
    map.resize(1396, 1);
    write_bytes(work("short.map"), map);
    Bytes fpg = header("fpg", 1352);
    // The entry begins at 1352 and claims to end at 2352, while the file ends at 1352 + 68 = 1420.
    fpg.insert(fpg.end(), {1, 0, 0, 0, 0xE8, 0x03, 0, 0});  // code 1, length 1000
    fpg.resize(fpg.size() + 44, 0);
    fpg.insert(fpg.end(), {2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4});
    write_bytes(work("long.fpg"), fpg);
    // A reader that steps from entry to entry by the length would stay on this one. The entry
    // needs 64 bytes and one pixel, hence the 65 in the message.
    Bytes zero_length = header("fpg", 1352);
    zero_length.insert(zero_length.end(), {1, 0, 0, 0, 0, 0, 0, 0});
    zero_length.resize(zero_length.size() + 44, 0);
    zero_length.insert(zero_length.end(), {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1});
    write_bytes(work("zero.fpg"), zero_length);
    // The 800 bytes after the header are more than the 769 a palette and its marker take, so the
    // file is not refused for being short.
    Bytes pcx4(128 + 800, 0);
    pcx4[2] = 1;
    pcx4[3] = 4;
    pcx4[65] = 1;
    write_bytes(work("four.pcx"), pcx4);
    Bytes pcx24 = pcx4;   // a true-colour PCX as image editors write it
    pcx24[0] = 10;
    pcx24[3] = 8;
    pcx24[65] = 3;
    write_bytes(work("rgb.pcx"), pcx24);
    Bytes nopal(128, 0);
    nopal[2] = 1;
    nopal[3] = 8;
    nopal[65] = 1;
    nopal[66] = 1;
    // The zero xmax and ymax mean a picture of 1 x 1. The 7 is its pixel and the 12 the palette
    // marker.
    nopal.insert(nopal.end(), {7, 12, 1, 2, 3});  // 1 x 1, then only 3 palette bytes
    write_bytes(work("nopal.pcx"), nopal);
    Bytes endless(128, 0);
    endless[2] = 1;
    endless[3] = 8;
    endless[8] = 9;
    endless[65] = 1;
    endless[66] = 10;
    // The line needs 10 bytes. The first run gives five, and the second has a length but no value
    // after it.
    endless.insert(endless.end(), {0xC5, 1, 0xC5});  // data ends inside a run
    write_bytes(work("endless.pcx"), endless);
    write_bytes(work("short.pal"), header("pal", 500));

    // One command and what it must leave behind. output is null for commands that have no output
    // file to look for.
    struct Case {
        const char* args;
        int status;
        const char* err;  // the first line of standard error
        const char* output;
    };
    // Status 2 stands for a bad command line, here an unknown output kind or too few arguments; a
    // refused input gives 1, even when its kind is unknown. ok.gif does not exist, yet its
    // extension is what gets reported. For long.fpg:5 the broken first entry is reported before
    // the missing code.
    const Case cases[] = {
        {"convert rgb.png o1.map", 1,
         "rgb.png: not a palettised PNG (colour type 2); convert it to 256 colours first", "o1.map"},
        {"convert grey.png o2.map", 1,
         "grey.png: not a palettised PNG (colour type 0); convert it to 256 colours first", "o2.map"},
        {"convert rgba.png o3.pal", 1,
         "rgba.png: not a palettised PNG (colour type 6); convert it to 256 colours first", "o3.pal"},
        {"convert cut.png o4.map", 1, "cut.png: not a readable PNG (file cut short)", "o4.map"},
        {"convert text.png o5.map", 1, "text.png: not a readable PNG (file cut short)", "o5.map"},
        {"convert short.map o6.png", 1,
         "short.map: MAP file cut short: 10 x 10 with 0 control points needs 1494 bytes, it has 1396", "o6.png"},
        {"convert long.fpg:1 o7.png", 1,
         "long.fpg: entry at offset 1352 (code 1): its length 1000 runs past the end of the file", "o7.png"},
        {"convert zero.fpg:1 o8.png", 1,
         "zero.fpg: entry at offset 1352 (code 1): its length 0 is less than its 65 bytes of header, points and "
         "pixels",
         "o8.png"},
        {"convert four.pcx o9.png", 1,
         "four.pcx: not an 8-bit run-length PCX image with one colour plane (encoding 1, 4 bits, 1 planes)", "o9.png"},
        {"convert nopal.pcx o10.png", 1, "nopal.pcx: no 768-byte palette after the image data", "o10.png"},
        {"convert endless.pcx o11.png", 1, "endless.pcx: image data ends inside a run", "o11.png"},
        {"convert short.pal o12.png", 1, "short.pal: PAL file cut short (500 bytes, the palette needs 776)",
         "o12.png"},
        {"convert short.map o13.map", 1,
         "short.map: MAP file cut short: 10 x 10 with 0 control points needs 1494 bytes, it has 1396", "o13.map"},
        {"convert missing.png o14.map", 1, "missing.png: cannot be read (No such file or directory)", "o14.map"},
        {"convert ok.png o15.bmp", 2, "qgfx: o15.bmp: unknown kind of output (use .png, .map, .pcx or .pal)",
         "o15.bmp"},
        {"convert ok.gif o16.map", 1, "ok.gif: unknown kind of file (use .png, .map, .pcx, .pal or GAME.fpg:CODE)",
         "o16.map"},
        {"convert long.fpg:5 o17.png", 1,
         "long.fpg: entry at offset 1352 (code 1): its length 1000 runs past the end of the file", "o17.png"},
        {"convert rgb.png", 2, "qgfx: unknown command or wrong number of arguments", nullptr},
        {"--list text.png", 1, "text.png: not a graphic file (FPG, MAP, PCX, PAL, PNG or FNT)", nullptr},
        {"--list rgb.pcx", 1,
         "rgb.pcx: not an 8-bit run-length PCX image with one colour plane (encoding 1, 8 bits, 3 planes)", nullptr},
        {"convert rgb.pcx o18.png", 1,
         "rgb.pcx: not an 8-bit run-length PCX image with one colour plane (encoding 1, 8 bits, 3 planes)", "o18.png"},
        {"--list rgb.png", 1, "rgb.png: not a palettised PNG (colour type 2); convert it to 256 colours first",
         nullptr},
        {"--list long.fpg", 1,
         "long.fpg: entry at offset 1352 (code 1): its length 1000 runs past the end of the file", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = qgfx(c.args);
        EXPECT_EQ(r.status, c.status);
        // Just the first line counts, as more text may follow it. Without a line end, find gives
        // npos and substr keeps the whole string.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
        if (c.output) {
            EXPECT_FALSE(exists(work(c.output)));
        }
    }
}

// Members that are not there, and lists that are wrong: "list:line: reason".
TEST(QgfxRefusals, CollectionListsAndMembers)
{
    write_png(work("a.png"), kW, kH, PNG_COLOR_TYPE_PALETTE, 8, kF, test_palette());
    // The one pixel uses colour 1, (1,2,3). The colours of a.png do not contain it, in 8 bits or
    // in 6, so it has nothing to be matched with.
    write_png(work("odd.png"), 1, 1, PNG_COLOR_TYPE_PALETTE, 8, {1}, Bytes{0, 0, 0, 1, 2, 3});
    write_png(work("rgb2.png"), 1, 1, PNG_COLOR_TYPE_RGB, 8, Bytes{1, 2, 3});
    std::ofstream(work("good.lst")) << "1 a.png\n";
    // The cases with a null list need this collection. Its single member has code 1, so code 2 is
    // missing.
    ASSERT_EQ(qgfx("fpg good.fpg good.lst").status, 0);
    struct Case {
        const char* list;  // contents of the list; null: use good.fpg
        const char* args;
        const char* err;
    };
    const Case cases[] = {
        {nullptr, "convert good.fpg:2 m.png", "good.fpg: no graphic with code 2"},
        {nullptr, "convert good.fpg m.png", "good.fpg: name one graphic of the collection as good.fpg:CODE"},
        {"1 a.png\n0 a.png\n", "fpg x.fpg bad.lst", "bad.lst:2: graphic code 0 is not 1..999"},
        {"1000 a.png\n", "fpg x.fpg bad.lst", "bad.lst:1: graphic code 1000 is not 1..999"},
        {"5 a.png\n\n5 a.png\n", "fpg x.fpg bad.lst", "bad.lst:3: graphic code 5 is listed twice"},
        {"1 a.png \"open\n", "fpg x.fpg bad.lst", "bad.lst:1: name without its closing quote"},
        {"1 a.png 3;4\n", "fpg x.fpg bad.lst", "bad.lst:1: control point 3;4 is not X,Y (or - for an unset point)"},
        {"1 a.png 70000,0\n", "fpg x.fpg bad.lst",
         "bad.lst:1: control point 70000,0 is not X,Y (or - for an unset point)"},
        {"1\n", "fpg x.fpg bad.lst", "bad.lst:1: graphic code 1 has no file"},
        {"1 a.png \"123456789012345678901234567890123\"\n", "fpg x.fpg bad.lst", "bad.lst:1: name longer than 32 bytes"},
        {"# nothing\n", "fpg x.fpg bad.lst", "bad.lst: the list names no graphic"},
        {"palette\n1 a.png\n", "fpg x.fpg bad.lst", "bad.lst:1: palette needs one file"},
        {"1 a.map\n", "fpg x.fpg bad.lst", "bad.lst:1: a graphic must be a PNG file"},
        {"1 gone.png\n", "fpg x.fpg bad.lst", "gone.png: cannot be read (No such file or directory)"},
        {"1 a.png\n2 rgb2.png\n", "fpg x.fpg bad.lst",
         "rgb2.png: not a palettised PNG (colour type 2); convert it to 256 colours first"},
        {"1 a.png\n2 odd.png\n", "fpg x.fpg bad.lst", "odd.png: colour 1 (1,2,3) is not in the collection's palette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args + std::string(" with ") + (c.list ? c.list : "good.fpg"));
        // Replaces the list of the case before; the temporary stream is closed, and the file
        // complete, before the command runs.
        if (c.list) std::ofstream(work("bad.lst")) << c.list;
        const Outcome r = qgfx(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
        // Both possible outputs are checked in every case, as no command in the table may create
        // either.
        EXPECT_FALSE(exists(work("x.fpg")));
        EXPECT_FALSE(exists(work("m.png")));
    }
}

// The worked example of docs/qgfx.md, run as written. Its blocks are found
// by their info strings: "text hero.png" and "text coin.png" (the pictures as
// grids: . is colour 0, digits and letters are colours), "text sprites.lst"
// (the list), "sh" (the commands) and "text output" (what they print).
std::map<std::string, std::string> doc_blocks()
{
    // If the document cannot be opened the map stays empty, which the test notices when it asks
    // for the blocks it needs.
    std::ifstream f(QGFX_DOC);
    std::map<std::string, std::string> blocks;
    std::string line, info, body;
    bool inside = false;
    while (std::getline(f, line)) {
        // True when the line starts with a fence. The first fence stores the text after it as the
        // info string and clears the body; the next one files the body under that string. A later
        // block with the same info string replaces the earlier one, and a block without a closing
        // fence is not stored.
        if (line.rfind("```", 0) == 0) {
            if (inside) blocks[info] = body;
            else info = line.substr(3), body.clear();
            inside = !inside;
        } else if (inside) {
            body += line + "\n";
        }
    }
    return blocks;
}

void write_grid_png(const std::string& name, const std::string& grid, const Bytes& palette)
{
    std::istringstream in(grid);
    std::string row;
    Bytes pixels;
    int w = 0, h = 0;
    while (std::getline(in, row)) {
        // The width is taken from the last row read, so the rows of a grid must be equally long.
        w = static_cast<int>(row.size());
        ++h;
        // A dot is 0, a digit is its own value and letters go on from a = 10. An f is 15, the last
        // colour of the 16-colour palette used with these grids.
        for (const char c : row)
            pixels.push_back(c == '.' ? 0 : c <= '9' ? static_cast<uint8_t>(c - '0') : static_cast<uint8_t>(c - 'a' + 10));
    }
    write_png(work(name), w, h, PNG_COLOR_TYPE_PALETTE, 8, pixels, palette);
}

// BDF fonts: what may come before STARTFONT, and a real font that starts
// with a comment (console-cyrillic's vga.bdf; scripts/install-deps installs
// the package).
TEST(QgfxFonts, CommentsAndBlankLinesBeforeStartfont)
{
    // A font with one glyph, the letter A, 3 pixels wide and 5 high. The pixels are the top bits
    // of each hex byte: 40 is 010, A0 is 101 and E0 is 111.
    const std::string body =
        "STARTFONT 2.1\nFONT t\nSIZE 6 75 75\nFONTBOUNDINGBOX 4 6 0 -1\nSTARTPROPERTIES 2\nFONT_ASCENT 5\n"
        "FONT_DESCENT 1\nENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 666 0\nDWIDTH 4 0\n"
        "BBX 3 5 0 0\nBITMAP\n40\nA0\nE0\nA0\nA0\nENDCHAR\nENDFONT\n";
    struct Case {
        const char* what;
        std::string text;
        bool loads;
    };
    // Blank lines, lines of white space and COMMENT lines may stand before STARTFONT. Any other
    // word there refuses the font, even though a STARTFONT line follows.
    const Case cases[] = {
        {"nothing before", body, true},
        {"a comment", "COMMENT made by hand\n" + body, true},
        {"blank lines and comments", "\n  \nCOMMENT one\n\t\nCOMMENT two\n" + body, true},
        {"DOS line ends", "COMMENT one\r\n\r\n" + body, true},
        {"another word first", "FONT t\n" + body, false},
        {"only comments", "COMMENT one\n\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& text = c.text;
        write_bytes(work("f.bdf"), Bytes(text.begin(), text.end()));
        // The output has the same name in every case, so a font left by a case that loads would
        // make a later refusal look as if it had written one.
        std::remove(work("f.fnt").c_str());
        const Outcome r = qgfx("convert f.bdf f.fnt");
        if (c.loads) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(qgfx("--list f.fnt").out.find("FNT font, 1 glyphs"), std::string::npos);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "f.bdf: not a BDF font (no STARTFONT)");
            EXPECT_FALSE(exists(work("f.fnt")));
        }
    }
    const std::string vga = "/usr/share/doc/console-cyrillic/dosemu/vga.bdf";
    const Bytes real = read_bytes(vga);
    ASSERT_FALSE(real.empty()) << vga << " is missing: scripts/install-deps installs console-cyrillic";
    // The file is useful here only if it really begins with a comment, so that is checked first.
    ASSERT_EQ(std::string(real.begin(), real.begin() + 7), "COMMENT");
    // The path is quoted because the arguments go through the shell.
    const Outcome r = qgfx("convert '" + vga + "' vga.fnt");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string list = qgfx("--list vga.fnt").out;
    EXPECT_NE(list.find("FNT font, 256 glyphs"), std::string::npos) << list;
    EXPECT_NE(list.find("\n  65  A  8 x 16"), std::string::npos) << "a fixed 8 x 16 font";
}

TEST(QgfxDocs, TheWorkedExampleRunsAsWritten)
{
    auto blocks = doc_blocks();
    // The blocks are fetched with operator[] below, which would quietly create an empty one for a
    // missing name, so their presence is checked first.
    ASSERT_TRUE(blocks.count("text hero.png") && blocks.count("text coin.png") && blocks.count("text sprites.lst") &&
                blocks.count("sh") && blocks.count("text output"));
    write_grid_png("hero.png", blocks["text hero.png"], test_palette(16));
    write_grid_png("coin.png", blocks["text coin.png"], test_palette(16));
    std::ofstream(work("sprites.lst")) << blocks["text sprites.lst"];
    std::istringstream commands(blocks["sh"]);
    std::string line, printed;
    while (std::getline(commands, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The document writes the command as a reader would type it. The leading "qgfx " is
        // checked and cut off, since the helper puts the path of the tested program in its place.
        ASSERT_EQ(line.rfind("qgfx ", 0), 0u) << line;
        const Outcome r = qgfx(line.substr(5));
        ASSERT_EQ(r.status, 0) << line << "\n" << r.err;
        // Standard output is joined over all commands and compared once at the end, so the order
        // of the commands matters.
        printed += r.out;
    }
    EXPECT_EQ(printed, blocks["text output"]);
    // The coin taken back out of the collection is the coin put in.
    const Png coin = read_png(work("coin-again.png"));
    Png original = read_png(work("coin.png"));
    EXPECT_EQ(coin.pixels, original.pixels);
    // Both pictures use the same 16 colours, so the indexes above come back unchanged. Here the
    // first 16 * 3 = 48 palette bytes are compared, with the low two bits lost on the way through
    // the collection.
    EXPECT_EQ(Bytes(coin.palette.begin(), coin.palette.begin() + 48), times4_of_6bit(original.palette));
}

}  // namespace
