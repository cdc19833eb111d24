# velorin-scan pdf --ocr read back by real readers; its own main holds the application the test
# pages are drawn with.
velorin_add_test(NAME ocr_pdf_test SOURCES ocr_pdf_test.cpp cli_scan_fixture.h
                 support/text_pages.h LIBS Qt6::Gui TIMEOUT 300)
foreach(needed velorin-scan velorin_dsm)
  if(TARGET ${needed})
    add_dependencies(ocr_pdf_test ${needed})
  endif()
endforeach()
# The blank-page test and the deskew over pages drawn here.
velorin_add_test(NAME ocr_page_stage_test SOURCES ocr_page_stage_test.cpp support/text_pages.h
                 LIBS velorin_ocr velorin_pdfscan Qt6::Gui TIMEOUT 300)
