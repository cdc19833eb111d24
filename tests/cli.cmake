velorin_add_test(NAME cli_options_test SOURCES cli_options_test.cpp LIBS velorin_cli_core)
velorin_add_test(NAME cli_scan_test SOURCES cli_scan_test.cpp cli_scan_fixture.h LIBS Qt6::Core
                 TIMEOUT 600)
velorin_add_test(NAME cli_scan_options_test SOURCES cli_scan_options_test.cpp cli_scan_fixture.h
                 LIBS Qt6::Core TIMEOUT 600)
velorin_add_test(NAME cli_end_signal_test SOURCES cli_end_signal_test.cpp cli_scan_fixture.h
                 LIBS Qt6::Core)
# The tool and the manager it scans through are built before the tests run them.
foreach(test cli_scan_test cli_scan_options_test cli_end_signal_test)
  foreach(needed velorin-scan velorin_dsm)
    if(TARGET ${test} AND TARGET ${needed})
      add_dependencies(${test} ${needed})
    endif()
  endforeach()
endforeach()

# Its own main: the scans need an application object for the layer's proxy window.
add_executable(cli_scripted_test cli_scripted_test.cpp)
target_link_libraries(cli_scripted_test PRIVATE velorin_cli_core velorin_platform_ui
                      velorin_platform_jpeg GTest::gtest ${CMAKE_DL_LIBS})
add_test(NAME cli_scripted_test COMMAND cli_scripted_test)
set_tests_properties(cli_scripted_test PROPERTIES TIMEOUT 300 ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen;VELORIN_TEST_TMP=${VELORIN_TEST_TMP_ROOT}/cli_scripted_test;VELORIN_TEST_WINDOWS=${CMAKE_BINARY_DIR}/test-windows;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
add_dependencies(cli_scripted_test twain_scripted_dsm)
