# Sourced by the scripts that build what goes into a Debian package: sets
# deb_build_flags to the CMake arguments for the flags a Debian package build
# uses (stack protector, fortified libc calls, read-only relocations,
# immediate binding; with DEB_HOST_ARCH set, that architecture's), less the
# debug information, which the package strips anyway. A preset's -O3 comes
# after -O2 and wins.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
deb_cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
deb_cxxflags=$(sed -E 's/(^| )-g( |$)/ /' <<<"$deb_cxxflags")
deb_build_flags=("-DCMAKE_CXX_FLAGS=$deb_cxxflags"
  "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)")
