# cmake -DQASM=... -DSOURCE=file.qasm -DWORK=dir -P round_trip.cmake
# Assembles SOURCE, disassembles the result, reassembles the disassembly and
# fails unless both compiled files are byte for byte the same.
file(MAKE_DIRECTORY ${WORK})
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}${err}")
    endif()
endfunction()
run(${QASM} ${SOURCE} -o ${WORK}/first.qor)
run(${QASM} --disasm ${WORK}/first.qor -o ${WORK}/disassembly.qasm)
run(${QASM} ${WORK}/disassembly.qasm -o ${WORK}/second.qor)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/first.qor ${WORK}/second.qor RESULT_VARIABLE same)
if(NOT same EQUAL 0)
    message(FATAL_ERROR "${SOURCE}: the reassembled disassembly differs from the first assembly "
                        "(see ${WORK}/disassembly.qasm)")
endif()
