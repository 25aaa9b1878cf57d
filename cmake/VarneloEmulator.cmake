# A build for another Linux architecture (the arm64 preset) runs its programs
# on this machine under the toolchain's emulator: CTest puts it in front of
# each test, and varnelo_runnable gives what else starts a built program (a
# test's child process, a shell, setpriv, help2man) a path that runs it.
set(VARNELO_EMULATED OFF)
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32)
  set(VARNELO_EMULATED ON)
endif()

# varnelo_runnable(<target> <variable>)
# Sets <variable> to a path that this machine can start <target> by: the
# program itself, or, under emulation, a script of the same name that starts
# it under the emulator with the name it was started by (argv[0]).
function(varnelo_runnable target variable)
  if(NOT VARNELO_EMULATED)
    set(${variable} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  set(script ${PROJECT_BINARY_DIR}/emulated/$<TARGET_FILE_NAME:${target}>)
  set(${variable} ${script} PARENT_SCOPE)
  get_property(written GLOBAL PROPERTY varnelo_runnable_${target})
  if(written)
    return()
  endif()
  set_property(GLOBAL PROPERTY varnelo_runnable_${target} ON)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  file(GENERATE OUTPUT ${script}
       CONTENT "#!/bin/sh\nexec ${emulator} -0 \"$0\" $<TARGET_FILE:${target}> \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
endfunction()
