# varnelo_add_test(NAME <name> SOURCES <files…> LIBS <targets…> [WIDGETS] [XSERVER] [TIMEOUT s])
# Every test runs in a UTF-8 locale. WIDGETS tests run on the offscreen platform;
# XSERVER tests need a real X server and run under one xvfb-run.
function(varnelo_add_test)
  cmake_parse_arguments(T "WIDGETS;XSERVER" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  varnelo_strict_warnings(${T_NAME})
  set(environment "LC_ALL=C.UTF-8" "LANG=C.UTF-8")
  if(T_XSERVER)
    find_program(XVFB_RUN xvfb-run REQUIRED)
    add_test(NAME ${T_NAME} COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                                    $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(T_WIDGETS)
    list(APPEND environment "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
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
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8;LANG=C.UTF-8"
                                            TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77)
endfunction()
