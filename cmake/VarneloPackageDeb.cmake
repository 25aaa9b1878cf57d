# The Linux edition as a Debian package: what `cmake --install` puts in place
# besides the programs (man pages, copyright, changelog), and CPack's DEB
# generator for scripts/package.sh.

# Debian keeps man pages and changelogs compressed; -n leaves out the name and
# time stamp, so the same input gives the same bytes.
find_program(VARNELO_GZIP gzip REQUIRED)
function(varnelo_gzip_copy source output)
  get_filename_component(name ${output} NAME_WLE)
  get_filename_component(directory ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E copy ${source} ${directory}/${name}
                     COMMAND ${VARNELO_GZIP} -9nf ${directory}/${name}
                     DEPENDS ${source} VERBATIM)
endfunction()

# varnelo-cli's page is made from its own --help, so it follows the options as
# they change; the window's, which reads no options, is written by hand.
set(VARNELO_MAN_PAGES AUTO CACHE STRING "Make the man pages: AUTO (when help2man is found), ON, OFF")
set_property(CACHE VARNELO_MAN_PAGES PROPERTY STRINGS AUTO ON OFF)
if(NOT VARNELO_MAN_PAGES STREQUAL "OFF")
  find_program(VARNELO_HELP2MAN help2man)
  if(VARNELO_HELP2MAN)
    set(man_dir ${PROJECT_BINARY_DIR}/man)
    file(MAKE_DIRECTORY ${man_dir})
    varnelo_runnable(varnelo-cli cli) # the arm64 build's under qemu
    add_custom_command(
      OUTPUT ${man_dir}/varnelo-cli.1.gz
      COMMAND ${VARNELO_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
              --include=${PROJECT_SOURCE_DIR}/resources/varnelo-cli.h2m
              --output=${man_dir}/varnelo-cli.1 ${cli}
      COMMAND ${VARNELO_GZIP} -9nf ${man_dir}/varnelo-cli.1
      DEPENDS varnelo-cli ${PROJECT_SOURCE_DIR}/resources/varnelo-cli.h2m
      COMMENT "Making the man page of varnelo-cli from its --help" VERBATIM)
    varnelo_gzip_copy(${PROJECT_SOURCE_DIR}/resources/varnelo.1 ${man_dir}/varnelo.1.gz)
    # varnelo-cli's Chinese page is written by hand, beside its --help in Chinese.
    file(MAKE_DIRECTORY ${man_dir}/zh_CN)
    varnelo_gzip_copy(${PROJECT_SOURCE_DIR}/man/zh_CN/varnelo-cli.1 ${man_dir}/zh_CN/varnelo-cli.1.gz)
    add_custom_target(varnelo_man_pages ALL DEPENDS ${man_dir}/varnelo-cli.1.gz
                                                    ${man_dir}/varnelo.1.gz
                                                    ${man_dir}/zh_CN/varnelo-cli.1.gz)
    install(FILES ${man_dir}/varnelo.1.gz ${man_dir}/varnelo-cli.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${man_dir}/zh_CN/varnelo-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1)
  elseif(VARNELO_MAN_PAGES STREQUAL "ON")
    message(FATAL_ERROR "The man pages need help2man: run scripts/setup.sh package")
  else()
    message(STATUS "help2man not found: no man pages")
  endif()
endif()

# varnelo-cli's completions, where each shell looks for those of installed packages.
set(completions ${PROJECT_SOURCE_DIR}/resources/completions)
install(FILES ${completions}/varnelo-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME varnelo-cli)
install(FILES ${completions}/_varnelo-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${completions}/varnelo-cli.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# The release in the package's changelog and in the AppStream file is this
# project's version; a new version needs an entry in both.
set(deb_revision 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/changelog.Debian changelog_top LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/io.github.varnelo.Varnelo.metainfo.xml
     metainfo_release REGEX "<release " LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^varnelo \\(${PROJECT_VERSION}-${deb_revision}\\) "
   OR NOT metainfo_release MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "Version ${PROJECT_VERSION} needs its entry at the top of "
                      "resources/changelog.Debian and resources/*.metainfo.xml")
endif()

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/varnelo)
varnelo_gzip_copy(${PROJECT_SOURCE_DIR}/resources/changelog.Debian
                  ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz)
add_custom_target(varnelo_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz)
install(FILES ${PROJECT_SOURCE_DIR}/resources/copyright
              ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz DESTINATION ${doc_dir})

# Directories as Debian has them, whatever the umask of whoever builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Varnelo developers")
set(VARNELO_DEB_MAINTAINER "The Varnelo developers <varnelo@varnelo.example>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${VARNELO_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "follow every character of a text with a random character")
set(CPACK_PACKAGE_DESCRIPTION
    "Varnelo turns a text into a new one in which every character is followed by
one random filler: a digit, a lowercase letter, an uppercase letter, or a digit
or lowercase letter. Line breaks are dropped, so the result is one continuous
line.

The window has a Chinese user interface. The command-line tool varnelo-cli
does the same for files and pipes, makes the result reproducible with a seed,
and takes the fillers out again.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_RELEASE ${deb_revision})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # varnelo_<version>-<revision>_<arch>.deb
# CPack takes the architecture from dpkg, which names this machine's; a cross
# build's package is for the architecture it was built for, in Debian's name.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from dpkg-shlibdeps. The X11 platform plugin is loaded at
# run time, which dpkg-shlibdeps cannot see, and the window opens nowhere
# without it; Qt's own packages only recommend it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# Glyphs for Chinese text and for emoji in the two boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-arphic-uming | fonts-noto-cjk, fonts-noto-color-emoji")
# Typing Chinese needs an input method.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fcitx5-frontend-qt6 | ibus")
include(CPack)
