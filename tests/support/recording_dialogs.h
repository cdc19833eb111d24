#pragma once
// Every message box, file dialog and shell open a test causes, seen through the dialog seam
// while this lives: boxes are answered OK, file dialogs with the next of `answers` (cancelled
// when none is left), the shell as done without running anything.
#include <optional>
#include <vector>

#include "platform/ui/dialogs.h"

struct TRecordingDialogs {
    std::vector<MessageBoxRequest> boxes;
    std::vector<FileDialogRequest> dialogs;
    std::vector<ShellOpenRequest> opened;
    std::vector<std::optional<QString>> answers;
    DialogSeam seam{[this](const MessageBoxRequest& r) {
                        boxes.push_back(r);
                        return IDOK;
                    },
                    [this](const FileDialogRequest& r) -> std::optional<QString> {
                        dialogs.push_back(r);
                        if (answers.empty()) return std::nullopt;
                        auto answer = answers.front();
                        answers.erase(answers.begin());
                        return answer;
                    },
                    [this](const ShellOpenRequest& r) {
                        opened.push_back(r);
                        return true;
                    }};
    TRecordingDialogs() { SetDialogSeam(&seam); }
    ~TRecordingDialogs() { SetDialogSeam(nullptr); }
    TRecordingDialogs(const TRecordingDialogs&) = delete;
    TRecordingDialogs& operator=(const TRecordingDialogs&) = delete;
};
