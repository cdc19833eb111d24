# Page-sized memory blocks and bitmap buffers.
velorin_add_test(NAME page_memory_test SOURCES page_memory_test.cpp
                 LIBS velorin-system velorin_platform_gdi)
