#pragma once
// The fixture of the TWAIN layer's tests: the scripted manager as the Windows directory's
// TWAIN_32.DLL, every message box and file dialog caught by the dialog seam.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/system/windows.h"
#include "platform/ui/dialogs.h"
#include "tests/support/scripted_dsm.h"
#include "twain/twain.h"

class TwainFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* root = getenv("VELORIN_TEST_WINDOWS");
        ASSERT_NE(root, nullptr);
        testWindows = root;
        UseWindowsDirectory("scripted");
        // Loaded by the test as well, so the script outlives the layer's dlclose; globally, so
        // that a fresh copy the layer loads answers from the same script.
        library = dlopen((testWindows + "/scripted/TWAIN_32.DLL").c_str(), RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(library, nullptr) << dlerror();
        auto control =
            reinterpret_cast<ScriptedManagerControlProc>(dlsym(library, "ScriptedManagerControl"));
        ASSERT_NE(control, nullptr);
        dsm = control();
        *dsm = ScriptedManager{};
        seam.messageBox = [this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            return IDOK;
        };
        seam.fileDialog = [this](const FileDialogRequest& request) -> std::optional<QString> {
            dialogs.push_back(request);
            if (dialogAnswers.empty()) return std::nullopt;
            QString answer = dialogAnswers.front();
            dialogAnswers.pop_front();
            return answer;
        };
        SetDialogSeam(&seam);
        // Nothing left over from an earlier test reaches this one's loop.
        PostQuitMessage(0);
        MSG msg{};
        while (GetMessage(&msg)) {
        }
        window = RegisterWindow(nullptr);
        TWAIN_HideSourceUI(0);
        TWAIN_SetSourceProductName(nullptr);
        TWAIN_ClearErrorNote();
    }

    void TearDown() override {
        SetDialogSeam(nullptr);
        UnregisterWindow(window);
        if (dsm) {
            for (HGLOBAL dib : dsm->delivered) GlobalFree(dib);
            if (dsm->sourceWindow) UnregisterWindow(dsm->sourceWindow);
            *dsm = ScriptedManager{};
        }
        // The script stays loaded for the rest of the run: unloaded, the heap its manager holds
        // would have nothing left to name it, and the leak check would count it.
        EXPECT_EQ(TWAIN_CurrentState(), 1);
    }

    void UseWindowsDirectory(const std::string& name) {
        setenv("WINDIR", (testWindows + "/" + name).c_str(), 1);
    }

    static std::vector<ScriptedPage> Pages(std::initializer_list<TW_UINT16> results) {
        std::vector<ScriptedPage> pages;
        for (TW_UINT16 rc : results) {
            ScriptedPage page;
            page.rc = rc;
            pages.push_back(page);
        }
        return pages;
    }

    // A page whose block is smaller than a DIB header: the layer's check refuses it.
    static ScriptedPage DamagedPage() {
        ScriptedPage page;
        page.makeDib = [] { return GlobalAlloc(GMEM_MOVEABLE, 10); };
        return page;
    }

    // A manager hook that raises "driver fault" from the given native transfer (1: the first).
    static decltype(ScriptedManager::hook) RaiseAtTransfer(int transfer) {
        return [transfer, n = 0](const ScriptedCall& call,
                                 TW_MEMREF) mutable -> std::optional<TW_UINT16> {
            if (call.name == "NATIVEXFER" && ++n == transfer)
                throw std::runtime_error("driver fault");
            return std::nullopt;
        };
    }

    std::vector<QString> BoxTexts() const {
        std::vector<QString> texts;
        for (const auto& box : boxes) texts.push_back(box.text);
        return texts;
    }

    std::string testWindows;
    void* library = nullptr;
    ScriptedManager* dsm = nullptr;
    DialogSeam seam;
    std::vector<MessageBoxRequest> boxes;
    std::vector<FileDialogRequest> dialogs;
    std::deque<QString> dialogAnswers;
    HWND window = nullptr;
};
