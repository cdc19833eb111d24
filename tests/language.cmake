# The interface's language: how it is chosen, the catalogues, and the windows in both languages.
velorin_add_test(NAME language_test SOURCES language_test.cpp
                 LIBS velorin_platform_language Qt6::Core)
foreach(needed velorin velorin-scan)
  if(TARGET ${needed})
    add_dependencies(language_test ${needed})
  endif()
endforeach()
velorin_add_test(NAME translations_test SOURCES translations_test.cpp LIBS Qt6::Core)
find_package(Qt6 REQUIRED COMPONENTS Test)
velorin_add_test(NAME interface_texts_test SOURCES interface_texts_test.cpp
                 LIBS velorin_app Qt6::Test)
add_dependencies(interface_texts_test velorin_translations)
velorin_add_test(NAME manual_pages_test SOURCES manual_pages_test.cpp LIBS Qt6::Core)
velorin_add_test(NAME cli_language_test SOURCES cli_language_test.cpp cli_scan_fixture.h
                 LIBS Qt6::Core)
foreach(needed velorin-scan velorin_dsm velorin_translations)
  if(TARGET ${needed})
    add_dependencies(cli_language_test ${needed})
  endif()
endforeach()
