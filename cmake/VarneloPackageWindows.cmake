# The Windows download: a portable zip (one folder) and an NSIS installer (our
# own template, cmake/NSIS.template.in: Chinese or English, licence, Start-menu
# and desktop shortcuts, an uninstaller that leaves nothing behind). Both hold
# varnelo.exe, varnelo-cli.exe, the user's readme and the licence.

# Text files as Notepad reads them everywhere: CRLF, and UTF-8 marked by a BOM
# (the readme's source carries it).
configure_file(${PROJECT_SOURCE_DIR}/resources/README-windows.txt README.txt @ONLY
               NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
        DESTINATION .)
# The installer's licence page wraps the text to its own width: give it whole
# paragraphs rather than the file's 80-column lines.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REPLACE "\n\n" "\r" licence "${licence}")
string(REPLACE "\n" " " licence "${licence}")
string(REPLACE "\r" "\n\n" licence "${licence}")
file(CONFIGURE OUTPUT licence-page.txt CONTENT "${licence}" @ONLY NEWLINE_STYLE CRLF)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_BINARY_DIR}/licence-page.txt)

set(CPACK_GENERATOR ZIP NSIS64)
set(CPACK_PACKAGE_NAME Varnelo)
set(CPACK_PACKAGE_VENDOR ${VARNELO_COMPANY})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Follows every character of a text with a random filler")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(VARNELO_WINDOWS_PACKAGE varnelo-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_FILE_NAME ${VARNELO_WINDOWS_PACKAGE})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Varnelo)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Varnelo)
# The zip unpacks into one folder of that name; the installer has its own
# (cmake/CPackWindowsOptions.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackWindowsOptions.cmake)

set(CPACK_NSIS_PACKAGE_NAME Varnelo)
set(CPACK_NSIS_DISPLAY_NAME Varnelo)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/varnelo.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/varnelo.ico)
# The window program: the Start-menu and desktop shortcuts start it (named by
# the template) and its icon stands for the installation.
set(CPACK_NSIS_INSTALLED_ICON_NAME varnelo.exe)
# A 64-bit installer, like the programs it carries (and so that a 64-bit-only
# Wine can run it in the tests).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
include(CPack)
