# Cross-compiles the Linux edition for arm64 with Debian's aarch64 compiler
# against Debian's arm64 packages installed beside the amd64 ones (multiarch:
# headers in /usr/include/aarch64-linux-gnu, libraries in
# /usr/lib/aarch64-linux-gnu), so the target's root is this machine's /.
# Qt's moc, rcc and uic are the host's; the tests run under qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})
# Only the arm64 packages' files: their CMake packages and libraries sit below
# lib/aarch64-linux-gnu, which CMake searches for this architecture.
set(PKG_CONFIG_LIBDIR /usr/lib/${triplet}/pkgconfig:/usr/share/pkgconfig)

# The host's Qt tools (moc, rcc, uic), which Qt's arm64 packages leave to the
# host's qt6-base-dev-tools.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# The arm64 loader (libc6:arm64) is /lib/ld-linux-aarch64.so.1 and finds its
# libraries in the multiarch folders, so qemu's root for the guest is / too.
find_program(VARNELO_QEMU_AARCH64 qemu-aarch64)
if(VARNELO_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VARNELO_QEMU_AARCH64} -L /)
endif()
