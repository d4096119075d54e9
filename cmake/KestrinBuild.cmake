# Shared build settings for the project's own targets.

# Our own code is compiled with many warnings (never for third-party headers, which come in
# as SYSTEM). They stop the build only with KESTRIN_WERROR, which the test command turns on:
# packagers and players build with their own compilers and flags, where a new compiler's
# warning (or a known false positive, such as GCC 12's -Wrestrict in inlined std::string
# code at -O3) must not stop the build.
function(kestrin_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                              -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wno-unknown-pragmas>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wpedantic>
    $<$<BOOL:${KESTRIN_WERROR}>:-Werror>)
endfunction()

# kestrin_test(<name> SOURCES ... [LIBS ...] [WIDGETS] [XVFB] [BUS] [FIXTURE <name>] [LOCK <name>]
#              [LABELS ...])
# One GoogleTest executable, each of its tests a CTest test. WIDGETS gives it a QApplication
# on Qt's offscreen platform; XVFB gives it one on a real X server (Xvfb, through xvfb-run),
# for what the offscreen platform does not do (opening web pages, the X11 window system).
# BUS runs each test on a private session bus of its own (dbus-run-session), which ends with
# it; FIXTURE names a CTest fixture its tests need (one a set-up test starts); LOCK a resource
# its tests never share with other tests that lock it.
function(kestrin_test name)
  cmake_parse_arguments(T "WIDGETS;XVFB;BUS" "FIXTURE;LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  if(T_XVFB)
    target_link_libraries(${name} PRIVATE kestrin_qt_test_main)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "env;QT_QPA_PLATFORM=xcb;xvfb-run;-a;-s;-screen 0 1280x1024x24 -nolisten tcp")
  elseif(T_WIDGETS)
    # The test main picks the offscreen platform and private XDG folders.
    target_link_libraries(${name} PRIVATE kestrin_qt_test_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(T_BUS)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "dbus-run-session;--")
  endif()
  kestrin_warnings(${name})
  # gtest_discover_tests flattens list-valued properties (a second environment variable would
  # be read as a property name), so tests get one variable here and set up the rest themselves.
  set(props ENVIRONMENT "KESTRIN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data" TIMEOUT 300)
  if(T_LABELS)
    list(APPEND props LABELS ${T_LABELS})
  endif()
  if(T_FIXTURE)
    list(APPEND props FIXTURES_REQUIRED ${T_FIXTURE})
  endif()
  if(T_LOCK)
    list(APPEND props RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()
