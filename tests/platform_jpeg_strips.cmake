# The JPEG encoder's strips, joined into the file one call of the library writes.
velorin_add_test(NAME platform_jpeg_strips_test SOURCES jpeg_strips_test.cpp
                 LIBS velorin_platform_jpeg)
