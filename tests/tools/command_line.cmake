# cmake -DQORA=... -DQPACK=... -DBUNDLE=... -DQASM=... -DVERSION=x.y.z -DWORK=dir -P command_line.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/a_directory)
function(expect what actual wanted)
    if(NOT "${actual}" STREQUAL "${wanted}")
        message(FATAL_ERROR "${what}: got [${actual}], wanted [${wanted}]")
    endif()
endfunction()

# Every program gives the one project version.
foreach(case "${QORA}|qora" "${QPACK}|qpack (qora)" "${BUNDLE}|qora-bundle (qora)" "${QASM}|qasm (qora)"
        "${QGFX}|qgfx (qora)")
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
        --frames --capture --capture-every --hash --input --record --seed
        "Control+Escape" "Alt+X" "Alt+Enter" "Control+Alt+P" "Control+Alt+0" "Control+Alt+9" "videoout.txt")
    string(FIND "${out}" "${part}" at)
    if(at LESS 0)
        message(FATAL_ERROR "qora --help does not mention ${part}:\n${out}")
    endif()
endforeach()
foreach(tool ${QPACK} ${BUNDLE} ${QGFX})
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

# qora's options with bad values: one line on standard error naming the
# option and the value, status 1, and nothing run (no output, no video log in
# the working directory, no hash file). Rows as above; the program is real.
file(MAKE_DIRECTORY ${WORK}/run)
file(WRITE ${WORK}/game.qasm ".process main\n    frame\n")
execute_process(COMMAND ${QASM} ${WORK}/game.qasm -o ${WORK}/game.qor RESULT_VARIABLE rc)
expect("assembling the options' game" "${rc}" "0")
set(game ${WORK}/game.qor)
set(hint " (qora --help lists the options)")
set(cases
    "--frames^0^${game}|qora: --frames '0': not a number of frames from 1 to 2147483647${hint}"
    "--frames^ten^${game}|qora: --frames 'ten': not a number of frames from 1 to 2147483647${hint}"
    "--frames^2147483648^${game}|qora: --frames '2147483648': not a number of frames from 1 to 2147483647${hint}"
    "--frames=-3^${game}|qora: --frames '-3': not a number of frames from 1 to 2147483647${hint}"
    "--frames^ 5^${game}|qora: --frames ' 5': not a number of frames from 1 to 2147483647${hint}"
    "--frames|qora: --frames needs a value: a number of frames from 1 to 2147483647${hint}"
    "--hash^h.txt^--capture-every^2^${game}|qora: --capture-every needs --capture DIR${hint}"
    "--capture^cap^--capture-every^0^${game}|qora: --capture-every '0': not a number of frames from 1 to 2147483647${hint}"
    "--seed^4294967296^--hash^h.txt^${game}|qora: --seed '4294967296': not a whole number from -2147483648 to 4294967295${hint}"
    "--seed^1.5^${game}|qora: --seed '1.5': not a whole number from -2147483648 to 4294967295${hint}"
    "--hash=^${game}|qora: --hash '': not a file name${hint}"
    "--hash^${dir}/no/h.txt^${game}|qora: ${dir}/no/h.txt: No such file or directory${hint}"
    "--hash^${dir}^${game}|qora: ${dir}: Is a directory${hint}"
    "--capture^${WORK}/member.txt^${game}|qora: ${WORK}/member.txt: not a folder${hint}"
    "--capture^${dir}/no/cap^${game}|qora: ${dir}/no/cap: No such file or directory${hint}")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 1 wanted)
    list(GET parts 0 words)
    string(REPLACE "^" ";" parts "${words}")
    execute_process(COMMAND ${QORA} ${parts} WORKING_DIRECTORY ${WORK}/run
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("qora ${parts} status" "${rc}" "1")
    expect("qora ${parts} report" "${err}" "${wanted}\n")
    expect("qora ${parts} output" "${out}" "")
endforeach()
file(GLOB left_behind ${WORK}/run/*)
expect("files a refused run left" "${left_behind}" "")
# Bad input scripts: "FILE:LINE: reason" on standard error, status 1, nothing
# run. Each row: the script's text, then |, then LINE: reason.
set(script ${WORK}/script.txt)
set(frame_range "is not a whole number from 1 to 2147483647")
set(cases
    "0 key down 1|1: frame number '0' ${frame_range}"
    "# first\n\nx quit|3: frame number 'x' ${frame_range}"
    "5 quit\n4 quit|2: frame 4 after frame 5 (frame numbers never go down)"
    "5|1: a frame number without an event"
    "5 jump|1: unknown event 'jump' (key, mouse, button, joy or quit)"
    "5 quit now|1: 'now' after the event"
    "5 key sideways 1|1: key needs 'down' or 'up'"
    "5 key down|1: missing key code"
    "5 key down 128|1: key code '128' is not a whole number from 0 to 127"
    "5 key down 30 ascii 256|1: ascii '256' is not a whole number from 0 to 255"
    "5 key down 30 mod 0x10|1: mod may hold only the bits 0x01 0x02 0x04 0x08 0x20 0x40"
    "5 key up 30 ascii 65|1: 'ascii' after the key code (a key down may add ascii N and mod N, a key up mod N)"
    "5 mouse 10|1: missing mouse y"
    "5 mouse -1 10|1: mouse x '-1' is not a whole number from 0 to 65535"
    "5 button down 0|1: mouse button '0' is not a whole number from 1 to 255"
    "5 joy axis 0 40000|1: axis position '40000' is not a whole number from -32768 to 32767"
    "5 joy wiggle|1: joy needs 'button' or 'axis'"
    "5 joy button pressed 1|1: joy button needs 'down' or 'up'")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 text)
    list(GET parts 1 wanted)
    file(WRITE ${script} "${text}\n")
    execute_process(COMMAND ${QORA} --input ${script} ${game} WORKING_DIRECTORY ${WORK}/run
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("script [${text}] status" "${rc}" "1")
    expect("script [${text}] report" "${err}" "${script}:${wanted}\n")
    expect("script [${text}] output" "${out}" "")
endforeach()
execute_process(COMMAND ${QORA} --input ${WORK}/no_script.txt ${game} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
expect("missing script status" "${rc}" "1")
expect("missing script report" "${err}" "${WORK}/no_script.txt: No such file or directory\n")
execute_process(COMMAND ${QORA} --input ${script} --record ${WORK}/run/r.txt ${game} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
expect("--input with --record status" "${rc}" "1")
file(GLOB left_behind ${WORK}/run/*)
expect("files a refused script left" "${left_behind}" "")

# Options after the program file are the game's arguments.
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QORA_SKIP_SPLASH=1
        ${QORA} ${game} --frames 0 WORKING_DIRECTORY ${WORK}/run
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET TIMEOUT 20)
expect("qora GAME --frames 0 (a game argument) status" "${rc}" "26")
