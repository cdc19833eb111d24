# SANE devices as sources, tested against SANE's own test backend in a private configuration.
if(NOT SANE_FOUND)
  return()
endif()
if(NOT TARGET velorin_dsm_sane)
  add_subdirectory(${CMAKE_SOURCE_DIR}/dsm/sane ${CMAKE_BINARY_DIR}/dsm-sane-for-tests)
endif()
velorin_add_test(NAME sane_dib_test SOURCES sane_dib_test.cpp LIBS velorin_dsm_sane)
velorin_add_test(NAME sane_source_test SOURCES sane_source_test.cpp LIBS velorin_dsm_sane
                 TIMEOUT 120)
