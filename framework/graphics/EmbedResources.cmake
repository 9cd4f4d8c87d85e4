# alvemorne_embed_resources(<target> FILES <path>...): a static library <target> holding the files
# as constant arrays under their file names (see EmbeddedResources.h). The arrays are written at
# build time by a CMake script, so the build needs no converter program.
set(ALVEMORNE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake)

function(alvemorne_embed_resources target)
  cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  string(REPLACE ";" "|" files "${ARG_FILES}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" -DOUTPUT=${out} -P ${ALVEMORNE_EMBED_SCRIPT}
    DEPENDS ${ARG_FILES} ${ALVEMORNE_EMBED_SCRIPT}
    COMMENT "Embedding ${target}"
    VERBATIM)
  add_library(${target} STATIC ${out})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
endfunction()
