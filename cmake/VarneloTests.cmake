# The environment of every test: a UTF-8 locale and, where the tests run under
# an emulator, its command, by which they know (tests/support/Emulator.h).
set(VARNELO_TEST_ENVIRONMENT "LC_ALL=C.UTF-8" "LANG=C.UTF-8")
if(VARNELO_EMULATED)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  list(APPEND VARNELO_TEST_ENVIRONMENT "VARNELO_TEST_EMULATOR=${emulator}")
endif()

# How many times longer a test may take under the emulator, which starts each
# program and runs its code several times slower than the machine itself.
set(VARNELO_TIMEOUT_FACTOR 1)
if(VARNELO_EMULATED)
  set(VARNELO_TIMEOUT_FACTOR 4)
endif()

# varnelo_skipped_test(<name> <reason>)
# A test this build cannot run, reported by CTest as skipped, with the reason.
function(varnelo_skipped_test name reason)
  add_test(NAME ${name} COMMAND sh -c "echo \"skipped: $1\"; exit 77" sh "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

# varnelo_add_test(NAME <name> SOURCES <files…> LIBS <targets…> [WIDGETS] [XSERVER] [TIMEOUT s])
# Every test runs in a UTF-8 locale. WIDGETS tests run on the offscreen platform;
# XSERVER tests need a real X server and run under one xvfb-run.
function(varnelo_add_test)
  cmake_parse_arguments(T "WIDGETS;XSERVER" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  varnelo_strict_warnings(${T_NAME})
  set(environment ${VARNELO_TEST_ENVIRONMENT})
  if(T_XSERVER)
    find_program(XVFB_RUN xvfb-run REQUIRED)
    varnelo_runnable(${T_NAME} program)
    add_test(NAME ${T_NAME} COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${program})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(T_WIDGETS)
    list(APPEND environment "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${VARNELO_TIMEOUT_FACTOR}")
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${T_TIMEOUT})
  if(T_XSERVER)
    # Two xvfb-run -a started together can pick the same display number, and
    # one test's server then dies under the other: one X server test at a time.
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK xvfb)
  endif()
endfunction()

# varnelo_add_portable_test(NAME <name> SOURCES <files…> LIBS <targets…> [TIMEOUT s]
#                           [ARGS <doctest options…>] [LAUNCHER <script> <its options…>])
# A doctest suite that runs natively and, in the Windows build, under Wine (CTest
# puts the cross-compiling emulator in front of it): one source for both systems.
# A LAUNCHER script runs it (and the emulator) instead, having set up what it
# needs, or ends with 77 to skip it. A suite that calls varnelo::test::Skip
# (tests/support/DoctestSkip.h) is reported as skipped.
function(varnelo_add_portable_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ARGS;LAUNCHER" ${ARGN})
  varnelo_header_only_library(varnelo_doctest doctest)
  if(NOT TARGET varnelo_doctest_main)
    add_library(varnelo_doctest_main OBJECT ${PROJECT_SOURCE_DIR}/tests/support/DoctestMain.cpp)
    target_link_libraries(varnelo_doctest_main PUBLIC varnelo_doctest)
    target_include_directories(varnelo_doctest_main PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE varnelo_doctest_main varnelo_doctest ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  varnelo_strict_warnings(${T_NAME})
  if(T_LAUNCHER)
    add_test(NAME ${T_NAME} COMMAND ${T_LAUNCHER} ${CMAKE_CROSSCOMPILING_EMULATOR}
                                    $<TARGET_FILE:${T_NAME}> ${T_ARGS})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} ${T_ARGS})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${VARNELO_TIMEOUT_FACTOR}")
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${VARNELO_TEST_ENVIRONMENT}"
                                            TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77)
endfunction()
