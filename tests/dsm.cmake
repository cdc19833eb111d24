# The data source manager, driven through the built TWAIN_32.DLL.
set(VELORIN_DSM_TEST_LIBS velorin-system Qt6::Widgets ${CMAKE_DL_LIBS})

# Unpinned: each dlclose unmaps the library, so anything it left behind in Qt shows.
velorin_add_test(NAME dsm_manager_test SOURCES dsm_manager_test.cpp
                 LIBS ${VELORIN_DSM_TEST_LIBS} velorin_platform_ui ENV "VELORIN_DSM_NO_PIN=1")
add_dependencies(dsm_manager_test velorin_dsm)

velorin_add_test(NAME dsm_virtual_scanner_test SOURCES dsm_virtual_scanner_test.cpp
                 LIBS ${VELORIN_DSM_TEST_LIBS} Qt6::Test)
add_dependencies(dsm_virtual_scanner_test velorin_dsm)

# Through the TWAIN layer, as the program scans.
if(TARGET velorin_twain)
  velorin_add_test(NAME dsm_acquire_test SOURCES dsm_acquire_test.cpp
                   LIBS velorin_twain velorin-system velorin_platform_ui Qt6::Widgets ${CMAKE_DL_LIBS}
                   ENV "VELORIN_DSM_NO_PIN=1")
  add_dependencies(dsm_acquire_test velorin_dsm)
endif()
