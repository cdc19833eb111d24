# Saving the PDF window's pages against libjpeg-turbo alone on one and on all cores; thumbnails against reading a page.
add_executable(pdfscan_save_bench ${CMAKE_CURRENT_LIST_DIR}/pdfscan_save_bench.cpp)
target_link_libraries(pdfscan_save_bench PRIVATE velorin_pdfscan_core velorin_platform_jpeg
                      velorin_platform_threads JPEG::JPEG)
# The PDF window's scan of 200 A4 pages as they arrive: wall, CPU and peak memory of its process.
add_executable(pdfscan_scan_bench ${CMAKE_CURRENT_LIST_DIR}/pdfscan_scan_bench.cpp)
target_link_libraries(pdfscan_scan_bench PRIVATE velorin_pdfscan velorin_platform_jpeg
                      velorin_platform_threads JPEG::JPEG)
