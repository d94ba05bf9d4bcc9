// The graphic loaders and built-ins, the image writers and
// convert_palette, with small files made by the tests, hostile ones included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/blocks.h"
#include "files/packfile.h"
#include "graphics/pcx.h"
#include "graphics_fixture.h"

namespace {

using Loaders = GraphicsFixture;

TEST_F(Loaders, FpgFillsTheFirstFreeEntry)
{
    // Neither entry gives pixels, so each is filled with its own code; graphic 7 therefore reads
    // back as two bytes of 7.
    write_file("a.fpg", fpg_bytes(test_palette(), {{5, 3, 2, {}, {}}, {7, 2, 1, {{1, 0}}, {}}}));
    EXPECT_EQ(call("load_fpg", {str(kName, "a.fpg")}), 0);
    ASSERT_NE(g[0].fpg, nullptr);
    EXPECT_EQ(gr_width(g[0].grf[5]), 3);
    EXPECT_EQ(gr_height(g[0].grf[5]), 2);
    EXPECT_EQ(gr_points(g[0].grf[7]), 1);
    EXPECT_EQ(pixels_of(0, 7), (Bytes{7, 7}));
    // The first record starts right after the 1352-byte head, and the table points into the loaded
    // buffer instead of at a copy. The graphic therefore lives only as long as that buffer.
    EXPECT_EQ(g[0].grf[5], g[0].fpg + 1352);   // used in place
    // Entry 0 is taken, so these 63 loads fill 1 to 63 and the next one has no entry left.
    for (int f = 1; f < 64; ++f) EXPECT_EQ(call("load_fpg", {str(kName, "a.fpg")}), f);
    expect_error(104, "load_fpg", {str(kName, "a.fpg")});
    EXPECT_EQ(call_ignoring(104, "load_fpg", {str(kName, "a.fpg")}), 0);
    // Freeing one entry in the middle shows that the search takes the gap: 37 is then the only
    // free one.
    EXPECT_EQ(call("unload_fpg", {37}), 0);
    EXPECT_EQ(g[37].grf, nullptr);
    EXPECT_EQ(call("load_fpg", {str(kName, "a.fpg")}), 37);
}

TEST_F(Loaders, FpgRefusalsLeaveTheTablesAndPalette)
{
    const Bytes before = current_palette();
    Bytes not_fpg = fpg_bytes(test_palette(), {{1, 1, 1, {}, {}}});
    // Byte 6 belongs to the 8-byte magic, so comparing only the letters "fpg" would wrongly accept
    // this file.
    not_fpg[6] = 1;   // the 0x00 counts
    Bytes short_fpg = fpg_bytes(test_palette(), {});
    // The palette ends at 8 + 768 = 776, so this length passes it but stops before the full
    // 1352-byte head.
    short_fpg.resize(900);   // header, but no room for the palette and colour ranges
    struct Case {
        const char* name;
        Bytes bytes;      // empty: no file
        int error;
        // When the error is ignored, a file that was found but refused makes the call return its
        // name argument, while a missing file gives 0.
        bool keeps_name;
    };
    const Case cases[] = {{"missing.fpg", {}, 105, false},
                          {"bad.fpg", not_fpg, 106, true},
                          {"short.fpg", short_fpg, 106, true},
                          {"seven.fpg", Bytes{'f', 'p', 'g', 0x1A, 0x0D, 0x0A}, 106, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty()) write_file(c.name, c.bytes);
        expect_error(c.error, "load_fpg", {str(kName, c.name)});
        EXPECT_EQ(call_ignoring(c.error, "load_fpg", {str(kName, c.name)}), c.keeps_name ? kName : 0);
        EXPECT_EQ(g[0].fpg, nullptr);
        EXPECT_EQ(g[1].grf, nullptr);
        EXPECT_EQ(current_palette(), before);
        // The flag must stay 0, otherwise the next good file would not be taken as the first and
        // its palette would not be installed.
        EXPECT_EQ(paleta_cargada, 0);
    }
}

TEST_F(Loaders, FpgWalkStaysInsideTheFile)
{
    struct Case {
        const char* what;
        std::vector<FpgEntry> entries;
        // Cutting the tail leaves the last record's header fields claiming more than the file
        // holds.
        size_t cut;                    // bytes removed from the end
        std::vector<int32_t> present;  // codes found
        std::vector<int32_t> absent;
    };
    // The walk steps from record to record by the length field and has to check each one against
    // the file end. In "pixels past the end" the second record needs 64 + 16 = 80 bytes and has
    // 77; in "points past the end" it needs 72 and has 67; in "header past the end" only 55 of 65
    // remain, less than a header. The length -68 is the true length negated, which would step back
    // before the first record. A first code of 0 or 1000 ends the walk, so code 2 is not found
    // either.
    const Case cases[] = {
        {"plain", {{1, 2, 2, {}, {}}, {2, 1, 1, {}, {}}}, 0, {1, 2}, {}},
        {"first code 0", {{0, 2, 2, {}, {}}, {2, 1, 1, {}, {}}}, 0, {}, {2}},
        {"first code 1000", {{1000, 2, 2, {}, {}}, {2, 1, 1, {}, {}}}, 0, {}, {2}},
        {"pixels past the end", {{1, 2, 2, {}, {}}, {2, 4, 4, {}, {}}}, 3, {1}, {2}},
        {"points past the end", {{1, 2, 2, {}, {}}, {2, 0, 0, {{1, 1}, {2, 2}}, {}}}, 5, {1}, {2}},
        {"header past the end", {{1, 2, 2, {}, {}}, {2, 1, 1, {}, {}}}, 10, {1}, {2}},
        {"length past the end", {{1, 2, 2, {}, {}, 100000}, {2, 1, 1, {}, {}}}, 0, {1}, {2}},
        {"length 0 ends the walk", {{1, 2, 2, {}, {}, 0}, {2, 1, 1, {}, {}}}, 0, {1}, {2}},
        {"negative length", {{1, 2, 2, {}, {}, -68}, {2, 1, 1, {}, {}}}, 0, {1}, {2}},
        {"negative width", {{1, -2, 2, {}, {}}}, 0, {}, {1}},
        {"the later of two wins", {{3, 1, 1, {}, {9}}, {3, 1, 1, {}, {8}}}, 0, {3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs empty tables, or the load would return the next entry instead of 0.
        restart();
        start();
        Bytes b = fpg_bytes(test_palette(), c.entries);
        b.resize(b.size() - c.cut);
        EXPECT_EQ(load("load_fpg", "w.fpg", b), 0);
        for (int32_t code : c.present) EXPECT_NE(g[0].grf[code], nullptr) << code;
        for (int32_t code : c.absent) EXPECT_EQ(g[0].grf[code], nullptr) << code;
    }
    // Reads what the last row of the table left loaded, so "the later of two wins" must remain the
    // last case.
    EXPECT_EQ(pixels_of(0, 3), Bytes{8});
}

TEST_F(Loaders, FirstFileInstallsItsPaletteOnly)
{
    // The explicit pixels 200 and 3 differ from the code, so any remapping in the later loads
    // would show.
    EXPECT_EQ(load("load_fpg", "a.fpg", fpg_bytes(test_palette(1), {{1, 2, 1, {}, {200, 3}}})), 0);
    EXPECT_EQ(current_palette(), test_palette(1));
    EXPECT_EQ(paleta_cargada, 1);
    // The stored checksum has to follow the installed palette.
    EXPECT_EQ(palcrc, palette_checksum(paleta));
    // This file has another palette, but one is already loaded: the graphic is accepted and the
    // palette ignored.
    EXPECT_EQ(load("load_fpg", "b.fpg", fpg_bytes(test_palette(2), {{1, 2, 1, {}, {200, 3}}})), 1);
    EXPECT_EQ(current_palette(), test_palette(1));
    EXPECT_EQ(pixels_of(1, 1), (Bytes{200, 3}));   // not forced: values kept
    // A MAP follows the same rule as an FPG; a third shift makes an unwanted install visible.
    const int32_t m = load("load_map/pcx", "c.map", map_bytes(test_palette(3), 1, 1, {4}));
    EXPECT_EQ(m, 1000);
    EXPECT_EQ(current_palette(), test_palette(1));
}

TEST_F(Loaders, ForcedPaletteRemapsAndRefusesLoadPal)
{
    write_file("p.pal", pal_bytes(test_palette(1)));
    // Forcing a palette installs it and also sets adaptar_paleta, the state under which later
    // graphics are remapped and load_pal is refused.
    EXPECT_EQ(call("force_pal", {str(kName, "p.pal")}), 1);
    EXPECT_EQ(adaptar_paleta, 1);
    EXPECT_EQ(current_palette(), test_palette(1));
    expect_error(183, "load_pal", {str(kName, "p.pal")});
    EXPECT_EQ(call_ignoring(183, "load_pal", {str(kName, "p.pal")}), 0);
    // Another palette: pixels go to the nearest colours, 0 stays 0.
    const Bytes other = test_palette(5);
    // Covers index 0, which must not be remapped, a low index, a middle one and the highest.
    Bytes px = {0, 1, 100, 255};
    EXPECT_EQ(load("load_fpg", "b.fpg", fpg_bytes(other, {{1, 4, 1, {}, px}})), 0);
    // Starts as zeros, so the skipped index 0 keeps its expected value of 0.
    Bytes want(4);
    for (int k = 0; k < 4; ++k) {
        if (px[k] == 0) continue;
        // The answer is left in the global find_col, so it must be read before the next search.
        // Using the same search for the expected values keeps the test free of fixed indices.
        find_color(other[3 * px[k]], other[3 * px[k] + 1], other[3 * px[k] + 2]);
        want[k] = find_col;
    }
    EXPECT_EQ(pixels_of(0, 1), want);
    EXPECT_EQ(pixels_of(0, 1)[0], 0);
    // The same palette: nothing changes.
    EXPECT_EQ(load("load_map/pcx", "s.map", map_bytes(test_palette(1), 2, 1, {9, 0})), 1000);
    EXPECT_EQ(pixels_of(0, 1000), (Bytes{9, 0}));
    // A 0 in place of a name ends the forcing, after which load_pal accepts the file it refused
    // above.
    EXPECT_EQ(call("force_pal", {0}), 0);
    EXPECT_EQ(adaptar_paleta, 0);
    EXPECT_EQ(call("load_pal", {str(kName, "p.pal")}), 1);
}

TEST_F(Loaders, LoadPalFindsThePaletteOfEachKind)
{
    const Bytes pal = test_palette(4);
    Bytes fnt = pal_bytes(pal);
    // Only the three letters change, because this kind keeps its palette at offset 8 as a PAL
    // does.
    fnt[0] = 'f', fnt[1] = 'n', fnt[2] = 't';
    const Bytes pcx = pcx_bytes(2, 1, 2, {1, 2}, pal);
    Bytes short_pal = pal_bytes(pal);
    // A PAL's palette runs from 8 to 776, so 500 bytes cut it in the middle.
    short_pal.resize(500);
    Bytes short_map = map_bytes(pal, 1, 1, {1});
    // A MAP's palette runs from 48 to 816, so 700 bytes cut it in the middle.
    short_map.resize(700);
    Bytes pcx_no_pal = pcx_bytes(2, 1, 2, {1, 2}, {});
    struct Case {
        const char* name;
        Bytes bytes;
        int32_t result;
        int error;   // 0 none
    };
    const Case cases[] = {
        {"a.pal", pal_bytes(pal), 1, 0},
        {"a.fpg", fpg_bytes(pal, {{1, 1, 1, {}, {}}}), 1, 0},
        {"a.fnt", fnt, 1, 0},
        {"a.map", map_bytes(pal, 1, 1, {1}), 1, 0},
        {"a.pcx", pcx, 1, 0},
        {"missing.pal", {}, 0, 102},
        {"junk.pal", Bytes(2000, 7), 0, 103},
        {"short.pal", short_pal, 0, 103},
        {"short.map", short_map, 0, 103},
        {"nopal.pcx", pcx_no_pal, 0, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A palette loaded by an earlier row would leave paleta_cargada at 1 and spoil the checks
        // of the refused files.
        restart();
        start();
        if (!c.bytes.empty()) write_file(c.name, c.bytes);
        // Taken after the restart, so it holds the palette of the fresh machine and not that of
        // the row before.
        const Bytes before = current_palette();
        if (c.error) {
            expect_error(c.error, "load_pal", {str(kName, c.name)});
            EXPECT_EQ(call_ignoring(c.error, "load_pal", {str(kName, c.name)}), 0);
            EXPECT_EQ(current_palette(), before);
            EXPECT_EQ(paleta_cargada, 0);
        } else {
            EXPECT_EQ(call("load_pal", {str(kName, c.name)}), 1);
            EXPECT_EQ(current_palette(), pal);
            EXPECT_EQ(paleta_cargada, 1);
        }
    }
}

TEST_F(Loaders, LoadPalOfTheSamePaletteDoesNotFade)
{
    // Writes the palette that is already installed, so loading it brings no change of colours.
    write_file("s.pal", pal_bytes(current_palette()));
    // Cleared first, so that a fade started by the load would show as a changed cell.
    mem[layout::fade_active] = 0;
    EXPECT_EQ(call("load_pal", {str(kName, "s.pal")}), 1);
    EXPECT_EQ(mem[layout::fade_active], 0);
    EXPECT_EQ(dacout_r, 0);
    // A different palette does start a fade. The call must still leave exactly one value on the
    // stack, its own result.
    write_file("o.pal", pal_bytes(test_palette(2)));
    EXPECT_EQ(call("load_pal", {str(kName, "o.pal")}), 1);
    EXPECT_EQ(sp, 1);   // the fade-out's result was dropped
}

TEST_F(Loaders, MapFileBecomesAGraphic)
{
    const Bytes px = {1, 2, 3, 4, 5, 6};
    const int32_t code = load("load_map/pcx", "a.map", map_bytes(test_palette(), 3, 2, px, {{2, 1}, {0, 0}}));
    ASSERT_EQ(code, 1000);
    // The variable holds the code just given out, not the one that comes next.
    EXPECT_EQ(next_map_code, 1000);
    EXPECT_EQ(pixels_of(0, 1000), px);
    EXPECT_EQ(gr_points(g[0].grf[1000]), 2);
    struct Info {
        int32_t info, value;
    };
    // Requests 0 and 1 give width and height; 2 and 3 give x and y of point 0, here (2, 1). The
    // value 4 is the first one outside the accepted range.
    for (const Info& i : {Info{0, 3}, Info{1, 2}, Info{2, 2}, Info{3, 1}})
        EXPECT_EQ(call("graphic_info", {0, 1000, i.info}), i.value) << i.info;
    expect_error(138, "graphic_info", {0, 1000, 4});
    EXPECT_EQ(call_ignoring(138, "graphic_info", {0, 1000, 4}), 0);
    // The centre rule: an unset point 0 (x 0xFFFF) gives the middle.
    EXPECT_EQ(load("load_map/pcx", "b.map", map_bytes(test_palette(), 5, 3, Bytes(15, 1), {{-1, 0}})), 1001);
    // The middle is rounded down: 5 / 2 = 2 across and 3 / 2 = 1 down.
    EXPECT_EQ(call("graphic_info", {0, 1001, 2}), 2);
    EXPECT_EQ(call("graphic_info", {0, 1001, 3}), 1);
    EXPECT_EQ(call("unload_map/pcx", {1000}), 1000);
    EXPECT_EQ(g[0].grf[1000], nullptr);
}

TEST_F(Loaders, MapAndPcxRefusalsTakeNoCode)
{
    Bytes mismatch = map_bytes(test_palette(), 4, 4, Bytes(15, 1));   // one pixel short
    Bytes points = map_bytes(test_palette(), 1, 1, Bytes(1, 1));
    // Three points need 12 bytes, but only the single pixel byte follows the head.
    put16le(points, 1392, 3);   // points claimed but not there
    Bytes tiny = map_bytes(test_palette(), 1, 1, {});
    // Shorter than the 1394-byte head, so even the point count at 1392 lies outside the file.
    tiny.resize(1000);
    Bytes planes = pcx_bytes(2, 1, 2, {1, 2}, test_palette());
    planes[65] = 3;
    Bytes depth = planes;
    // The copy carries the 3 planes of the file above. They go back to 1 so that the depth is the
    // only thing wrong and the message names it.
    depth[65] = 1;
    depth[3] = 4;
    Bytes packed = depth;
    // Likewise restores 8 bits per pixel before the encoding byte is cleared.
    packed[3] = 8;
    packed[2] = 0;
    Bytes zero = pcx_bytes(0, 0, 0, {}, test_palette());
    // The width field holds -4, so the loader has to read it as signed to report -3.
    Bytes negative = pcx_bytes(-3, 2, 2, {}, test_palette());
    struct Case {
        const char* name;
        Bytes bytes;
        int error;
        bool keeps_name;
        const char* detail;   // the line on standard error (its start), or "" for none
    };
    const Case cases[] = {
        {"missing.map", {}, 143, false, "qora: missing.map: not found (looked in the folder "},
        {"mismatch.map", mismatch, 144, true, ""},
        {"points.map", points, 144, true, ""},
        {"tiny.map", tiny, 144, true, ""},
        {"planes.pcx", planes, 144, true,
         "qora: planes.pcx: PCX with 8 bits and 3 planes; only 8-bit single-plane PCX images load\n"},
        {"depth.pcx", depth, 144, true,
         "qora: depth.pcx: PCX with 4 bits and 1 planes; only 8-bit single-plane PCX images load\n"},
        {"packed.pcx", packed, 144, true,
         "qora: packed.pcx: PCX with encoding 0; only run-length encoded PCX images load\n"},
        {"zero.pcx", zero, 144, true, "qora: zero.pcx: PCX of 0 x 0 pixels; no image to load\n"},
        {"negative.pcx", negative, 144, true, "qora: negative.pcx: PCX of -3 x 2 pixels; no image to load\n"},
        {"short.pcx", Bytes(100, 10), 144, true, ""},
        {"other.pcx", Bytes(200, 1), 144, true, ""},   // not a PCX at all
    };
    const Bytes before = current_palette();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.empty()) write_file(c.name, c.bytes);
        expect_error(c.error, "load_map/pcx", {str(kName, c.name)});
        // Capturing begins after expect_error, so only the text of the one ignored call is
        // collected and the line count below can be exact.
        testing::internal::CaptureStderr();
        EXPECT_EQ(call_ignoring(c.error, "load_map/pcx", {str(kName, c.name)}), c.keeps_name ? kName : 0);
        const std::string err = testing::internal::GetCapturedStderr();
        if (*c.detail) {
            // Only the start is compared, because the missing file's line goes on with a folder
            // that depends on where the test runs.
            EXPECT_EQ(err.substr(0, std::strlen(c.detail)), c.detail);
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_EQ(err, "");
        }
        // A refused file must not use up a code: the whole range 1000 to 1999 stays empty after
        // each case.
        for (int k = 1000; k < 2000; ++k) ASSERT_EQ(g[0].grf[k], nullptr);
        EXPECT_EQ(current_palette(), before);
    }
}

TEST_F(Loaders, PcxDecoding)
{
    const Bytes pal = test_palette(6);
    struct Case {
        const char* what;
        int32_t w, h, line;
        Bytes packets;
        Bytes pixels;
        bool whole = true;   // separator and palette follow the data
    };
    // A packet byte with its two top bits set is a run whose low six bits are the count: 0xC7, 9
    // is seven nines. In "run across lines" 0xC8 gives 8 bytes, two lines of 3 pixels and 1
    // padding byte. 0xFF asks for 63 where only 8 are needed, and the surplus must be dropped.
    // With 2 bytes per line and a width of 4, columns 2 and 3 of each row stay 0.
    const Case cases[] = {
        // 7 wide, 8 bytes per line: the padding byte is dropped, rows are not shifted.
        {"padding alone", 7, 2, 8, {1, 2, 3, 4, 5, 6, 7, 0, 0xC7, 9, 0}, {1, 2, 3, 4, 5, 6, 7, 9, 9, 9, 9, 9, 9, 9}},
        {"padding in the run", 3, 2, 4, {0xC4, 5, 1, 2, 0xC2, 3}, {5, 5, 5, 1, 2, 3}},
        {"no padding", 3, 2, 3, {0xC6, 200}, {200, 200, 200, 200, 200, 200}},
        // A run across a line end (mended fault): each byte goes to its own
        // line and column; nothing lands past the w x h pixels.
        {"run across lines", 3, 2, 4, {0xC8, 7}, {7, 7, 7, 7, 7, 7}},
        {"run past the last line", 3, 2, 4, {0xFF, 7}, {7, 7, 7, 7, 7, 7}, false},
        // Padding split over packets smaller than it.
        {"split padding", 2, 2, 4, {1, 2, 0, 0, 3, 4, 0, 0}, {1, 2, 3, 4}},
        // Short data: the rest stays 0.
        {"short data", 3, 2, 3, {0xC2, 6}, {6, 6, 0, 0, 0, 0}, false},
        // Bytes per line smaller than the width.
        {"line below width", 4, 2, 2, {1, 2, 3, 4}, {1, 2, 0, 0, 3, 4, 0, 0}},
        {"line 0", 2, 2, 0, {0xC4, 1}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = pcx_bytes(c.w, c.h, c.line, c.packets, c.whole ? pal : Bytes{});
        // Filled with 0xEE, not 0, so the zeros expected for short data must have been written by
        // the decoder itself.
        Bytes out(static_cast<size_t>(c.w * c.h) + 16, 0xEE);   // guard bytes after the pixels
        uint8_t got_pal[768];
        descomprime_PCX(file.data(), file.size(), out.data(), got_pal);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.w * c.h), c.pixels);
        EXPECT_EQ(Bytes(out.begin() + c.w * c.h, out.end()), Bytes(16, 0xEE));
        // Without a palette in the file nothing is expected of got_pal, which starts
        // uninitialised, so it is compared only for whole files.
        if (c.whole) {
            EXPECT_EQ(Bytes(got_pal, got_pal + 768), pal);
        }
    }
    // Loaded: the palette is installed, the graphic is 7 wide.
    const int32_t code = load("load_map/pcx", "seven.pcx", pcx_bytes(7, 1, 8, {0xC7, 3, 0}, pal));
    // Eight bytes per line for 7 pixels: the run of seven 3s is the image and the final 0 is
    // padding.
    ASSERT_EQ(code, 1000);
    EXPECT_EQ(pixels_of(0, 1000), Bytes(7, 3));
    EXPECT_EQ(gr_points(g[0].grf[1000]), 0);
    EXPECT_EQ(current_palette(), pal);
}

TEST_F(Loaders, PcxPaletteAfterAStrayPacket)
{
    // Bytes between the image and the palette's 12: the palette is still
    // the file's last 768 bytes, the one load_pal reads. A file without the
    // 12 before its last 768 bytes keeps the palette after its last packet.
    const Bytes pal = test_palette(9);
    const Bytes image = {0xC3, 4, 0xC3, 5};   // 3 x 2, no padding
    // Calls pcx_bytes with an empty palette so that it adds no tail, then appends the stray bytes,
    // the optional 12 and the palette itself.
    auto with_tail = [&](const Bytes& between, bool mark) {
        Bytes b = pcx_bytes(3, 2, 3, image, {});
        b.insert(b.end(), between.begin(), between.end());
        if (mark) b.push_back(12);
        for (const uint8_t c : pal) b.push_back(static_cast<uint8_t>(c * 4));
        return b;
    };
    // After the 128-byte header and 4 packet bytes one position is skipped as the separator's
    // place. The first palette byte is then the stray 8, which >> 2 turns into 2, and the real
    // palette follows shifted by one.
    Bytes unmarked_pal(768);   // the bytes after the last packet when no 12 is there
    {
        const Bytes f = with_tail({7, 8}, false);
        for (size_t k = 0; k < 768; ++k) unmarked_pal[k] = f[128 + 4 + 1 + k] >> 2;
    }
    struct Case {
        const char* what;
        Bytes file;
        Bytes palette;
    };
    const Case cases[] = {
        {"one stray pixel", with_tail({7}, true), pal},
        {"a stray run", with_tail({0xC2, 9}, true), pal},
        {"well formed", with_tail({}, true), pal},
        {"no mark at all", with_tail({7, 8}, false), unmarked_pal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(6);
        uint8_t got[768];
        descomprime_PCX(c.file.data(), c.file.size(), out.data(), got);
        EXPECT_EQ(out, (Bytes{4, 4, 4, 5, 5, 5}));
        EXPECT_EQ(Bytes(got, got + 768), c.palette);
    }
    // Both built-ins agree on such a file.
    write_file("stray.pcx", with_tail({7}, true));
    EXPECT_EQ(call("load_pal", {str(kName, "stray.pcx")}), 1);
    EXPECT_EQ(current_palette(), pal);
    // The palette is already installed by load_pal. Clearing the flag makes the next load count as
    // the first again, and zeroing the colours means the final check cannot pass on what was left
    // behind.
    paleta_cargada = 0;
    std::memset(paleta, 0, 768);
    ASSERT_GT(call("load_map/pcx", {str(kName, "stray.pcx")}), 0);
    EXPECT_EQ(current_palette(), pal);
}

TEST_F(Loaders, NewMapChecksAndFills)
{
    struct Case {
        int32_t w, h, x, y, colour;
        int error;
    };
    // The arguments are width, height, point x, point y and colour. Sizes run from 1 to 32768
    // (153), colours from 0 to 255 (154), and the point must lie inside the graphic (155), so x =
    // 10 is already outside a width of 10.
    const Case bad[] = {{0, 5, 0, 0, 1, 153},      {5, 0, 0, 0, 1, 153},   {32769, 1, 0, 0, 1, 153},
                        {1, 1, 0, 0, 256, 154},    {1, 1, 0, 0, -1, 154},  {10, 10, 10, 0, 1, 155},
                        {10, 10, 0, 10, 1, 155},   {10, 10, -1, 0, 1, 155}};
    for (const Case& c : bad) {
        SCOPED_TRACE(c.error);
        expect_error(c.error, "new_map", {c.w, c.h, c.x, c.y, c.colour});
        EXPECT_EQ(call_ignoring(c.error, "new_map", {c.w, c.h, c.x, c.y, c.colour}), 0);
    }
    EXPECT_EQ(g[0].grf[1000], nullptr);
    // The refusals used no code, so the first good call still gets 1000. Colour 0 is a valid fill.
    EXPECT_EQ(call("new_map", {1, 1, 0, 0, 0}), 1000);
    EXPECT_EQ(pixels_of(0, 1000), Bytes{0});
    EXPECT_EQ(call("new_map", {3, 2, 2, 1, 77}), 1001);
    EXPECT_EQ(pixels_of(0, 1001), Bytes(6, 77));
    // The point given to new_map is stored and read back, (2, 1) here, instead of the middle of
    // the graphic.
    EXPECT_EQ(call("graphic_info", {0, 1001, 2}), 2);
    EXPECT_EQ(call("graphic_info", {0, 1001, 3}), 1);
}

TEST_F(Loaders, MapCodesWrapAndAreReusedOnlyWhenReached)
{
    // Fills the whole range in order, leaving the last code given out at 1999.
    for (int k = 1000; k < 2000; ++k) ASSERT_EQ(call("new_map", {1, 1, 0, 0, 1}), k);
    // All 1000 taken (decision): 0 with error 100, nothing stored.
    expect_error(100, "new_map", {1, 1, 0, 0, 1});
    EXPECT_EQ(call_ignoring(100, "new_map", {1, 1, 0, 0, 1}), 0);
    // Freed in the order 1500, 1200 but handed out again as 1200, 1500: the search follows the
    // codes upwards from the last one given, not the order of release.
    EXPECT_EQ(call("unload_map/pcx", {1500}), 1500);
    EXPECT_EQ(call("unload_map/pcx", {1200}), 1200);
    EXPECT_EQ(call("new_map", {1, 1, 0, 0, 1}), 1200);   // from 1999 round to 1000 on
    EXPECT_EQ(call("new_map", {1, 1, 0, 0, 1}), 1500);
    // Ignored without error.
    EXPECT_EQ(call("unload_map/pcx", {5}), 5);
    // The graphic was reloaded under this code, so the first of these two calls really frees it
    // and the second finds the cell empty. Both return the code.
    EXPECT_EQ(call("unload_map/pcx", {1500}), 1500);
    EXPECT_EQ(call("unload_map/pcx", {1500}), 1500);
    EXPECT_EQ(call("unload_map/pcx", {2000}), 2000);
}

TEST_F(Loaders, UnloadFpgOfFileZero)
{
    EXPECT_EQ(call("new_map", {1, 1, 0, 0, 1}), 1000);
    EXPECT_EQ(load("load_fpg", "a.fpg", fpg_bytes(test_palette(), {{4, 1, 1, {}, {}}})), 0);
    // File 0 is shared: unloading its FPG clears the low codes, while maps from 1000 up belong to
    // the program and stay.
    EXPECT_EQ(call("unload_fpg", {0}), 0);
    EXPECT_EQ(g[0].grf[4], nullptr);
    EXPECT_NE(g[0].grf[1000], nullptr);
    expect_error(109, "unload_fpg", {0});
    // Borrows the map's pointer for a low code. The unload may only clear the cell and not free
    // the graphic, because 1000 still refers to it.
    g[0].grf[4] = g[0].grf[1000];   // a stale pointer: cleared even with the error
    EXPECT_EQ(call_ignoring(109, "unload_fpg", {0}), 0);
    EXPECT_EQ(g[0].grf[4], nullptr);
    EXPECT_NE(g[0].grf[1000], nullptr);
    // 64 and -1 lie outside the entries 0 to 63; 3 is inside but holds no file. All three give the
    // same error.
    expect_error(109, "unload_fpg", {64});
    expect_error(109, "unload_fpg", {-1});
    expect_error(109, "unload_fpg", {3});
}

TEST_F(Loaders, GraphicInfoValidation)
{
    struct Case {
        int32_t file, code;
        int error;
    };
    // The checks run from file to code to presence. File 64 does not exist (109); codes 0 and 2000
    // are out of range, and 1000 is allowed in file 0 only (110). File 1 is not loaded (111),
    // whereas file 0 without an FPG reports the missing graphic (121), since it may still hold
    // maps.
    for (const Case& c : {Case{64, 1, 109}, Case{0, 0, 110}, Case{0, 2000, 110}, Case{1, 1000, 110},
                          Case{1, 5, 111}, Case{0, 5, 121}}) {
        SCOPED_TRACE(c.error);
        expect_error(c.error, "graphic_info", {c.file, c.code, 0});
        EXPECT_EQ(call_ignoring(c.error, "graphic_info", {c.file, c.code, 0}), 0);
    }
}

TEST_F(Loaders, ConvertPalette)
{
    ASSERT_EQ(call("new_map", {4, 1, 0, 0, 0}), 1000);
    // Writes straight into the stored graphic; the first pixel keeps the fill colour 0.
    uint8_t* px = gr_pixels(g[0].grf[1000]);
    px[1] = 1, px[2] = 128, px[3] = 255;
    // Each pixel p becomes the low byte of cell p, 255 - p. Pixels 0, 1, 128 and 255 turn into
    // 255, 254, 127 and 0, and the 0x1200 must have no effect.
    for (int p = 0; p < 256; ++p) mem[kTable + p] = 255 - p + 0x1200;   // low 8 bits used
    EXPECT_EQ(call("convert_palette", {0, 1000, kTable}), 0);
    EXPECT_EQ(pixels_of(0, 1000), (Bytes{255, 254, 127, 0}));
    // The table takes 256 cells, and only 100 are left before imem_max.
    expect_error(136, "convert_palette", {0, 1000, imem_max - 100});
    EXPECT_EQ(call_ignoring(136, "convert_palette", {0, 1000, 0}), 0);
    // With this error ignored the call returns its file argument, 5, and not 0.
    EXPECT_EQ(call_ignoring(111, "convert_palette", {5, 1, kTable}), 5);
    expect_error(121, "convert_palette", {0, 1001, kTable});
    expect_error(109, "convert_palette", {64, 1, kTable});
    // The refused calls in between must not have converted the graphic a second time.
    EXPECT_EQ(pixels_of(0, 1000), (Bytes{255, 254, 127, 0}));
}

TEST_F(Loaders, PackFileFirst)
{
    write_file("hero.fpg", fpg_bytes(test_palette(), {{9, 1, 1, {}, {}}}));
    write_file("hero.map", map_bytes(test_palette(), 2, 1, {3, 4}));
    write_file("empty.map", {});
    ASSERT_EQ(write_packfile("pack.dat", {program_key(mem)}, {"hero.fpg", "hero.map", "empty.map"}), "");
    // With the file gone from the disk, a successful load can only come from the pack.
    std::remove("hero.fpg");
    // Same name, other size and pixels, so the result shows which copy was read: the pack's {3, 4}
    // must win over the disk's {5}.
    write_file("hero.map", map_bytes(test_palette(), 1, 1, {5}));   // on disk: another one
    // Must come after the pack is written, as this call finds it and fills npackfiles.
    busca_packfile();
    ASSERT_EQ(npackfiles, 3);
    // The pack lists the file without a folder, so the folder part of the name must not count in
    // the lookup.
    EXPECT_EQ(call("load_fpg", {str(kName, "gfx/hero.fpg")}), 0);
    EXPECT_NE(g[0].grf[9], nullptr);
    EXPECT_EQ(call("load_map/pcx", {str(kName, "hero.map")}), 1000);
    EXPECT_EQ(pixels_of(0, 1000), (Bytes{3, 4}));
    // A packed file of no bytes has its own error, different from that of a file not found.
    expect_error(200, "load_map/pcx", {str(kName, "empty.map")});
    EXPECT_EQ(call_ignoring(200, "load_map/pcx", {str(kName, "empty.map")}), 0);
    EXPECT_EQ(call("load_pal", {str(kName, "hero.fpg")}), 1);
}

TEST_F(Loaders, LoadMapFileForLoadScreen)
{
    write_file("s.map", map_bytes(test_palette(), 2, 1, {3, 4}));
    // Called directly and not as a built-in, so no call helper prepares the list of ignored
    // errors.
    EXPECT_EQ(load_map_file(str(kName, "s.map")), 1000);
    unload_map_code(1000);
    EXPECT_EQ(g[0].grf[1000], nullptr);
    write_file("bad.map", Bytes(20, 1));
    // Puts 144 on the list of ignored errors by hand, so that the bad file comes back as a plain
    // 0. The count is set back to 0 below, or the entry would stay in force.
    omitidos[0] = 144;
    nomitidos = 1;
    EXPECT_EQ(load_map_file(str(kName, "bad.map")), 0);
    nomitidos = 0;
}

TEST_F(Loaders, Hooks)
{
    // Static, so lambdas without a capture can use them. They are set to 0 separately because
    // statics keep their values if the test runs again in the same process.
    static int fpg_calls, map_calls;
    fpg_calls = map_calls = 0;
    process_fpg = [](uint8_t* b, int32_t n) {
        ++fpg_calls;
        EXPECT_GE(n, 1352);
        // The graphic has no points, so its pixel follows the 64-byte record header directly.
        // Finding 42 in the table later shows that the hook works on the buffer that is kept.
        b[1352 + 64] = 42;   // the first pixel, changed before the walk
    };
    process_map = [](uint8_t*, int32_t) { ++map_calls; };
    EXPECT_EQ(load("load_fpg", "a.fpg", fpg_bytes(test_palette(), {{1, 1, 1, {}, {}}})), 0);
    EXPECT_EQ(pixels_of(0, 1), Bytes{42});
    EXPECT_EQ(load("load_map/pcx", "a.map", map_bytes(test_palette(), 1, 1, {1})), 1000);
    // Loaded by the same built-in, but the count of one below shows that process_map is not called
    // for a PCX.
    EXPECT_EQ(load("load_map/pcx", "a.pcx", pcx_bytes(1, 1, 1, {1}, test_palette())), 1001);
    EXPECT_EQ(fpg_calls, 1);
    EXPECT_EQ(map_calls, 1);
}

// --- writers ---

using Writers = GraphicsFixture;

Bytes pcx_data(const Bytes& px, int32_t w, int32_t h)
{
    // The worst case is two bytes for each pixel, when no neighbours match and each value needs a
    // run byte. The buffer is then cut to the length the encoder returns.
    Bytes buffer(2 * px.size());
    buffer.resize(encode_pcx_pixels(px.data(), w, h, buffer.data()));
    return buffer;
}

TEST_F(Writers, PcxRuns)
{
    // 200 is 0xC8, which would read as a run byte if stored bare, so even a single one is written
    // as a run of 1.
    EXPECT_EQ(pcx_data({5, 5, 200}, 3, 1), (Bytes{0xC2, 5, 0xC1, 0xC8}));
    // A run holds at most 63 pixels, so 100 becomes 63 + 37: 0xFF and 0xE5.
    EXPECT_EQ(pcx_data(Bytes(100, 7), 100, 1), (Bytes{0xFF, 7, 0xE5, 7}));
    // Four equal pixels in two rows give two runs, as a run stops at the end of its row.
    EXPECT_EQ(pcx_data(Bytes(4, 9), 2, 2), (Bytes{0xC2, 9, 0xC2, 9}));
}

TEST_F(Writers, SaveMapLayoutAndRoundTrip)
{
    ASSERT_EQ(load("load_map/pcx", "in.map", map_bytes(test_palette(), 3, 2, {1, 2, 3, 4, 5, 6}, {{0, 0}})), 1000);
    EXPECT_EQ(call("save_map", {0, 1000, str(kName, "out.map")}), 1);
    const Bytes b = read_file("out.map");
    // The loaded graphic had one point, yet the file is just the head and 6 pixels: points are not
    // saved, and the count at 1392 is 0.
    ASSERT_EQ(b.size(), 1394u + 6);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{'m', 'a', 'p', 0x1A, 0x0D, 0x0A, 0, 0}));
    EXPECT_EQ(b[8], 3);
    EXPECT_EQ(b[10], 2);
    EXPECT_EQ(b[12], 1);
    EXPECT_EQ(Bytes(b.begin() + 48, b.begin() + 816), current_palette());
    // Sixteen blocks of 36 bytes fill 816 to 1392. Block i refers to colours from 16 * i on, so
    // the last one starts at 240.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(b[816 + 36 * i], 16);
        EXPECT_EQ(b[816 + 36 * i + 1], 0);
        EXPECT_EQ(b[816 + 36 * i + 4], 16 * i);
        EXPECT_EQ(b[816 + 36 * i + 35], 16 * i);
    }
    EXPECT_EQ(b[1392], 0);
    EXPECT_EQ(b[1393], 0);
    EXPECT_EQ(call("load_map/pcx", {str(kName, "out.map")}), 1001);
    EXPECT_EQ(pixels_of(0, 1001), pixels_of(0, 1000));
    // The point (0, 0) of the source would have given 0 here; the middle of width 3 is 1.
    EXPECT_EQ(call("graphic_info", {0, 1001, 2}), 1);   // no points: the middle
    // PCX, odd width, byte values above 63.
    ASSERT_EQ(call("new_map", {7, 3, 0, 0, 0}), 1002);
    uint8_t* px = gr_pixels(g[0].grf[1002]);
    // Steps of 37 spread the 21 values, so that some are 0xC0 or more and need a run byte while
    // others are stored bare.
    for (int k = 0; k < 21; ++k) px[k] = static_cast<uint8_t>(k * 37 % 256);
    EXPECT_EQ(call("save_pcx", {0, 1002, str(kName, "out.pcx")}), 1);
    EXPECT_EQ(call("load_map/pcx", {str(kName, "out.pcx")}), 1003);
    EXPECT_EQ(pixels_of(0, 1003), pixels_of(0, 1002));
    const Bytes p = read_file("out.pcx");
    // The smallest possible file: the 128-byte header, the 12 and 768 palette bytes.
    ASSERT_GE(p.size(), 128u + 769);
    EXPECT_EQ(p[p.size() - 769], 12);
    // Byte 3 of the palette is the red of colour 1, stored times 4.
    EXPECT_EQ(p[p.size() - 768 + 3], paleta[3] * 4);
}

