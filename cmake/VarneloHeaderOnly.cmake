# varnelo_header_only_library(<target> <folder>)
# A header-only library from Debian's packages (its headers in /usr/include/<folder>),
# usable by the native and the MinGW build alike: only that folder is linked into
# a private include directory, never the host's /usr/include as a whole.
function(varnelo_header_only_library target folder)
  if(TARGET ${target})
    return()
  endif()
  if(NOT IS_DIRECTORY /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/setup.sh")
  endif()
  set(directory ${CMAKE_BINARY_DIR}/header-only/${target})
  file(MAKE_DIRECTORY ${directory})
  if(NOT EXISTS ${directory}/${folder})
    file(CREATE_LINK /usr/include/${folder} ${directory}/${folder} SYMBOLIC)
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${directory})
endfunction()
