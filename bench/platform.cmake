# Benchmarks of the platform layer: encoding, stretching and BMP files of a full page.
add_executable(platform_jpeg_bench ${CMAKE_CURRENT_LIST_DIR}/platform_jpeg_bench.cpp)
target_link_libraries(platform_jpeg_bench PRIVATE velorin_platform_jpeg benchmark::benchmark)
# velorin-scan pdf of 50 pages with every page in memory and with a page memory budget.
add_executable(page_memory_bench ${CMAKE_CURRENT_LIST_DIR}/page_memory_bench.cpp)
add_dependencies(page_memory_bench velorin-scan velorin_dsm)
target_link_libraries(platform_jpeg_bench PRIVATE velorin_platform_threads JPEG::JPEG)
target_link_libraries(page_memory_bench PRIVATE velorin_platform_threads JPEG::JPEG)
