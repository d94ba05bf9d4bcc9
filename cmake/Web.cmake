# The browser build's run-time: build-web/qora.html (the page, from
# web/shell.html), qora.js and qora.wasm.
#
# The error texts: the desktop run-time reads them from the end of its own
# file; in the page that file is "/qora" of the in-memory file system, built
# here as the text block alone (qora-textblock appends it to an empty file).
# A bundled game dropped onto the page replaces "/qora", and brings the texts
# of the run-time it was bundled with.

add_executable(qora-textblock tools/textblock/textblock.cpp src/vm/error_texts.cpp)
target_include_directories(qora-textblock PRIVATE src)
target_compile_definitions(qora-textblock PRIVATE QORA_TEXT_KEY="${QORA_TEXT_KEY}")
target_compile_options(qora-textblock PRIVATE ${QORA_WARNINGS})
# Runs under node with the machine's files.
target_link_options(qora-textblock PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1)

set(QORA_ERROR_TEXTS ${CMAKE_SOURCE_DIR}/src/vm/error_texts.txt)
set(QORA_WEB_TEXTS ${CMAKE_BINARY_DIR}/error_texts.block)
add_custom_command(OUTPUT ${QORA_WEB_TEXTS}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${QORA_WEB_TEXTS}
    COMMAND ${CMAKE_COMMAND} -E touch ${QORA_WEB_TEXTS}
    COMMAND node --no-experimental-fetch $<TARGET_FILE:qora-textblock> --key ${QORA_TEXT_KEY}
            --in ${QORA_ERROR_TEXTS} --append-to ${QORA_WEB_TEXTS}
    DEPENDS qora-textblock ${QORA_ERROR_TEXTS}
    COMMENT "Error texts for the page"
    VERBATIM)
add_custom_target(qora_web_texts DEPENDS ${QORA_WEB_TEXTS})
add_dependencies(qora qora_web_texts)

set(QORA_WEB_SHELL ${CMAKE_SOURCE_DIR}/web/shell.html)
set_target_properties(qora PROPERTIES SUFFIX ".html")
set_property(TARGET qora APPEND PROPERTY LINK_DEPENDS ${QORA_WEB_SHELL} ${QORA_WEB_TEXTS}
    ${CMAKE_SOURCE_DIR}/web/asyncify-remove.json)
target_link_options(qora PRIVATE
    # The frame wait is an asynchronous sleep; the interpreter's loop never
    # waits, so it is left out of the instrumentation (its speed).
    -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
    "SHELL:-s ASYNCIFY_REMOVE=@${CMAKE_SOURCE_DIR}/web/asyncify-remove.json"
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=2097152
    -sINVOKE_RUN=0 -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1
    "SHELL:-s EXPORTED_RUNTIME_METHODS=[callMain,FS,ENV]"
    -sMINIFY_HTML=0
    --shell-file ${QORA_WEB_SHELL}
    "SHELL:--embed-file ${QORA_WEB_TEXTS}@/qora")

# The page's script and style beside it.
set(QORA_WEB_PAGE_FILES)
foreach(f qora-page.js qora-page.css)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${f}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${f} ${CMAKE_BINARY_DIR}/${f}
        DEPENDS ${CMAKE_SOURCE_DIR}/web/${f} VERBATIM)
    list(APPEND QORA_WEB_PAGE_FILES ${CMAKE_BINARY_DIR}/${f})
endforeach()
add_custom_target(qora_web_page ALL DEPENDS ${QORA_WEB_PAGE_FILES})
