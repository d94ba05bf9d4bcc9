#include "run/loader.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/sound.h"
#include "files/archive.h"
#include "files/confine.h"
#include "files/readfile.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/script.h"
#include "video/screen.h"
#include "vm/errors.h"
#include "run/lifecycle.h"
#include "run/listing.h"
#include "run/capture.h"
#include "run/options.h"
#include "run/frame_loop.h"
#include "vm/clock.h"
#include "vm/interrupt.h"
#include "vm/memory.h"
#include "vm/error_texts.h"
#include "vm/trace.h"

using namespace layout;

int32_t demo = 0;

namespace {

int32_t word_at(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8
                                | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The program being loaded, as the user named it, for the detail lines.
std::string program_name;
// A second detail line for a refused file that starts with text, or "".
std::string text_hint;

// One line on standard error naming the program and why it is refused,
// after the standard output line the refusal prints; then the hint for a
// text file, when there is one.
void explain(const std::string& detail)
{
    std::fflush(stdout);
    const std::string prefix = program_name.empty() ? "qora: " : "qora: " + program_name + ": ";
    std::fprintf(stderr, "%s%s\n", prefix.c_str(), detail.c_str());
    if (!text_hint.empty()) std::fprintf(stderr, "%s%s\n", prefix.c_str(), text_hint.c_str());
}

// Does the file start with text (no control bytes but tab, line and page
// ends, only whole UTF-8 characters) over its first 512 bytes?
bool starts_with_text(const std::vector<uint8_t>& bytes)
{
    const size_t n = std::min<size_t>(bytes.size(), 512);
    if (n == 0) return false;
    for (size_t i = 0; i < n;) {
        const uint8_t c = bytes[i];
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return false;
            ++i;
            continue;
        }
        const size_t more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        if (more == 0) return false;
        for (size_t k = 1; k <= more; ++k) {
            if (i + k >= n) return bytes.size() > n;   // cut by the end of what is looked at, not of the file
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        }
        i += more + 1;
    }
    return true;
}

// What to say about a file that starts with text: most likely the source
// of a program, not yet assembled.
std::string source_hint(const std::string& name)
{
    const std::string ext = ".qasm";
    const bool qasm_name = name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
    const std::string out = qasm_name ? name.substr(0, name.size() - ext.size()) + ".qor" : "GAME.qor";
    return "this looks like qasm source: assemble it first with qasm " + name + " -o " + out;
}

[[noreturn]] void refuse(const char* line, const std::string& detail)
{
    if (line) std::printf("%s\n", line);
    explain(detail);
    qor_exit(26);
}

// Why the program file cannot be opened as a file, or "" when it can. It is
// opened without waiting and only when it is a regular file: a FIFO with no
// writer would otherwise block the start for ever.
std::string unopenable(const char* path)
{
    struct stat st {};
    if (stat(path, &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (S_ISFIFO(st.st_mode)) return "is a named pipe (FIFO), not a regular file";
    if (S_ISCHR(st.st_mode)) return "is a character device, not a regular file";
    if (S_ISBLK(st.st_mode)) return "is a block device, not a regular file";
    if (S_ISSOCK(st.st_mode)) return "is a socket, not a regular file";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    FILE* f = open_regular_file(path, "rb");
    if (!f) return std::strerror(errno);
    std::fclose(f);
    return {};
}

const char* const kUsage =
    "usage: qora GAME.qor [ARGUMENTS...]   run a compiled game\n"
    "       qora [OPTIONS] GAME.qor [ARGUMENTS...]   run it to test it (below)\n"
    "       qora --help | --version\n"
    "\n"
    "Up to ten arguments reach the game (the program file's name is the first).\n"
    "A game bundled into one file with qora-bundle runs when started by name.\n"
    "The run ends when no process is left, when the game calls exit, on an\n"
    "error, or by the keys below; the status is 26 or the game's exit code\n"
    "(130 after Control+C in the terminal, 143 after SIGTERM).\n"
    "\n";

// After the options.
const char* const kUsageKeys =
    "\n"
    "Keys:\n"
    "  Control+Escape, Alt+X   end the run (so does closing the window)\n"
    "  Alt+Enter               full screen on and off\n"
    "  Control+Alt+P           screenshot SNAP0000.PCX, SNAP0001.PCX, ...\n"
    "  Control+Alt+0           start recording frames into frames/out00006.bmp, ...\n"
    "  Control+Alt+9           stop recording\n"
    "\n"
    "Settings (environment variables, all off by default):\n"
    "  QORA_SCALE=N                 window scale factor 1..16 (default: the\n"
    "                               largest that fits the desktop, at most 4)\n"
    "  QORA_KEYBOARD=positional     keys by their place, not their labels\n"
    "  QORA_SKIP_SPLASH=1           no one-second start-up picture\n"
    "  QORA_UNPACED=1               frames do not wait for their time\n"
    "  QORA_QUIET=1                 the same as --quiet\n"
    "  QORA_NO_PLUGINS=1            no .so of the working directory loads at start\n"
    "  QORA_TRANSLATE=0             the plain interpreter loop (translation is on)\n"
    "  QORA_TRACE=FILE              one line per executed instruction into FILE\n"
    "                               (QORA_TRACE_FROM=N, QORA_TRACE_COUNT=N)\n"
    "  QORA_DUMP_IMAGE=FILE         the memory image and stack into FILE at the end\n"
    "  QORA_FILES=anywhere          the game may reach files outside its folder\n"
    "  QORA_MEMORY_LIMIT=SIZE       memory budget for what the game holds\n"
    "                               (default 2G; bytes, or K, M, G)\n"
    "  SDL_VIDEODRIVER, SDL_AUDIODRIVER   SDL's own choice of drivers; without a\n"
    "                               display qora runs headless (dummy drivers)\n"
    "\n"
    "Files written in the working directory: videoout.txt (video log),\n"
    "fout.txt and zipout.txt (file lookup logs), the screenshots and frames/.\n"
    "With GAME.qor.lst (qasm -l) beside the program, run-time errors name the\n"
    "source line. Documentation: README.md, docs/behaviour.md, docs/builtins.md.\n";

// The appended program: A and B from the trailer, when the file ends in "DX"
// and A is not 0.
bool appended_program(const char* path, uint32_t* a, uint32_t* b)
{
    const int64_t len = regular_file_size(path);
    std::vector<uint8_t> tail;
    if (len < 10 || read_file_range(path, &tail, len - 10, 10) != ReadResult::ok) return false;
    if (tail[8] != 'D' || tail[9] != 'X') return false;
    *a = static_cast<uint32_t>(word_at(&tail[0]));
    *b = static_cast<uint32_t>(word_at(&tail[4]));
    return *a != 0;
}

// The run-time's own file: the executable the kernel started, whatever the
// working directory and however the user named it.
std::string own_path(const char* argv0)
{
#if defined(QORA_WEB)
    // The page's file system: the error texts, or the bundled game that the
    // page put in their place.
    (void)argv0;
    return "/qora";
#endif
    char buffer[4097];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return argv0;
    buffer[n] = 0;
    return buffer;
}

// SDL with every subsystem. Without a display (and no driver chosen by the
// user) the run goes on headless through SDL's dummy drivers, and says so
// once. SDL would otherwise pick a display-less driver of its own, or fail.
// A setting given as an empty string counts as not given, as SDL takes it.
bool is_set(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

bool no_display()
{
    return !is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY");
}

// The note about how SDL started, kept until a game is about to run: a run
// that only prints its banner or a refusal does not need it.
std::string sdl_note;

void print_sdl_note()
{
    if (!sdl_note.empty()) std::fprintf(stderr, "%s\n", sdl_note.c_str());
    sdl_note.clear();
}

bool started_headless()
{
    char name[32] = {};
    if (!SDL_VideoDriverName(name, sizeof name)) return false;
    return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0;
}

// Every SDL subsystem; when that fails, every one but sound (no audio
// device, an unknown audio driver): the game then runs silently and the
// sound start-up says so itself.
bool init_sdl()
{
    return SDL_Init(0xFFFF) == 0 || SDL_Init(0xFFFF & ~SDL_INIT_AUDIO) == 0;
}

void start_headless()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!is_set("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (init_sdl()) {
        sdl_note = "qora: no display could be opened; running headless";
        return;
    }
    sdl_note = std::string("qora: SDL start-up failed: ") + SDL_GetError();
}

// At exit, after the sound's exit handler: SDL's subsystems end, except an
// audio device the mixer holds (closing it would wait for the mixer's
// thread, which waits for the lock the hold keeps).
#if !defined(QORA_WEB)
void quit_sdl()
{
    if (mixer_held)
        SDL_QuitSubSystem(SDL_WasInit(SDL_INIT_EVERYTHING) & ~static_cast<Uint32>(SDL_INIT_AUDIO));
    else
        SDL_Quit();
}
#endif

void start_sdl()
{
#if defined(QORA_WEB)
    // The page always has its canvas and its audio.
    if (!init_sdl()) std::fprintf(stderr, "qora: SDL start-up failed: %s\n", SDL_GetError());
    return;
#endif
    const bool user_chose = is_set("SDL_VIDEODRIVER");
    if (!user_chose && no_display()) return start_headless();
    if (init_sdl()) {
        if (user_chose || !started_headless()) return;
        SDL_Quit();
        return start_headless();
    }
    if (!user_chose) return start_headless();
    sdl_note = std::string("qora: SDL start-up failed: ") + SDL_GetError();
}

// --quiet among the options before the program file, or QORA_QUIET set (and
// not "0"), makes the run quiet. A bundled game's arguments are the game's
// own: there only the setting counts.
void take_quiet_option()
{
    const char* setting = std::getenv("QORA_QUIET");
    if (setting && *setting && std::strcmp(setting, "0") != 0) quiet_run = true;
    if (run_options.quiet) quiet_run = true;
}

// Why a zlib stream that would not unpack failed: run through it again,
// keeping nothing, to tell a stream cut short from a damaged one.
const char* stream_fault(const uint8_t* in, size_t size)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return "not enough memory to unpack its compressed data";
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(size);
    uint8_t sink[1 << 14];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = sink;
        zs.avail_out = sizeof sink;
        rc = inflate(&zs, Z_NO_FLUSH);
    }
    inflateEnd(&zs);
    if (rc == Z_BUF_ERROR) return "the compressed data ends early";
    if (rc == Z_MEM_ERROR) return "not enough memory to unpack its compressed data";
    return "its compressed data is damaged";
}

}  // namespace

