# The folder chooser and the autocomplete combo box.
find_package(Qt6 REQUIRED COMPONENTS Test)
velorin_add_test(NAME folderdlg_completion_test SOURCES folderdlg_completion_test.cpp
                 LIBS velorin_folderdlg Qt6::Test)
velorin_add_test(NAME folderdlg_chooser_test SOURCES folderdlg_chooser_test.cpp
                 LIBS velorin_folderdlg Qt6::Test)
