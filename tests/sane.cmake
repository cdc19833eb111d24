# SANE devices as sources, tested against SANE's own test backend in a private configuration.
# The drivers run in the worker process, which ends without a leak check: what the test backend
# leaks never reaches the tests' own.
if(NOT SANE_FOUND)
  return()
endif()

velorin_add_test(NAME sane_dib_test SOURCES sane_dib_test.cpp LIBS velorin_dsm_sane)
velorin_add_test(NAME sane_source_test SOURCES sane_source_test.cpp sane_test_backend.cpp
                 LIBS velorin_dsm_sane ${CMAKE_DL_LIBS} TIMEOUT 120)

# Through the built manager, which links the SANE provider, and the TWAIN layer.
velorin_add_test(NAME sane_manager_test SOURCES sane_manager_test.cpp sane_test_backend.cpp
                 LIBS velorin_twain velorin-system velorin_platform_ini velorin_platform_ui
                      Qt6::Widgets ${CMAKE_DL_LIBS} TIMEOUT 120)
add_dependencies(sane_manager_test velorin_dsm)
# The fake SANE library the worker loads instead of the system's, for drivers that hang or crash.
set(VELORIN_FAKE_SANE_ENV "VELORIN_TEST_SANE_LIBRARY=$<TARGET_FILE:velorin_fake_sane>")
velorin_add_test(NAME sane_task_test SOURCES sane_task_test.cpp LIBS velorin_dsm_sane
                 ENV "${VELORIN_FAKE_SANE_ENV}")
add_dependencies(sane_task_test velorin_fake_sane)
velorin_add_test(NAME sane_worker_test SOURCES sane_worker_test.cpp sane_test_backend.cpp
                 LIBS velorin_dsm_sane ENV "${VELORIN_FAKE_SANE_ENV}" TIMEOUT 120)
add_dependencies(sane_worker_test velorin_fake_sane)
velorin_add_test(NAME sane_options_test SOURCES sane_options_test.cpp LIBS velorin_dsm_sane)
velorin_add_test(NAME sane_session_test SOURCES sane_session_test.cpp
                 LIBS velorin_sane_wire ${CMAKE_DL_LIBS}
                 ENV "VELORIN_LOADER_LOCK_PROBE=$<TARGET_FILE:loader_lock_probe>")
add_dependencies(sane_session_test loader_lock_probe)
velorin_add_test(NAME sane_preview_test SOURCES sane_preview_test.cpp sane_test_backend.cpp
                 LIBS velorin_dsm_sane ${CMAKE_DL_LIBS} TIMEOUT 120)
velorin_add_test(NAME sane_cli_test SOURCES sane_cli_test.cpp sane_test_backend.cpp
                 LIBS Qt6::Widgets ${CMAKE_DL_LIBS} TIMEOUT 300
                 ENV "VELORIN_FAKE_SANE_LIBRARY=$<TARGET_FILE:velorin_fake_sane>")
add_dependencies(sane_cli_test velorin-scan velorin_dsm velorin_fake_sane)

# The device errors, 200 runs of velorin-scan each, in a row: a driver's deadlock there once hung
# the tool now and then; with the driver in its worker none may. CI runs it without a retry.
add_test(NAME sane_cli_repeat_test
         COMMAND sane_cli_test --gtest_repeat=200 --gtest_break_on_failure
                 --gtest_filter=SaneCli.DeviceErrorsEndTheRunWithTheirMessage)
get_test_property(sane_cli_test ENVIRONMENT VELORIN_SANE_CLI_ENV)
string(REPLACE "/sane_cli_test" "/sane_cli_repeat_test" VELORIN_SANE_CLI_ENV
       "${VELORIN_SANE_CLI_ENV}")
set_tests_properties(sane_cli_repeat_test PROPERTIES
  ENVIRONMENT "${VELORIN_SANE_CLI_ENV}" LABELS repeat TIMEOUT 900)

# saned serving the test backend on a loopback address of its own: options, stored settings and
# a feeder batch over the network backend against the same on this machine. Skips without saned.
velorin_add_test(NAME sane_net_test SOURCES sane_net_test.cpp sane_net_server.cpp
                                            sane_test_backend.cpp
                 LIBS velorin_app TIMEOUT 300)
add_dependencies(sane_net_test velorin-scan velorin_dsm)
