# Saving a page as the main window does, against libjpeg-turbo alone.
add_executable(app_save_bench app_save_bench.cpp)
target_link_libraries(app_save_bench PRIVATE velorin_app_core JPEG::JPEG)
target_link_libraries(app_save_bench PRIVATE velorin_platform_threads JPEG::JPEG)