TEST_F(Writers, Errors)
{
    expect_error(121, "save_map", {0, 5, str(kName, "x.map")});
    EXPECT_EQ(call_ignoring(121, "save_map", {0, 5, str(kName, "x.map")}), 0);
    // The graphic is checked before the file is opened, so a refused save leaves nothing on the
    // disk.
    EXPECT_FALSE(exists("x.map"));
    expect_error(109, "save_pcx", {64, 5, str(kName, "x.pcx")});
    expect_error(110, "save_pcx", {1, 1000, str(kName, "x.pcx")});
    expect_error(111, "save_pcx", {1, 5, str(kName, "x.pcx")});
    ASSERT_EQ(call("new_map", {1, 1, 0, 0, 1}), 1000);
    // A name that ends in a folder that does not exist cannot be opened for writing, which gives
    // the write error although the graphic is good.
    expect_error(123, "save_pcx", {0, 1000, str(kName, "no/such/")});
    EXPECT_EQ(call_ignoring(123, "save_map", {0, 1000, str(kName, "no/such/")}), 0);
}

}  // namespace

namespace {

// A graphic the format's 16-bit size fields cannot hold is refused with the
// write error and leaves no file; one at the limit saves and loads back
// with its size. The graphics are new 32768 x 4 maps whose header then
// claims another shape of no more pixels (as an FPG with 32-bit sizes may).
TEST_F(Writers, SizesAtAndPastTheFormatsLimits)
{
    struct Case {
        const char* builtin;
        int32_t w, h;
        bool fits;
    };
    // A MAP holds sizes up to 65535. A PCX holds size - 1 and is accepted up to 32768, stored as
    // 32767. Both dimensions are tried on each side of the limit.
    const Case cases[] = {
        {"save_map", 65535, 1, true},  {"save_map", 65536, 1, false},
        {"save_map", 1, 65535, true},  {"save_map", 1, 65536, false},
        {"save_pcx", 32768, 2, true},  {"save_pcx", 32769, 1, false},
        {"save_pcx", 2, 32768, true},  {"save_pcx", 1, 32769, false},
        {"save_map", 100000, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.builtin) + " " + std::to_string(c.w) + " x " + std::to_string(c.h));
        // new_map itself refuses more than 32768, so larger widths can only be had by rewriting
        // the header afterwards.
        const int32_t code = call("new_map", {32768, 4, 0, 0, 7});
        ASSERT_GT(code, 0);
        // The claimed shape must fit within the 131072 pixels really allocated, or saving would
        // read past the graphic.
        ASSERT_LE(int64_t{c.w} * c.h, 32768 * 4);
        uint8_t* gr = g[0].grf[code];
        // Width and height are at offsets 52 and 56 of a graphic, the same places that fpg_bytes
        // fills.
        std::memcpy(gr + 52, &c.w, 4);
        std::memcpy(gr + 56, &c.h, 4);
        // Character 5 is the first letter after "save_": m for a MAP, p for a PCX.
        const std::string name = std::string("big.") + (c.builtin[5] == 'm' ? "map" : "pcx");
        if (c.fits) {
            EXPECT_EQ(call(c.builtin, {0, code, str(kName, name)}), 1);
            const int32_t back = call("load_map/pcx", {str(kName, name)});
            ASSERT_GT(back, 0);
            EXPECT_EQ(gr_width(g[0].grf[back]), c.w);
            EXPECT_EQ(gr_height(g[0].grf[back]), c.h);
            // The last pixel shows that the data was saved and loaded to its end, not only that
            // the sizes agree.
            EXPECT_EQ(gr_pixels(g[0].grf[back])[c.w * c.h - 1], 7);
            call("unload_map/pcx", {back});
        } else {
            expect_error(123, c.builtin, {0, code, str(kName, name)});
            EXPECT_EQ(call_ignoring(123, c.builtin, {0, code, str(kName, name)}), 0);
            EXPECT_FALSE(exists(name));
        }
        // Rows share the file names, so a file left by a good save would make the next refused one
        // seem to have written it.
        std::remove(name.c_str());
        call("unload_map/pcx", {code});
    }
}

}  // namespace
