# Read by cpack for each package it makes: what differs between the zip and
# the installer.
if(CPACK_GENERATOR STREQUAL "ZIP")
  # Unpacked, the files stay together in one folder named after the package.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
