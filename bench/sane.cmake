# SANE feeder batches through velorin-scan and our source, beside scanimage in the same run.
if(TARGET velorin_dsm_sane)
  add_executable(sane_feeder_bench sane_feeder_bench.cpp)
  target_link_libraries(sane_feeder_bench PRIVATE velorin_dsm_sane)
  target_compile_definitions(sane_feeder_bench PRIVATE VELORIN_BIN_DIR="${VELORIN_BIN_DIR}")
  add_dependencies(sane_feeder_bench velorin-scan velorin_dsm)
endif()
