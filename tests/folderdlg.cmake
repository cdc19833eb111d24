# The folder chooser and the autocomplete combo box.
find_package(Qt6 REQUIRED COMPONENTS Test)
velorin_add_test(NAME folderdlg_completion_test SOURCES folderdlg_completion_test.cpp
                 LIBS velorin_folderdlg Qt6::Test)
velorin_add_test(NAME folderdlg_chooser_test SOURCES folderdlg_chooser_test.cpp
                 LIBS velorin_folderdlg Qt6::Test)
# The main window's side of the chooser, once the main window exists.
if(TARGET velorin_app)
  velorin_add_test(NAME folderdlg_main_window_test SOURCES folderdlg_main_window_test.cpp
                   LIBS velorin_app velorin_folderdlg Qt6::Test)
endif()
