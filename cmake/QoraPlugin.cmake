# qora_plugin(NAME SOURCE [DEFINES ...]): builds the plug-in NAME.so from one
# C source against include/qora/plugin.h, into build/plugins/, where the
# program tests find every plug-in.
function(qora_plugin name source)
    cmake_parse_arguments(PLUGIN "" "" "DEFINES" ${ARGN})
    add_library(${name} MODULE ${source})
    set_target_properties(${name} PROPERTIES PREFIX "" C_STANDARD 11 C_VISIBILITY_PRESET hidden
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/include)
    target_compile_options(${name} PRIVATE ${QORA_WARNINGS})
    target_compile_definitions(${name} PRIVATE ${PLUGIN_DEFINES})
endfunction()
