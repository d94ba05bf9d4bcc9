# Libraries of the browser build, under the names the desktop build finds
# them by: SDL 1.2 is emscripten's own (in JavaScript, -sUSE_SDL=1, which also
# answers the mixer's music calls); zlib, minizip and libpng come from
# scripts/web-libs, compiled from Debian's source packages into the build
# folder.
set(QORA_SWITCH_DISPATCH ON CACHE BOOL "WebAssembly has no computed goto" FORCE)
set(QORA_TESTS OFF CACHE BOOL "Tests run on the desktop build and in the browser (make web-test)" FORCE)
set(QORA_WEB_ZLIB ${CMAKE_BINARY_DIR}/zlib CACHE PATH "zlib and minizip built by scripts/web-libs")
add_compile_definitions(QORA_WEB)

add_library(qora_web_sdl INTERFACE)
target_compile_options(qora_web_sdl INTERFACE -sUSE_SDL=1)
target_link_options(qora_web_sdl INTERFACE -sUSE_SDL=1)
add_library(PkgConfig::SDL ALIAS qora_web_sdl)
add_library(PkgConfig::SDL_MIXER ALIAS qora_web_sdl)

if(NOT EXISTS ${QORA_WEB_ZLIB}/libz.a OR NOT EXISTS ${QORA_WEB_ZLIB}/libpng.a)
    message(FATAL_ERROR "no ${QORA_WEB_ZLIB}/libz.a or libpng.a: run scripts/web-libs ${CMAKE_BINARY_DIR} first (make web does)")
endif()
add_library(qora_web_zlib STATIC IMPORTED)
set_target_properties(qora_web_zlib PROPERTIES IMPORTED_LOCATION ${QORA_WEB_ZLIB}/libz.a
    INTERFACE_INCLUDE_DIRECTORIES "${QORA_WEB_ZLIB}/include;${QORA_WEB_ZLIB}/include/minizip")
add_library(ZLIB::ZLIB ALIAS qora_web_zlib)
add_library(PkgConfig::MINIZIP ALIAS qora_web_zlib)
add_library(qora_web_png STATIC IMPORTED)
set_target_properties(qora_web_png PROPERTIES IMPORTED_LOCATION ${QORA_WEB_ZLIB}/libpng.a
    INTERFACE_INCLUDE_DIRECTORIES ${QORA_WEB_ZLIB}/include INTERFACE_LINK_LIBRARIES qora_web_zlib)
add_library(PNG::PNG ALIAS qora_web_png)
