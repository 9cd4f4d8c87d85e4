# alvemorne_add_vst3_bundle(<target> NAME <Name> LINK <libraries>... [OUTPUT_DIRECTORY <dir>] [EDITOR])
#
# Builds a VST3 module from the framework's entry points and the given libraries (the plug-in's
# own library, which defines iplug::PluginConfig and iplug::MakePlug), laid out as
# <dir>/<Name>.vst3/Contents/x86_64-linux/<Name>.so (<dir> defaults to the current binary dir).
# Only the module's entry points are exported. The bundle's path is left in the target property
# ALVEMORNE_VST3_BUNDLE. With EDITOR the module carries the framework's X11 editor view.
function(alvemorne_add_vst3_bundle target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "EDITOR" "NAME;OUTPUT_DIRECTORY" "LINK")
  if(NOT ARG_NAME)
    message(FATAL_ERROR "alvemorne_add_vst3_bundle: NAME is required")
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(bundle ${ARG_OUTPUT_DIRECTORY}/${ARG_NAME}.vst3)
  set(map ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vst3/module.map)

  add_library(${target} MODULE)
  target_link_libraries(${target} PRIVATE alvemorne_vst3_entry ${ARG_LINK})
  if(ARG_EDITOR)
    target_link_libraries(${target} PRIVATE alvemorne_vst3_view_entry)
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    OUTPUT_NAME ${ARG_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${bundle}/Contents/x86_64-linux
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${map}
    ALVEMORNE_VST3_BUNDLE ${bundle})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  # Every symbol must resolve inside the module; the sanitizer runtimes resolve at load time.
  if(NOT ALVEMORNE_SANITIZE AND NOT ALVEMORNE_TSAN)
    target_link_options(${target} PRIVATE "LINKER:-z,defs")
  endif()
endfunction()
