# PDF writer and code pages.
velorin_add_test(NAME codepage_test SOURCES codepage_test.cpp LIBS velorin_platform_codepage)
velorin_add_test(NAME pdf_write_test SOURCES pdf_write_test.cpp LIBS velorin_pdf)
velorin_add_test(NAME pdf_objects_test SOURCES pdf_objects_test.cpp LIBS velorin_pdf ZLIB::ZLIB)
velorin_add_test(NAME pdf_document_test SOURCES pdf_document_test.cpp LIBS velorin_pdf)
velorin_add_test(NAME pdf_image_test SOURCES pdf_image_test.cpp LIBS velorin_pdf ZLIB::ZLIB)
velorin_add_test(NAME pdf_save_test SOURCES pdf_save_test.cpp LIBS velorin_pdf)
velorin_add_test(NAME pdf_page_pipeline_test SOURCES pdf_page_pipeline_test.cpp LIBS velorin_pdf)
