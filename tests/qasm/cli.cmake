# cmake -DQASM=... -DWORK=dir -P cli.cmake
# The command line: help, error reports with file:line and the exit status,
# disassembly to standard output, and the dependency file.
file(MAKE_DIRECTORY ${WORK})
function(expect what actual wanted)
    if(NOT "${actual}" STREQUAL "${wanted}")
        message(FATAL_ERROR "${what}: got [${actual}], wanted [${wanted}]")
    endif()
endfunction()

execute_process(COMMAND ${QASM} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out)
expect("--help status" "${rc}" "0")
string(FIND "${out}" "usage: qasm SRC.qasm" at)
if(at LESS 0)
    message(FATAL_ERROR "--help prints no usage: ${out}")
endif()

execute_process(COMMAND ${QASM} RESULT_VARIABLE rc ERROR_QUIET)
expect("no input status" "${rc}" "2")

file(WRITE ${WORK}/bad.qasm ".process main\n    fly 3\n    push\n    end\n")
execute_process(COMMAND ${QASM} ${WORK}/bad.qasm -o ${WORK}/bad.qor RESULT_VARIABLE rc ERROR_VARIABLE err)
expect("bad source status" "${rc}" "1")
expect("bad source report" "${err}"
       "${WORK}/bad.qasm:2: unknown instruction fly\n${WORK}/bad.qasm:3: push needs 1 operand\n")
if(EXISTS ${WORK}/bad.qor)
    message(FATAL_ERROR "a failed assembly left an output file")
endif()

file(WRITE ${WORK}/part.inc ".const CODE = 7\n")
file(WRITE ${WORK}/good.qasm ".include \"part.inc\"\n.process main\n    push \"bye\"\n    push CODE\n    call_builtin exit\n")
execute_process(COMMAND ${QASM} ${WORK}/good.qasm --depfile ${WORK}/good.d RESULT_VARIABLE rc)
expect("good source status" "${rc}" "0")
if(NOT EXISTS ${WORK}/good.qor)
    message(FATAL_ERROR "no output next to the source without -o")
endif()
file(READ ${WORK}/good.d dep)
expect("dependency file" "${dep}" "${WORK}/good.qor: ${WORK}/good.qasm ${WORK}/part.inc\n")

execute_process(COMMAND ${QASM} --disasm ${WORK}/good.qor RESULT_VARIABLE rc OUTPUT_VARIABLE out)
expect("disassembly status" "${rc}" "0")
string(FIND "${out}" "    push 7\n    call_builtin exit\n" at)
if(at LESS 0)
    message(FATAL_ERROR "unexpected disassembly:\n${out}")
endif()

file(WRITE ${WORK}/junk.qor "not a program")
execute_process(COMMAND ${QASM} --disasm ${WORK}/junk.qor RESULT_VARIABLE rc ERROR_VARIABLE err)
expect("junk status" "${rc}" "1")
expect("junk report" "${err}" "${WORK}/junk.qor: no header at the offset the kind byte gives (kind byte 0x74)\n")