LoadStatus load_image(const uint8_t* image, size_t image_size, std::string* detail)
{
    // Every refusal leaves its cause in `detail`.
    const auto refusal = [detail](LoadStatus status, const std::string& why) {
        if (detail) *detail = why;
        return status;
    };
    if (image_size < 3)
        return refusal(LoadStatus::not_a_program,
                       "not a compiled program (" + std::to_string(image_size) + " bytes, too short for a kind byte)");
    size_t h;
    char kind_text[96];
    std::snprintf(kind_text, sizeof kind_text, "not a compiled program (first byte 0x%02X, kind byte 0x%02X)", image[0],
                  image[2]);
    switch (image[2]) {
    case kind_long: h = header_offset_long; break;
    case kind_short: h = header_offset_short; break;
    case kind_refused: return refusal(LoadStatus::refused_silently, "its kind byte 0x73 marks a program this run-time does not run");
    default: return refusal(LoadStatus::unknown_kind, kind_text);
    }
    if (image_size < h + 40)
        return refusal(LoadStatus::not_a_program, "the file ends before its header (" + std::to_string(image_size) +
                                                      " bytes, the header ends at byte " + std::to_string(h + 40) + ")");
    int32_t hw[header_words];
    for (int i = 0; i < header_words; ++i) hw[i] = word_at(image + h + 4 * i);

    // Block length L: private + public locals, made even.
    const int64_t private_count = hw[private_local_count];
    const int64_t public_count = hw[public_local_count];
    if (private_count < 0 || public_count < reserved_locals || private_count + public_count > (1 << 24)) {
        if (detail) *detail = "its process blocks have an impossible size";
        return LoadStatus::bad_layout;
    }
    int64_t L = private_count + public_count;
    if (L & 1) ++L;
    const int64_t end = hw[code_end];
    if (end < first_free_global || end > 0x7FFFFFFF / 2) {
        if (detail) *detail = "its code end lies outside any memory image";
        return LoadStatus::bad_layout;
    }
    int64_t cells;
    if (hw[process_limit] > 0) {
        cells = end + (static_cast<int64_t>(hw[process_limit]) + 1) * L + 2;
    } else {
        cells = end + 129 * L + 2;
        if (cells < 0x80000) cells = 0x80000;
        if (cells > 0x200000) cells = 0x200000;
    }
    const int64_t total = cells + after_image + filenames_bytes / 4;
    if (total > 0x7FFFFFFF / 4)
        return refusal(LoadStatus::no_memory, "its memory image of " + std::to_string(cells) + " cells is too large");
    if (hw[9] < 0 || 36 + static_cast<int64_t>(hw[9]) > cells * 4 || end > cells) {
        if (detail) *detail = "its code and data do not fit in its memory image";
        return LoadStatus::too_big;
    }
    if (!mem_allocate(static_cast<int32_t>(total)))
        return refusal(LoadStatus::no_memory,
                       "not enough memory for its image of " + std::to_string(cells) + " cells");
    imem_max = static_cast<int32_t>(cells);
    filenames = 4 * (imem_max + after_image);
    for (int i = 0; i < temp_string_count; ++i) {
        mem[imem_max + temp_string_stride * i] = static_cast<int32_t>(temp_string_header);
        nullstring[i] = imem_max + 1 + temp_string_stride * i;
    }
    nstring = 0;
    for (int i = 0; i < header_words; ++i) mem[i] = hw[i];

    uLongf room = static_cast<uLongf>(hw[9]);
    const uint8_t* stream = image + h + 40;
    const uLong stream_size = static_cast<uLong>(image_size - h - 40);
    switch (uncompress(memb + 36, &room, stream, stream_size)) {
    case Z_OK: break;
    case Z_BUF_ERROR:
        return refusal(LoadStatus::no_memory, "its compressed data unpacks to more than the " +
                                                  std::to_string(hw[9]) + " bytes its header gives");
    case Z_MEM_ERROR: return refusal(LoadStatus::no_memory, "not enough memory to unpack its compressed data");
    default: return refusal(LoadStatus::no_memory, stream_fault(stream, stream_size));
    }

    // Flag bits of cell 0, each removed when present.
    uint32_t kind = static_cast<uint32_t>(mem[program_kind]);
    kind &= ~0x80u;   // trace request: no further effect
    if (kind & 0x200u) {
        kind &= ~0x200u;
        ignore_errors = 1;
    }
    demo = 0;
    if (kind & 0x400u) {
        kind &= ~0x400u;
        demo = 1;
    }
    mem[program_kind] = static_cast<int32_t>(kind);
    if (kind > 1)
        return refusal(LoadStatus::not_a_program,
                       "not a compiled program (program kind " + std::to_string(kind) + ", not 0 or 1)");
    return LoadStatus::ok;
}

