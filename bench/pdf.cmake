# The PDF writer on a 50-page scan: pages per second against libjpeg-turbo alone, the
# fingerprint against memcpy, peak memory.
add_executable(pdf_document_bench pdf_document_bench.cpp)
target_link_libraries(pdf_document_bench PRIVATE velorin_pdf JPEG::JPEG)
target_link_libraries(pdf_document_bench PRIVATE velorin_platform_threads JPEG::JPEG)
