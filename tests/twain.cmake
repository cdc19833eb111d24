# The system services and the TWAIN layer.
velorin_add_test(NAME system_memory_test SOURCES system_memory_test.cpp LIBS velorin-system)
velorin_add_test(NAME system_windows_test SOURCES system_windows_test.cpp LIBS velorin-system)
