# velorin-scan pdf against cjpeg one at a time and in parallel with img2pdf; run bin/cli_pdf_bench from the build folder.
add_executable(cli_pdf_bench cli_pdf_bench.cpp)
target_link_libraries(cli_pdf_bench PRIVATE velorin_twain velorin_platform_gdi
                      velorin_platform_threads JPEG::JPEG Qt6::Widgets)
add_dependencies(cli_pdf_bench velorin-scan velorin_dsm)
# velorin-scan files and the main window's automatic save against cjpeg one at a time and in parallel; run bin/cli_files_bench from the build folder.
add_executable(cli_files_bench cli_files_bench.cpp)
target_link_libraries(cli_files_bench PRIVATE velorin_app velorin_platform_jpeg JPEG::JPEG)
add_dependencies(cli_files_bench velorin-scan velorin_dsm)
