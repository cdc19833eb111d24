#pragma once
// A SANE source driven as the TWAIN layer drives it, for the tests of the source and of its
// worker process: the operator's message boxes are recorded, the settings file is the test's
// own and starts empty, and SANE is connected for each test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dsm/capability.h"
#include "dsm/sane/sane_source.h"
#include "platform/ui/dialogs.h"
#include "tests/sane_test_backend.h"

class SaneSourceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        seam_.messageBox = [this](const MessageBoxRequest& request) {
            messages_.push_back(request.text);
            return IDOK;
        };
        SetDialogSeam(&seam_);
        settingsFile_ = (SaneTestScratch() / "config" / "velorin" / "twain.ini").string();
        std::filesystem::remove(settingsFile_);  // each test starts from the devices' defaults
        SaneConnect();
    }
    void TearDown() override {
        source_.reset();
        SaneDisconnect();
        SetDialogSeam(nullptr);
        drainMessages();
    }

    // Messages the source posted to itself and nobody took.
    static void drainMessages() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    // The source of the device, or null with the condition code.
    TW_UINT16 openSource(const TSaneDeviceInfo& device) {
        TW_UINT16 condition = TWCC_BUMMER;
        source_ = TSaneSource::Open(device, &condition, settingsFile_);
        return condition;
    }

    TW_UINT16 setOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 value) {
        TW_CAPABILITY capability{cap, TWON_ONEVALUE, MakeOneValueContainer(itemType, value)};
        const TW_UINT16 rc = source_->Entry(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
        GlobalFree(capability.hContainer);
        return rc;
    }

    // Enables without the window and takes the source's own "transfer ready" from the queue.
    void enableHidden() {
        TW_USERINTERFACE ui{0, 0, nullptr};
        ASSERT_EQ(source_->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
        ASSERT_EQ(takeSourceMessage(), MSG_XFERREADY);
    }

    // Waits for the next message the source posts and routes it as the layer does.
    TW_UINT16 takeSourceMessage() {
        MSG msg{};
        for (;;) {
            if (!GetMessage(&msg)) return MSG_NULL;
            TW_EVENT event{&msg, MSG_NULL};
            if (source_->Entry(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT)
                return event.TWMessage;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    TW_UINT16 transfer(HGLOBAL* dib) {
        *dib = nullptr;
        return source_->Entry(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, dib);
    }
    TW_UINT16 endTransfer() {
        TW_PENDINGXFERS pending{};
        EXPECT_EQ(source_->Entry(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending),
                  TWRC_SUCCESS);
        return pending.Count;
    }
    TW_UINT16 resetTransfers() {
        TW_PENDINGXFERS pending{};
        return source_->Entry(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
    }
    TW_UINT16 condition() {
        TW_STATUS status{};
        source_->Entry(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
        return status.ConditionCode;
    }
    void disable() {
        TW_USERINTERFACE ui{0, 0, nullptr};
        EXPECT_EQ(source_->Entry(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
    }

    DialogSeam seam_;
    std::vector<QString> messages_;
    std::string settingsFile_;
    std::unique_ptr<TSaneSource> source_;
};
