// The file and directory built-ins: numbered file handles, reads and writes
// between files and memory cells in units of `unit_size` bytes, directory
// listings into the `dirinfo` record, file details into `fileinfo`, and the
// directory operations.
//
// `fileinfo` record (cells from its first cell; strings NUL-terminated):
//   cell      content
//   0..36     the full name in upper case (up to 144 characters)
//   37        drive number: 0, there are no drives
//   38..74    the directory part
//   75..111   the base name
//   112..127  the extension with its dot (cut at 63 characters)
//   128       size in units, rounded up (0 for a directory)
//   129..131  day, month, year of the last change (local time)
//   132..134  hour, minute, second (even seconds, as the DOS time has them)
//   135       attribute byte: 0x01 read-only, 0x10 directory, 0x20 archive (files)
//   136..145  not used
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

constexpr int tabfiles_count = 32;
extern std::FILE* tabfiles[tabfiles_count];   // open game files; handle = 2 * slot + 1

// Start-up steps: the table of open files (also makes writes past the
// file-size limit fail instead of ending the run), the directory listing
// cells.
void init_tabfiles();
void init_dirinfo();

// The unit size, set to 1 first when it is 0 or less.
int32_t unit_bytes();

// A game string as bytes. False (and `out` empty) when it is longer than
// `limit`.
bool game_string(int32_t s, std::string* out, std::size_t limit);
// Replaces "\" by "/" in the game's own string (nothing for a character).
void game_slashes(int32_t s);

// Fills `fileinfo` for a file or directory name; 1 when found, else 0.
int fill_fileinfo(const std::string& name);
// get_dirinfo's work: the number of names listed.
int32_t fill_dirinfo(const std::string& pattern, int type);

// Built-ins 122..136 (flush, getdrive, disk_free and memory_free, which
// only give their fixed results, are the dispatcher's).
void bi_fopen();
void bi_fclose();
void bi_fread();
void bi_fwrite();
void bi_fseek();
void bi_ftell();
void bi_filelength();
void bi_get_dirinfo();
void bi_get_fileinfo();
void bi_setdrive();
void bi_chdir();
void bi_mkdir();
void bi_remove();
