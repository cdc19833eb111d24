# One acquisition from the virtual scanner through the TWAIN layer, against memcpy.
add_executable(twain_acquire_bench twain_acquire_bench.cpp)
target_link_libraries(twain_acquire_bench PRIVATE velorin_twain Qt6::Widgets)
if(TARGET velorin_dsm)
  add_dependencies(twain_acquire_bench velorin_dsm)
endif()
target_link_libraries(twain_acquire_bench PRIVATE velorin_platform_threads JPEG::JPEG)
