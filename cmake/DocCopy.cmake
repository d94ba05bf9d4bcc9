# cmake -DMODE=check|update -DMADE=build/docs/NAME.md -DCOPY=docs/NAME.md -P DocCopy.cmake
# A document the build makes keeps a copy in the source tree so that it can
# be read without building. "check" fails when the copy differs from what
# the build made; "update" (make docs) writes the copy.
file(READ ${MADE} made)
if(MODE STREQUAL "update")
    file(WRITE ${COPY} "${made}")
    return()
endif()
if(EXISTS ${COPY})
    file(READ ${COPY} copy)
else()
    set(copy "")
endif()
if(NOT copy STREQUAL made)
    get_filename_component(name ${COPY} NAME)
    message(FATAL_ERROR "docs/${name} differs from the one the build made: run `make docs`")
endif()
