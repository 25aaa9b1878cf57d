# The Windows download: a portable zip and an NSIS installer (Start-menu entry,
# uninstaller), both with varnelo.exe, varnelo-cli.exe, the README and the licence.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
endif()

set(CPACK_GENERATOR ZIP NSIS64)
set(CPACK_PACKAGE_NAME Varnelo)
set(CPACK_PACKAGE_VENDOR "The Varnelo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Follows every character of a text with a random filler")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(VARNELO_WINDOWS_PACKAGE varnelo-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_FILE_NAME ${VARNELO_WINDOWS_PACKAGE})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Varnelo)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_EXECUTABLES varnelo Varnelo)

set(CPACK_NSIS_PACKAGE_NAME Varnelo)
set(CPACK_NSIS_DISPLAY_NAME Varnelo)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/varnelo.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/varnelo.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME varnelo.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer, like the programs it carries (and so that a 64-bit-only
# Wine can run it in the tests).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
include(CPack)
