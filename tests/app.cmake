# Tests of the main window, page saving and the form library stand-ins.
find_package(Qt6 REQUIRED COMPONENTS Test)
velorin_add_test(NAME app_page_saver_test SOURCES app_page_saver_test.cpp
                 LIBS velorin_app_core velorin_twain JPEG::JPEG)
velorin_add_test(NAME app_page_save_queue_test SOURCES app_page_save_queue_test.cpp
                 LIBS velorin_app_core)
velorin_add_test(NAME app_name_pattern_test SOURCES app_name_pattern_test.cpp LIBS velorin_app_core)
velorin_add_test(NAME app_file_naming_test SOURCES app_file_naming_test.cpp
                 LIBS velorin_app_core)
velorin_add_test(NAME app_settings_test SOURCES app_settings_test.cpp LIBS velorin_app_core)
velorin_add_test(NAME ui_spin_edit_test SOURCES ui_spin_edit_test.cpp LIBS velorin_platform_ui Qt6::Test)
velorin_add_test(NAME ui_dialogs_test SOURCES ui_dialogs_test.cpp LIBS velorin_platform_ui)
velorin_add_test(NAME app_main_form_test SOURCES app_main_form_test.cpp LIBS velorin_app Qt6::Test
                 ENV "VELORIN_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")
# The scanner commands against the virtual scanner of our data source manager.
velorin_add_test(NAME app_scan_test SOURCES app_scan_test.cpp LIBS velorin_app Qt6::Test)
add_dependencies(app_scan_test velorin_dsm)
# The scan command against the scripted manager, while another window's scan is under way.
velorin_add_test(NAME app_scan_overlap_test SOURCES app_scan_overlap_test.cpp
                 LIBS velorin_app ${CMAKE_DL_LIBS}
                 ENV "VELORIN_TEST_WINDOWS=${CMAKE_BINARY_DIR}/test-windows")
add_dependencies(app_scan_overlap_test twain_scripted_dsm)
# The folder of an automatic save going while the scan runs, against the scripted manager.
velorin_add_test(NAME app_scan_folder_gone_test SOURCES app_scan_folder_gone_test.cpp
                 LIBS velorin_app ${CMAKE_DL_LIBS}
                 ENV "VELORIN_TEST_WINDOWS=${CMAKE_BINARY_DIR}/test-windows")
add_dependencies(app_scan_folder_gone_test twain_scripted_dsm)
# Window placement on a small screen of the offscreen platform.
velorin_add_test(NAME app_window_placement_test SOURCES app_window_placement_test.cpp
                 LIBS velorin_app Qt6::Test)
# The program ended by signals at chosen moments of a batch and of a save, in child processes.
velorin_add_test(NAME app_end_signal_test SOURCES app_end_signal_test.cpp LIBS velorin_app)
add_dependencies(app_end_signal_test velorin_dsm)
