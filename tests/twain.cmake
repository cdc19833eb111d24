# The system services and the TWAIN layer.
velorin_add_test(NAME system_memory_test SOURCES system_memory_test.cpp LIBS velorin-system)
velorin_add_test(NAME system_windows_test SOURCES system_windows_test.cpp LIBS velorin-system)

foreach(topic session acquire acquired_pages capabilities loop)
  velorin_add_test(NAME twain_${topic}_test SOURCES twain_${topic}_test.cpp
                   LIBS velorin_twain ${CMAKE_DL_LIBS}
                   ENV "VELORIN_TEST_WINDOWS=${CMAKE_BINARY_DIR}/test-windows")
  add_dependencies(twain_${topic}_test twain_scripted_dsm twain_no_entry_dsm)
endforeach()

velorin_add_test(NAME twain_dib_test SOURCES twain_dib_test.cpp LIBS velorin_twain)

velorin_add_test(NAME twain_virtual_scanner_test SOURCES twain_virtual_scanner_test.cpp
                 LIBS velorin_twain)
if(TARGET velorin_dsm)
  add_dependencies(twain_virtual_scanner_test velorin_dsm)
endif()
