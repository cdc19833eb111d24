#pragma once
// The application object of a widget test program: made before the first test and destroyed
// after the last one, before the program's own statics go. At namespace scope of the test:
//   auto& application = AddTestApplication("app_scan_test");
//   ... application->SetTitle("Velorin");
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/application.h"

template <typename App>
class TTestApplication : public ::testing::Environment {
public:
    explicit TTestApplication(const char* name) : name_(name) { argv_[0] = name_.data(); }
    void SetUp() override { app_ = std::make_unique<App>(argc_, argv_); }
    void TearDown() override { app_.reset(); }
    App* operator->() const { return app_.get(); }

private:
    std::string name_;
    int argc_ = 1;  // the application keeps a reference to it
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<App> app_;
};

// GoogleTest owns the environment; it lives as long as the test program.
template <typename App = TApplication>
TTestApplication<App>& AddTestApplication(const char* name) {
    auto* environment = new TTestApplication<App>(name);
    ::testing::AddGlobalTestEnvironment(environment);
    return *environment;
}
