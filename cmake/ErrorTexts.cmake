# The error-text block of the run-time.
#
# qora-textblock enciphers src/vm/error_texts.txt with QORA_TEXT_KEY and
# appends it to the qora executable right after every link of qora (a
# POST_BUILD step, so each link appends exactly once; the tool also replaces
# a block it finds at the end of the file, so a second run changes nothing).
# qora re-links when the texts change, which appends the new block.
#
# The tool compiles the run-time's own error_texts.cpp, so the block is written
# with the very cipher the run-time reads it with.

set(QORA_ERROR_TEXTS ${CMAKE_SOURCE_DIR}/src/vm/error_texts.txt)

add_executable(qora-textblock tools/textblock/textblock.cpp src/vm/error_texts.cpp)
target_include_directories(qora-textblock PRIVATE src)
target_compile_definitions(qora-textblock PRIVATE QORA_TEXT_KEY="${QORA_TEXT_KEY}")
target_compile_options(qora-textblock PRIVATE ${QORA_WARNINGS})

add_dependencies(qora qora-textblock)
set_property(TARGET qora APPEND PROPERTY LINK_DEPENDS ${QORA_ERROR_TEXTS})
add_custom_command(TARGET qora POST_BUILD
    COMMAND qora-textblock --key ${QORA_TEXT_KEY} --in ${QORA_ERROR_TEXTS}
            --append-to $<TARGET_FILE:qora>
    COMMENT "Appending the error texts to qora"
    VERBATIM)

if(QORA_TESTS)
    # The built run-time carries texts that its own reader deciphers.
    add_test(NAME textblock.qora_has_texts
        COMMAND qora-textblock --dump $<TARGET_FILE:qora>)
    set_tests_properties(textblock.qora_has_texts PROPERTIES
        PASS_REGULAR_EXPRESSION "91 \"[^\"]+\".*105 \"[^\"]+\"")
    # Appending twice gives the same file as appending once.
    add_test(NAME textblock.append_again_is_idempotent
        COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:qora-textblock> -DKEY=${QORA_TEXT_KEY}
                -DTEXTS=${QORA_ERROR_TEXTS} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/textblock_test
                -P ${CMAKE_SOURCE_DIR}/tools/textblock/append_twice.cmake)
endif()
