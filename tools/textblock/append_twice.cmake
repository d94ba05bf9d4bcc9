# Test script: appending the text block to a file that already carries one
# replaces it, so a second run gives the same bytes as the first, and the
# result reads back. Arguments: -DTOOL= -DKEY= -DTEXTS= -DWORK= (scratch dir).

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(target ${WORK}/runtime.bin)
file(WRITE ${target} "stands in for a freshly linked executable\n")
file(SIZE ${target} bare_size)

function(append_block)
    execute_process(COMMAND ${TOOL} --key ${KEY} --in ${TEXTS} --append-to ${target}
        RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "qora-textblock failed (${rc}): ${err}")
    endif()
endfunction()

append_block()
file(SHA256 ${target} once)
file(SIZE ${target} once_size)
if(NOT once_size GREATER bare_size)
    message(FATAL_ERROR "nothing was appended")
endif()

append_block()
file(SHA256 ${target} twice)
if(NOT once STREQUAL twice)
    message(FATAL_ERROR "a second run changed the file")
endif()

execute_process(COMMAND ${TOOL} --dump ${target} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\n?91 \"")
    message(FATAL_ERROR "the appended block does not read back:\n${out}")
endif()
