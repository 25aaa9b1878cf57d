# varnelo_windows_resources(<target> DESCRIPTION <text>)
# Gives a Windows program its resources: resources/<target>.rc.in with its
# manifest (resources/<target>.manifest.in), the icon, and the version
# information of resources/version.rc.in, all from project()'s version.
set(VARNELO_COMPANY "The Varnelo developers")
# The licence's own copyright line, so that the two never differ.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VARNELO_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)

function(varnelo_windows_resources target)
  cmake_parse_arguments(R "" "DESCRIPTION" "" ${ARGN})
  set(VARNELO_RC_PROGRAM ${target})
  set(VARNELO_RC_DESCRIPTION ${R_DESCRIPTION})
  set(resources ${PROJECT_SOURCE_DIR}/resources)
  configure_file(${resources}/version.rc.in ${target}-version.rc @ONLY)
  configure_file(${resources}/${target}.manifest.in ${target}.manifest @ONLY)
  configure_file(${resources}/${target}.rc.in ${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  # The .rc file names the files it includes by path: rebuild when they change.
  set_source_files_properties(
    ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES OBJECT_DEPENDS
    "${resources}/varnelo.ico;${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc;${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
endfunction()
