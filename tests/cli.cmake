velorin_add_test(NAME cli_options_test SOURCES cli_options_test.cpp LIBS velorin_cli_core)
velorin_add_test(NAME cli_scan_test SOURCES cli_scan_test.cpp LIBS Qt6::Core TIMEOUT 600)
# The tool and the manager it scans through are built before the test runs them.
foreach(needed velorin-scan velorin_dsm)
  if(TARGET cli_scan_test AND TARGET ${needed})
    add_dependencies(cli_scan_test ${needed})
  endif()
endforeach()
