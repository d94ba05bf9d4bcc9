// The 166 built-in functions: code, name as the language calls it (also the
// name printed in error reports) and the C++ identifier of its handler.
// Handlers not written yet are listed as `nullptr` in the dispatch table and
// end the run with a "not available yet" error naming the built-in.
#pragma once

#include <cstdint>

// One list from which several tables are generated: a user defines X(code, name, id), expands
// BUILTIN_LIST(X) and undefines X. The name tables ignore the code and fill in list order, so
// entries must stay sorted by code, from 0 and without gaps; a swapped pair would give both
// built-ins the wrong name. For example, X(37, "load_pcm/wav", load_pcm) is the 38th entry and
// lands at index 37. The id cannot always serve as a C++ name by itself, since `char` is a
// keyword, but it can be turned into text or pasted onto a prefix. Every line except the last
// needs its trailing backslash.
#define BUILTIN_LIST(X)                           \
    X(0, "signal", signal)                        \
    X(1, "key", key)                              \
    X(2, "load_pal", load_pal)                    \
    X(3, "load_fpg", load_fpg)                    \
    X(4, "start_scroll", start_scroll)            \
    X(5, "stop_scroll", stop_scroll)              \
    X(6, "out_region", out_region)                \
    X(7, "graphic_info", graphic_info)            \
    X(8, "collision", collision)                  \
    X(9, "get_id", get_id)                        \
    X(10, "get_distx", get_distx)                 \
    X(11, "get_disty", get_disty)                 \
    X(12, "get_angle", get_angle)                 \
    X(13, "get_dist", get_dist)                   \
    X(14, "fade", fade)                           \
    X(15, "load_fnt", load_fnt)                   \
    X(16, "write", write)                         \
    X(17, "write_int", write_int)                 \
    X(18, "delete_text", delete_text)             \
    X(19, "move_text", move_text)                 \
    X(20, "unload_fpg", unload_fpg)               \
    X(21, "rand", rand)                           \
    X(22, "define_region", define_region)         \
    X(23, "xput", xput)                           \
    X(24, "put", put)                             \
    X(25, "put_screen", put_screen)               \
    X(26, "map_xput", map_xput)                   \
    X(27, "map_put", map_put)                     \
    X(28, "put_pixel", put_pixel)                 \
    X(29, "get_pixel", get_pixel)                 \
    X(30, "map_put_pixel", map_put_pixel)         \
    X(31, "map_get_pixel", map_get_pixel)         \
    X(32, "get_point", get_point)                 \
    X(33, "clear_screen", clear_screen)           \
    X(34, "save", save)                           \
    X(35, "load", load)                           \
    X(36, "set_mode", set_mode)                   \
    X(37, "load_pcm/wav", load_pcm)               \
    X(38, "unload_pcm/wav", unload_pcm)           \
    X(39, "sound", sound)                         \
    X(40, "stop_sound", stop_sound)               \
    X(41, "change_sound", change_sound)           \
    X(42, "set_fps", set_fps)                     \
    X(43, "start_fli", start_fli)                 \
    X(44, "frame_fli", frame_fli)                 \
    X(45, "end_fli", end_fli)                     \
    X(46, "reset_fli", reset_fli)                 \
    X(47, "system", system)                       \
    X(48, "refresh_scroll", refresh_scroll)       \
    X(49, "fget_dist", fget_dist)                 \
    X(50, "fget_angle", fget_angle)               \
    X(51, "play_cd", play_cd)                     \
    X(52, "stop_cd", stop_cd)                     \
    X(53, "is_playing_cd", is_playing_cd)         \
    X(54, "start_mode7", start_mode7)             \
    X(55, "stop_mode7", stop_mode7)               \
    X(56, "advance", advance)                     \
    X(57, "abs", abs)                             \
    X(58, "fade_on", fade_on)                     \
    X(59, "fade_off", fade_off)                   \
    X(60, "rand_seed", rand_seed)                 \
    X(61, "sqrt", sqrt)                           \
    X(62, "pow", pow)                             \
    X(63, "map_block_copy", map_block_copy)       \
    X(64, "move_scroll", move_scroll)             \
    X(65, "near_angle", near_angle)               \
    X(66, "let_me_alone", let_me_alone)           \
    X(67, "exit", exit)                           \
    X(68, "roll_palette", roll_palette)           \
    X(69, "get_real_point", get_real_point)       \
    X(70, "get_joy_button", get_joy_button)       \
    X(71, "get_joy_position", get_joy_position)   \
    X(72, "convert_palette", convert_palette)     \
    X(73, "load_map/pcx", load_map)               \
    X(74, "reset_sound", reset_sound)             \
    X(75, "unload_map/pcx", unload_map)           \
    X(76, "unload_fnt", unload_fnt)               \
    X(77, "set_volume", set_volume)               \
    X(78, "set_color", set_color)                 \
    X(79, "net_join_game", net_join_game)         \
    X(80, "net_get_games", net_get_games)         \
    X(81, "stop_mode8", stop_mode8)               \
    X(82, "x_advance", x_advance)                 \
    X(83, "char", char)                           \
    X(84, "path_find", path_find)                 \
    X(85, "path_line", path_line)                 \
    X(86, "path_free", path_free)                 \
    X(87, "new_map", new_map)                     \
    X(88, "load_wld", load_wld)                   \
    X(89, "start_mode8", start_mode8)             \
    X(90, "go_to_flag", go_to_flag)               \
    X(91, "set_sector_height", set_sector_height) \
    X(92, "get_sector_height", get_sector_height) \
    X(93, "set_point_m8", set_point_m8)           \
    X(94, "get_point_m8", get_point_m8)           \
    X(95, "set_fog", set_fog)                     \
    X(96, "set_sector_texture", set_sector_texture) \
    X(97, "get_sector_texture", get_sector_texture) \
    X(98, "set_wall_texture", set_wall_texture)   \
    X(99, "get_wall_texture", get_wall_texture)   \
    X(100, "set_env_color", set_env_color)        \
    X(101, "strcpy", strcpy)                      \
    X(102, "strcat", strcat)                      \
    X(103, "strlen", strlen)                      \
    X(104, "strcmp", strcmp)                      \
    X(105, "strchr", strchr)                      \
    X(106, "strstr", strstr)                      \
    X(107, "strset", strset)                      \
    X(108, "strupr", strupr)                      \
    X(109, "strlwr", strlwr)                      \
    X(110, "strdel", strdel)                      \
    X(111, "screen_copy", screen_copy)            \
    X(112, "sort", sort)                          \
    X(113, "load_song", load_song)                \
    X(114, "unload_song", unload_song)            \
    X(115, "song", song)                          \
    X(116, "stop_song", stop_song)                \
    X(117, "set_song_pos", set_song_pos)          \
    X(118, "get_song_pos", get_song_pos)          \
    X(119, "get_song_line", get_song_line)        \
    X(120, "is_playing_sound", is_playing_sound)  \
    X(121, "is_playing_song", is_playing_song)    \
    X(122, "fopen", fopen)                        \
    X(123, "fclose", fclose)                      \
    X(124, "fread", fread)                        \
    X(125, "fwrite", fwrite)                      \
    X(126, "fseek", fseek)                        \
    X(127, "ftell", ftell)                        \
    X(128, "filelength", filelength)              \
    X(129, "flush", flush)                        \
    X(130, "get_dirinfo", get_dirinfo)            \
    X(131, "get_fileinfo", get_fileinfo)          \
    X(132, "getdrive", getdrive)                  \
    X(133, "setdrive", setdrive)                  \
    X(134, "chdir", chdir)                        \
    X(135, "mkdir", mkdir)                        \
    X(136, "remove", remove)                      \
    X(137, "disk_free", disk_free)                \
    X(138, "memory_free", memory_free)            \
    X(139, "ignore_error", ignore_error)          \
    X(140, "save_pcx", save_pcx)                  \
    X(141, "sin", sin)                            \
    X(142, "cos", cos)                            \
    X(143, "tan", tan)                            \
    X(144, "asin", asin)                          \
    X(145, "acos", acos)                          \
    X(146, "atan", atan)                          \
    X(147, "atan2", atan2)                        \
    X(148, "draw", draw)                          \
    X(149, "delete_draw", delete_draw)            \
    X(150, "move_draw", move_draw)                \
    X(151, "save_map", save_map)                  \
    X(152, "write_in_map", write_in_map)          \
    X(153, "calculate", calculate)                \
    X(154, "itoa", itoa)                          \
    X(155, "change_channel", change_channel)      \
    X(156, "malloc", malloc)                      \
    X(157, "free", free)                          \
    X(158, "encode", encode)                      \
    X(159, "encode_file", encode_file)            \
    X(160, "decode_file", decode_file)            \
    X(161, "compress_file", compress_file)        \
    X(162, "uncompress_file", uncompress_file)    \
    X(163, "find_color", find_color)              \
    X(164, "load_screen", load_screen)            \
    X(165, "force_pal", force_pal)

// Must equal the number of list entries, the last code plus one (165 + 1). It sizes the name
// tables: a surplus entry fails to compile, while a missing one leaves a null name at the end,
// which builtin_code would pass to strcmp. The dispatcher also uses it as the bound below which a
// code is valid, so a new built-in needs both its entry and a higher count.
constexpr int kBuiltinCount = 166;

// Built-in names by code, as printed in error reports: `fname[v_function]`.
extern const char* const fname[kBuiltinCount];

// Code of a built-in by its language name ("load_pcm/wav" and its short form
// "load_pcm" both work), or -1.
int builtin_code(const char* name);
