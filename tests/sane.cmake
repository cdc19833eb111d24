# SANE devices as sources, tested against SANE's own test backend in a private configuration.
if(NOT SANE_FOUND)
  return()
endif()
if(NOT TARGET velorin_dsm_sane)
  add_subdirectory(${CMAKE_SOURCE_DIR}/dsm/sane ${CMAKE_BINARY_DIR}/dsm-sane-for-tests)
endif()
velorin_add_test(NAME sane_dib_test SOURCES sane_dib_test.cpp LIBS velorin_dsm_sane)
velorin_add_test(NAME sane_source_test SOURCES sane_source_test.cpp sane_test_backend.cpp LIBS velorin_dsm_sane
                 TIMEOUT 120)

# Through the manager and the TWAIN layer. While the manager is built without its SANE
# provider, the test builds its own copy of TWAIN_32.DLL with it in a Windows directory of
# its own.
get_property(VELORIN_DSM_HAS_SANE GLOBAL PROPERTY VELORIN_DSM_HAS_SANE)
set(VELORIN_SANE_DSM_ENV "")
if(NOT VELORIN_DSM_HAS_SANE AND TARGET velorin_dsm)
  set(VELORIN_SANE_WINDOWS_DIR ${CMAKE_BINARY_DIR}/sane-windows)
  file(GLOB VELORIN_SANE_DSM_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/dsm/*.cpp ${CMAKE_SOURCE_DIR}/dsm/*.h)
  add_library(sane_test_dsm SHARED ${VELORIN_SANE_DSM_SOURCES})
  set_target_properties(sane_test_dsm PROPERTIES
    OUTPUT_NAME TWAIN_32 PREFIX "" SUFFIX ".DLL"
    LIBRARY_OUTPUT_DIRECTORY ${VELORIN_SANE_WINDOWS_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(sane_test_dsm PRIVATE velorin-system velorin_platform_ini Qt6::Widgets
                        ${CMAKE_DL_LIBS} "$<LINK_LIBRARY:WHOLE_ARCHIVE,velorin_dsm_sane>")
  set(VELORIN_SANE_DSM_ENV "WINDIR=${VELORIN_SANE_WINDOWS_DIR}")
  set(VELORIN_SANE_DSM_TARGET sane_test_dsm)
else()
  set(VELORIN_SANE_DSM_TARGET velorin_dsm)
endif()
if(TARGET velorin_twain)
  velorin_add_test(NAME sane_manager_test SOURCES sane_manager_test.cpp sane_test_backend.cpp
                   LIBS velorin_twain velorin-system velorin_platform_ini velorin_platform_ui
                        Qt6::Widgets ${CMAKE_DL_LIBS}
                   ENV "${VELORIN_SANE_DSM_ENV}" TIMEOUT 120)
  add_dependencies(sane_manager_test ${VELORIN_SANE_DSM_TARGET})
endif()
