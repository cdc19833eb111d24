# The PDF scanning window: its plain code, the PDF assembly and the window itself.
find_package(Qt6 REQUIRED COMPONENTS Test)
velorin_add_test(NAME pdfscan_geometry_test SOURCES pdfscan_geometry_test.cpp
                 LIBS velorin_pdfscan_core)
velorin_add_test(NAME pdfscan_bitmaps_test SOURCES pdfscan_bitmaps_test.cpp
                 LIBS velorin_pdfscan_core)
velorin_add_test(NAME pdfscan_page_order_test SOURCES pdfscan_page_order_test.cpp
                 LIBS velorin_pdfscan_core)
velorin_add_test(NAME pdfscan_cache_test SOURCES pdfscan_cache_test.cpp
                 LIBS velorin_pdfscan_core)
velorin_add_test(NAME pdfscan_export_test SOURCES pdfscan_export_test.cpp
                 LIBS velorin_pdfscan_core velorin_platform_jpeg)
velorin_add_test(NAME pdfscan_window_test SOURCES pdfscan_window_test.cpp
                 LIBS velorin_pdfscan velorin_platform_jpeg Qt6::Test
                 ENV "XDG_CONFIG_HOME=${VELORIN_TEST_TMP_ROOT}/pdfscan_window_test/config"
                     "VELORIN_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")
velorin_add_test(NAME pdfscan_window_save_test SOURCES pdfscan_window_save_test.cpp
                 LIBS velorin_pdfscan velorin_platform_jpeg Qt6::Test
                 ENV "XDG_CONFIG_HOME=${VELORIN_TEST_TMP_ROOT}/pdfscan_window_save_test/config")
# Pages from a slow virtual scanner, listed as they arrive; a program killed in the middle.
velorin_add_test(NAME pdfscan_arrival_test SOURCES pdfscan_arrival_test.cpp
                 LIBS velorin_pdfscan velorin_platform_jpeg Qt6::Test
                 ENV "XDG_CONFIG_HOME=${VELORIN_TEST_TMP_ROOT}/pdfscan_arrival_test/config")
# The scan button against the scripted manager, while another window's scan is under way.
velorin_add_test(NAME pdfscan_scan_overlap_test SOURCES pdfscan_scan_overlap_test.cpp
                 LIBS velorin_pdfscan ${CMAKE_DL_LIBS}
                 ENV "VELORIN_TEST_WINDOWS=${CMAKE_BINARY_DIR}/test-windows")
add_dependencies(pdfscan_scan_overlap_test twain_scripted_dsm)
# Pages outliving the program: records, the offer at start, a scanning program ended by signals.
velorin_add_test(NAME pdfscan_session_test SOURCES pdfscan_session_test.cpp
                 LIBS velorin_pdfscan velorin_platform_jpeg
                 ENV "XDG_CONFIG_HOME=${VELORIN_TEST_TMP_ROOT}/pdfscan_session_test/config")
# Page operations on several pages, quarter turns into the PDF, dragging within the list.
velorin_add_test(NAME pdfscan_page_operations_test SOURCES pdfscan_page_operations_test.cpp
                 LIBS velorin_pdfscan velorin_platform_jpeg Qt6::Test
                 ENV "XDG_CONFIG_HOME=${VELORIN_TEST_TMP_ROOT}/pdfscan_page_operations_test/config")
velorin_add_test(NAME pdfscan_viewer_test SOURCES pdfscan_viewer_test.cpp
                 LIBS velorin_pdfscan velorin_platform_jpeg Qt6::Test
                 ENV "XDG_CONFIG_HOME=${VELORIN_TEST_TMP_ROOT}/pdfscan_viewer_test/config")
velorin_add_test(NAME pdfscan_import_test SOURCES pdfscan_import_test.cpp
                 LIBS velorin_pdfscan velorin_platform_jpeg Qt6::Test
                 ENV "XDG_CONFIG_HOME=${VELORIN_TEST_TMP_ROOT}/pdfscan_import_test/config")
# The window's pages as they come: blank pages left out, askew pages straightened, the text read
# during the scan.
velorin_add_test(NAME pdfscan_page_stage_test SOURCES pdfscan_page_stage_test.cpp
                 LIBS velorin_pdfscan velorin_platform_jpeg Qt6::Test
                 ENV "XDG_CONFIG_HOME=${VELORIN_TEST_TMP_ROOT}/pdfscan_page_stage_test/config")
velorin_add_test(NAME pdfscan_page_texts_test SOURCES pdfscan_page_texts_test.cpp
                 support/text_pages.h LIBS velorin_pdfscan Qt6::Gui TIMEOUT 120)
