velorin_add_test(NAME cli_options_test SOURCES cli_options_test.cpp LIBS velorin_cli_core)
# What a page of a PDF scan counts against the memory of the pages in flight.
velorin_add_test(NAME cli_page_memory_test SOURCES cli_page_memory_test.cpp
                 support/patterned_dib.h LIBS velorin_cli_core)
velorin_add_test(NAME cli_scan_test SOURCES cli_scan_test.cpp cli_scan_fixture.h LIBS Qt6::Core
                 TIMEOUT 600)
velorin_add_test(NAME cli_scan_options_test SOURCES cli_scan_options_test.cpp cli_scan_fixture.h
                 LIBS Qt6::Core TIMEOUT 600)
velorin_add_test(NAME cli_scan_races_test SOURCES cli_scan_races_test.cpp cli_scan_fixture.h
                 LIBS Qt6::Core TIMEOUT 600)
velorin_add_test(NAME cli_batch_test SOURCES cli_batch_test.cpp cli_scan_fixture.h LIBS Qt6::Core
                 TIMEOUT 600)
velorin_add_test(NAME cli_end_signal_test SOURCES cli_end_signal_test.cpp cli_scan_fixture.h
                 LIBS Qt6::Core)
# The tool and the manager it scans through are built before the tests run them.
foreach(test cli_scan_test cli_scan_options_test cli_scan_races_test cli_end_signal_test
        cli_batch_test)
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
# The digests of a fixed set of scans' files.
velorin_add_test(NAME output_bytes_test SOURCES output_bytes_test.cpp cli_scan_fixture.h
                 LIBS Qt6::Core)
foreach(needed velorin-scan velorin_dsm)
  if(TARGET ${needed})
    add_dependencies(output_bytes_test ${needed})
  endif()
endforeach()

# The source faults, 100 runs in a row: a page read from a block its source had freed once
# showed up in a few runs of many.
add_test(NAME cli_scripted_repeat_test
         COMMAND cli_scripted_test --gtest_repeat=100 --gtest_break_on_failure
                 --gtest_filter=CliScripted.SourceFaultsKeepThePagesBeforeAndNameTheLostOne)
set_tests_properties(cli_scripted_repeat_test PROPERTIES TIMEOUT 900 LABELS repeat ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen;VELORIN_TEST_TMP=${VELORIN_TEST_TMP_ROOT}/cli_scripted_repeat_test;VELORIN_TEST_WINDOWS=${CMAKE_BINARY_DIR}/test-windows;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
