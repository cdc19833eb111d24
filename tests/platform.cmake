# Tests of the non-GUI platform layer.
velorin_add_test(NAME platform_streams_test SOURCES platform_streams_test.cpp
                 LIBS velorin_platform_streams)
velorin_add_test(NAME platform_bitmap_test SOURCES platform_bitmap_test.cpp
                 LIBS velorin_platform_gdi)
velorin_add_test(NAME platform_dib_header_test SOURCES platform_dib_header_test.cpp
                 LIBS velorin_platform_gdi)
velorin_add_test(NAME platform_jpeg_test SOURCES platform_jpeg_test.cpp
                 LIBS velorin_platform_jpeg)
velorin_add_test(NAME platform_ini_test SOURCES platform_ini_test.cpp LIBS velorin_platform_ini)
velorin_add_test(NAME platform_stretch_test SOURCES platform_stretch_test.cpp
                 LIBS velorin_platform_gdi)
velorin_add_test(NAME shown_text_test SOURCES shown_text_test.cpp LIBS velorin_platform_codepage)
velorin_add_test(NAME decimal_text_test SOURCES decimal_text_test.cpp)