void copy_arguments(int count, const char* const* args)
{
    const int n = count < argv_count ? count : argv_count;
    mem[argc] = n;
    // The last cell of the area stays an empty string for arguments that
    // find no room.
    const int32_t area = imem_max + arg_area;
    const int32_t empty = area + arg_area_cells - 1;
    mem[empty] = 0;
    int32_t next = area;
    for (int k = 0; k < argv_count; ++k) {
        if (k >= n) {
            mem[argv + k] = 0;
            continue;
        }
        const size_t room = static_cast<size_t>(empty - next) * 4;
        if (room == 0) {
            mem[argv + k] = empty;
            continue;
        }
        size_t len = std::strlen(args[k]);
        if (len + 1 > room) len = room - 1;
        std::memcpy(memb + static_cast<int64_t>(next) * 4, args[k], len);
        memb[static_cast<int64_t>(next) * 4 + len] = 0;
        mem[argv + k] = next;
        next += static_cast<int32_t>((len + 4) / 4);
    }
}

void answer_info_option(int arg_count, char** args)
{
    if (arg_count != 2) return;
    const bool help = std::strcmp(args[1], "--help") == 0 || std::strcmp(args[1], "-h") == 0;
    const bool version = std::strcmp(args[1], "--version") == 0;
    if (!help && !version) return;
    // A bundled game's arguments are the game's own.
    uint32_t a = 0, b = 0;
    if (appended_program(own_path(args[0]).c_str(), &a, &b)) return;
    if (version) {
        std::printf("qora %s\n", QORA_VERSION);
    } else {
        std::fputs(kUsage, stdout);
        std::fputs(kRunOptionsUsage, stdout);
        std::fputs(kUsageKeys, stdout);
    }
    std::fflush(stdout);
    std::exit(0);
}

