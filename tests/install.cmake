# The installed program: a staged install run by a user who cannot write its folder. The test
# copies itself into the staged bin/, where its run path finds the staged system library first.
velorin_add_test(NAME install_user_folders_test SOURCES install_user_folders_test.cpp
                 LIBS velorin_app
                 ENV "VELORIN_BUILD_DIR=${CMAKE_BINARY_DIR};VELORIN_CMAKE=${CMAKE_COMMAND}")
set_target_properties(install_user_folders_test PROPERTIES
  BUILD_WITH_INSTALL_RPATH ON
  INSTALL_RPATH "$ORIGIN/${VELORIN_BIN_TO_PRIVATE};$ORIGIN")
add_dependencies(install_user_folders_test velorin_programs)
