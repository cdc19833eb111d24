#pragma once
// Where a test writes its files: VELORIN_TEST_TMP, which CTest sets to a folder of the test's
// own in its build tree, so that two runs, or two tests, never share one.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// The test's scratch folder, made if missing and never emptied. Run by hand without the
// variable, a private folder made on first use and set in the variable, so that the test's
// child processes find it too (left for a look afterwards).
inline std::filesystem::path ScratchRoot() {
    [[maybe_unused]] static const bool madeWhenUnset = [] {
        if (const char* root = std::getenv("VELORIN_TEST_TMP"); root && *root) return false;
        std::string pattern =
            (std::filesystem::temp_directory_path() /
             (std::string("velorin-") + program_invocation_short_name + "-XXXXXX"))
                .string();
        if (!mkdtemp(pattern.data()) || setenv("VELORIN_TEST_TMP", pattern.c_str(), 1) != 0)
            throw std::system_error(errno, std::generic_category(), pattern);
        return true;
    }();
    const std::filesystem::path root = std::getenv("VELORIN_TEST_TMP");
    std::filesystem::create_directories(root);
    return root;
}

// The running test's name as one folder name: a parameterised test's "Case/2" as "Case-2".
inline std::string RunningTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? info->name() : "outside-a-test";
    for (char& c : name)
        if (c == '/') c = '-';
    return name;
}

// A sub-folder of the scratch folder, emptied and made again, so nothing of an earlier test
// or run is found in it.
inline std::filesystem::path FreshScratchFolder(const std::string& name = RunningTestName()) {
    const std::filesystem::path folder = ScratchRoot() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The forms the tests join names to.
inline std::string WithTrailingSlash(const std::filesystem::path& folder) {
    return folder.string() + "/";
}
inline QString ToQString(const std::filesystem::path& folder) {
    return QString::fromStdString(folder.string());
}
