# cmake -DGENERATOR=... -DTABLE=... -DWORK=dir -P builtin_doc_gaps.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${TABLE} table)
# Each row: name of the case ^ what replaces the line of abs (code 57), - for
# nothing ^ the report wanted.
set(cases
    "missing^-^no entry for built-in 57 (abs)"
    "twice^57|a|b|c|\n57|a|b|c|\n^a second line for built-in 57 (abs)"
    "unknown code^57|a|b|c|\n166|a|b|c|\n^not CODE|PARAMETERS|RESULT|EFFECT|ERRORS with a built-in's code"
    "too few fields^57|a|b\n^not CODE|PARAMETERS|RESULT|EFFECT|ERRORS with a built-in's code")
string(REGEX MATCH "\n57\\|[^\n]*\n" abs_line "${table}")
if(NOT abs_line)
    message(FATAL_ERROR "the table has no line for abs")
endif()
foreach(case IN LISTS cases)
    string(REPLACE "^" ";" parts "${case}")
    list(GET parts 0 name)
    list(GET parts 1 replacement)
    list(GET parts 2 wanted)
    if(replacement STREQUAL "-")
        set(replacement "")
    endif()
    string(REPLACE "${abs_line}" "\n${replacement}" damaged "${table}")
    file(WRITE ${WORK}/table.txt "${damaged}")
    execute_process(COMMAND ${GENERATOR} ${WORK}/table.txt ${WORK}/out.md RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(rc EQUAL 0)
        message(FATAL_ERROR "${name}: the generator accepted the table")
    endif()
    string(FIND "${err}" "${wanted}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${name}: report [${err}] lacks [${wanted}]")
    endif()
endforeach()
# The table as it is gives every built-in a line.
execute_process(COMMAND ${GENERATOR} ${TABLE} ${WORK}/out.md RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the table is refused: ${err}")
endif()