namespace {

[[noreturn]] void refuse_option(const std::string& why)
{
    std::fprintf(stderr, "qora: %s (qora --help lists the options)\n", why.c_str());
    std::exit(1);
}

// The run-time's own options, before the program file (a bundled game's
// arguments are all the game's). They are taken out of the arguments, and
// every file they name is opened before anything runs; a bad one ends the
// start with status 1.
void take_run_options(int* arg_count, char*** args)
{
    static std::vector<char*> rest;
    uint32_t a = 0, b = 0;
    if (appended_program(own_path((*args)[0]).c_str(), &a, &b)) return;
    std::string why;
    const int first = parse_run_options(*arg_count, *args, &run_options, &why);
    if (first < 0) refuse_option(why);
    rest.assign(*args, *args + 1);
    rest.insert(rest.end(), *args + first, *args + *arg_count);
    rest.push_back(nullptr);
    *arg_count = static_cast<int>(rest.size()) - 1;
    *args = rest.data();
    if (const std::string failed = open_capture(run_options); !failed.empty()) refuse_option(failed);
    if (!run_options.input_file.empty()) {
        if (const std::string bad = load_input_script(run_options.input_file.c_str()); !bad.empty()) {
            std::fprintf(stderr, "%s\n", bad.c_str());
            std::exit(1);
        }
    } else if (!run_options.record_file.empty()) {
        if (const std::string failed = start_recording(run_options.record_file.c_str()); !failed.empty())
            refuse_option(failed);
        on_exit_restore(finish_recording);
    } else if (run_options.unattended()) {
        use_empty_input_script();
    }
    // Test seam (off unless set): events pushed into SDL's queue as if a
    // person made them, for the tests of recorded sessions.
    if (const char* pushes = std::getenv("QORA_TEST_PUSH_EVENTS"); pushes && *pushes) {
        if (const std::string bad = load_pushed_events(pushes); !bad.empty()) {
            std::fprintf(stderr, "%s\n", bad.c_str());
            std::exit(1);
        }
    }
    frame_budget = run_options.frames;
    // Nobody watches an unattended run: no window and no sound device unless
    // the user asks for them.
    if (run_options.unattended()) {
        if (!is_set("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!is_set("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        // An invisible window at scale 1: scaling it up for nobody costs
        // most of a frame's time.
        if (std::strcmp(std::getenv("SDL_VIDEODRIVER"), "dummy") == 0 && !is_set("QORA_SCALE"))
            setenv("SDL12COMPAT_WINDOW_SCALING", "1", 0);
    }
}

}  // namespace

void qora_main(int arg_count, char** args)
{
    answer_info_option(arg_count, args);
    const std::string self = own_path(args[0]);
    uint32_t a = 0, b = 0;
    const bool appended = appended_program(self.c_str(), &a, &b);
    take_run_options(&arg_count, &args);
    take_quiet_option();
    putenv(const_cast<char*>("SDL_VIDEO_WINDOW_POS=center"));
#if !defined(QORA_WEB)
    std::atexit(quit_sdl);   // the page's SDL has nothing to shut down (and says so)
#endif
    start_sdl();
    // Test seam (off unless set): a virtual joystick for the tests of
    // recorded sessions.
    if (is_set("QORA_TEST_JOYSTICK") && !attach_test_joystick())
        std::fprintf(stderr, "qora: QORA_TEST_JOYSTICK: this SDL offers no virtual joystick\n");
    if (run_options.deterministic()) use_frame_clock(!run_options.unattended());
    install_stop_handlers();
    std::remove("DEBUGSRC.TXT");
    if (!getcwd(qorpath, sizeof qorpath)) qorpath[0] = 0;

    const char* program = self.c_str();
    if (!appended) {
        if (arg_count < 2) {
            std::printf("QORA run-time %s - plays compiled games - https://qora.invalid\n", QORA_VERSION);
            refuse("Error: Needs a QOR executable to load.",
                   "no program file named (usage: qora GAME.qor [ARGUMENTS...]; qora --help)");
        }
        program = args[1];
        program_name = program;
        if (const std::string why = unopenable(program); !why.empty())
            refuse("Error: Needs a QOR executable to load!", why);
    } else if (arg_count < 2 && chdir("resources") != 0) {
        // The working directory stays as it was.
    }
    // The game sees this folder and what is below it.
    set_game_root(".");
    if (appended) program_name = self;
    errno = 0;
    const int64_t length = regular_file_size(program);
    if (length < 0) refuse("Error: Needs a QOR executable to load!", errno ? std::strerror(errno) : "not a regular file");

    int64_t start = 0;
    if (appended) {
        if (static_cast<int64_t>(a) + b + 10 > length)
            refuse("Error: Needs a QOR executable to load.",
                   "its trailer gives a program and an archive larger than the file");
        start = length - 10 - a - b;
        if (b != 0) {
            datastartpos = start + a;
            exebin = self;
        }
    }
    // In a bundled game the error texts end where the game begins.
    inicializa_textos(self.c_str(), appended ? start : -1);
    std::vector<uint8_t> program_bytes;
    errno = 0;
    if (read_file_range(program, &program_bytes, start, length - start) == ReadResult::not_found)
        refuse("Error: Needs a QOR executable to load!", errno ? std::strerror(errno) : "not a regular file");
    if (!appended && starts_with_text(program_bytes)) text_hint = source_hint(program_name);
    std::string detail;
    switch (load_image(program_bytes.data(), program_bytes.size(), &detail)) {
    case LoadStatus::ok: break;
    case LoadStatus::refused_silently: refuse(nullptr, detail);
    case LoadStatus::unknown_kind: refuse("Unknown qor code, aborting", detail);
    case LoadStatus::not_a_program: refuse("Error: Needs a QOR executable to load.", detail);
    case LoadStatus::bad_layout:
    case LoadStatus::too_big: {
        const std::string line = "Error: This program cannot be run: " + detail + ".";
        refuse(line.c_str(), "cannot be run: " + detail);
    }
    case LoadStatus::no_memory:
        // Fatal error 1 prints its line without a line feed: the detail
        // comes first so that the two do not run together on a terminal.
        explain(detail);
        exer(1);
    }
    program_bytes.clear();
    program_bytes.shrink_to_fit();
    load_listing(program);
    copy_arguments(arg_count - 1, args + 1);

    print_sdl_note();
    kbdInit();
    // An unattended run sees no joystick but the script's.
    if (run_options.unattended())
        mem[joystick_enabled] = script_has_joystick() ? 1 : 0;
    else
        open_joystick();
    interprete();
    qor_exit(26);
}
