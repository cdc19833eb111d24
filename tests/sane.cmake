# SANE devices as sources, tested against SANE's own test backend in a private configuration.
if(NOT SANE_FOUND)
  return()
endif()
# The global suppressions and SANE's test backend, which leaks what a cancelled read had.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/lsan.supp VELORIN_LSAN_SUPPRESSIONS)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/sane-lsan.supp
     "${VELORIN_LSAN_SUPPRESSIONS}# SANE's test backend\nleak:libsane-test\n")
set(VELORIN_SANE_LSAN "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_BINARY_DIR}/sane-lsan.supp")

velorin_add_test(NAME sane_dib_test SOURCES sane_dib_test.cpp LIBS velorin_dsm_sane)
velorin_add_test(NAME sane_source_test SOURCES sane_source_test.cpp sane_test_backend.cpp
                 LIBS velorin_dsm_sane ${CMAKE_DL_LIBS} ENV "${VELORIN_SANE_LSAN}" TIMEOUT 120)

# Through the built manager, which links the SANE provider, and the TWAIN layer.
velorin_add_test(NAME sane_manager_test SOURCES sane_manager_test.cpp sane_test_backend.cpp
                 LIBS velorin_twain velorin-system velorin_platform_ini velorin_platform_ui
                      Qt6::Widgets ${CMAKE_DL_LIBS}
                 ENV "${VELORIN_SANE_LSAN}" TIMEOUT 120)
add_dependencies(sane_manager_test velorin_dsm)
velorin_add_test(NAME sane_task_test SOURCES sane_task_test.cpp LIBS velorin_dsm_sane)
velorin_add_test(NAME sane_options_test SOURCES sane_options_test.cpp LIBS velorin_dsm_sane)
velorin_add_test(NAME sane_session_test SOURCES sane_session_test.cpp sane_test_backend.cpp
                 LIBS velorin_dsm_sane ${CMAKE_DL_LIBS}
                 ENV "${VELORIN_SANE_LSAN}" "VELORIN_LOADER_LOCK_PROBE=$<TARGET_FILE:loader_lock_probe>")
add_dependencies(sane_session_test loader_lock_probe)
velorin_add_test(NAME sane_preview_test SOURCES sane_preview_test.cpp sane_test_backend.cpp
                 LIBS velorin_dsm_sane ${CMAKE_DL_LIBS} ENV "${VELORIN_SANE_LSAN}" TIMEOUT 120)
velorin_add_test(NAME sane_cli_test SOURCES sane_cli_test.cpp sane_test_backend.cpp
                 LIBS Qt6::Widgets ${CMAKE_DL_LIBS} ENV "${VELORIN_SANE_LSAN}" TIMEOUT 300)
add_dependencies(sane_cli_test velorin-scan velorin_dsm)
