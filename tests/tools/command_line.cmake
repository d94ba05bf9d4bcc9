# cmake -DQORA=... -DQPACK=... -DBUNDLE=... -DQASM=... -DVERSION=x.y.z -DWORK=dir -P command_line.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/a_directory)
function(expect what actual wanted)
    if(NOT "${actual}" STREQUAL "${wanted}")
        message(FATAL_ERROR "${what}: got [${actual}], wanted [${wanted}]")
    endif()
endfunction()

# Every program gives the one project version.
foreach(case "${QORA}|qora" "${QPACK}|qpack (qora)" "${BUNDLE}|qora-bundle (qora)" "${QASM}|qasm (qora)")
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 program)
    list(GET parts 1 name)
    execute_process(COMMAND ${program} --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("${name} --version status" "${rc}" "0")
    expect("${name} --version" "${out}" "${name} ${VERSION}\n")
    expect("${name} --version on standard error" "${err}" "")
endforeach()

# qora --help: status 0, and the usage names every setting and every key.
execute_process(COMMAND ${QORA} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out)
expect("qora --help status" "${rc}" "0")
foreach(part "usage: qora GAME.qor" "--quiet" QORA_QUIET QORA_NO_PLUGINS QORA_TRANSLATE QORA_TRACE QORA_DUMP_IMAGE QORA_SCALE QORA_KEYBOARD QORA_SKIP_SPLASH QORA_UNPACED SDL_VIDEODRIVER
        "Control+Escape" "Alt+X" "Alt+Enter" "Control+Alt+P" "Control+Alt+0" "Control+Alt+9" "videoout.txt")
    string(FIND "${out}" "${part}" at)
    if(at LESS 0)
        message(FATAL_ERROR "qora --help does not mention ${part}:\n${out}")
    endif()
endforeach()
foreach(tool ${QPACK} ${BUNDLE})
    execute_process(COMMAND ${tool} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out)
    expect("${tool} --help status" "${rc}" "0")
    string(FIND "${out}" "usage:" at)
    if(at LESS 0)
        message(FATAL_ERROR "${tool} --help prints no usage")
    endif()
endforeach()

# Inputs that cannot be used: named with the reason, status 1. Each row:
# the command's words joined by ^, then |, then the expected standard error.
file(WRITE ${WORK}/member.txt "data")
set(missing ${WORK}/nosuch.qor)
set(dir ${WORK}/a_directory)
set(cases
    "${QPACK}^--list^${missing}|qpack: ${missing}: does not exist"
    "${QPACK}^--list^${dir}|qpack: ${dir}: is a directory"
    "${QPACK}^-o^${WORK}/out.dat^--program^${missing}^${WORK}/member.txt|qpack: ${missing}: does not exist"
    "${QPACK}^-o^${WORK}/out.dat^--program^${dir}^${WORK}/member.txt|qpack: ${dir}: is a directory"
    "${BUNDLE}^${missing}^-o^${WORK}/out|qora-bundle: ${missing}: does not exist"
    "${BUNDLE}^${dir}^-o^${WORK}/out|qora-bundle: ${dir}: is a directory"
    "${BUNDLE}^${WORK}/member.txt^${missing}^-o^${WORK}/out|qora-bundle: ${missing}: does not exist"
    "${BUNDLE}^${WORK}/member.txt^-o^${WORK}/out^--runtime^${missing}|qora-bundle: ${missing}: does not exist (give the run-time with --runtime PATH)")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 1 wanted)
    list(GET parts 0 words)
    string(REPLACE "^" ";" parts "${words}")
    execute_process(COMMAND ${parts} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
    expect("${parts} status" "${rc}" "1")
    expect("${parts} report" "${err}" "${wanted}\n")
endforeach()
if(EXISTS ${WORK}/out OR EXISTS ${WORK}/out.dat)
    message(FATAL_ERROR "a refused input left an output file")
endif()
