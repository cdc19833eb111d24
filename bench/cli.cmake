# velorin-scan pdf against cjpeg one at a time and in parallel with img2pdf; run bin/cli_pdf_bench from the build folder.
add_executable(cli_pdf_bench cli_pdf_bench.cpp)
target_link_libraries(cli_pdf_bench PRIVATE velorin_twain velorin_platform_gdi
                      velorin_platform_threads JPEG::JPEG Qt6::Widgets)
add_dependencies(cli_pdf_bench velorin-scan velorin_dsm)
