# The temporary files of saves, and the saves' own tests run again with named temporary files,
# as on a file system without unnamed ones.
velorin_add_test(NAME platform_temp_file_test SOURCES platform_temp_file_test.cpp
                 LIBS velorin_platform_streams)
foreach(test platform_streams_test platform_jpeg_test platform_ini_test pdf_save_test
             pdf_file_writer_test app_page_saver_test app_page_save_queue_test)
  if(TARGET ${test})
    # Its own scratch folders, the system's temporary folder included, beside the first run's.
    set(scratch ${VELORIN_TEST_TMP_ROOT}/${test}_named_temp)
    file(MAKE_DIRECTORY ${scratch})
    add_test(NAME ${test}_named_temp COMMAND ${test})
    set_tests_properties(${test}_named_temp PROPERTIES TIMEOUT 300 ENVIRONMENT
      "VELORIN_NAMED_TEMP_FILES=1;VELORIN_TEST_TMP=${scratch};TMPDIR=${scratch};VELORIN_BIN_DIR=${VELORIN_BIN_DIR};VELORIN_SOURCE_DIR=${CMAKE_SOURCE_DIR};LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
  endif()
endforeach()
