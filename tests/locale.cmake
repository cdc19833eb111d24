# The files written under the operators' locales (a decimal comma) against the C locale's.
velorin_add_test(NAME locale_test SOURCES locale_test.cpp cli_scan_fixture.h
                 LIBS velorin_app_core velorin_pdf Qt6::Core)
foreach(needed velorin-scan velorin_dsm)
  if(TARGET ${needed})
    add_dependencies(locale_test ${needed})
  endif()
endforeach()
