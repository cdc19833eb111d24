#pragma once
// Every message box, file dialog and shell open a test causes, seen through the dialog seam
// while this lives: boxes are answered OK, questions with `questionAnswer` (Yes unless set),
// file dialogs with the next of `answers` (cancelled when none is left), the shell as done
// without running anything.
#include <optional>
#include <vector>

#include "platform/ui/dialogs.h"

struct TRecordingDialogs {
    std::vector<MessageBoxRequest> boxes;
    std::vector<FileDialogRequest> dialogs;
    std::vector<ShellOpenRequest> opened;
    std::vector<std::optional<QString>> answers;
    int questionAnswer = IDYES;
    DialogSeam seam{[this](const MessageBoxRequest& r) {
                        boxes.push_back(r);
                        return r.buttons == TMsgButtons::YesNo ? questionAnswer : IDOK;
                    },
                    [this](const FileDialogRequest& r) {
                        dialogs.push_back(r);
                        return nextAnswer();
                    },
                    [this](const ShellOpenRequest& r) {
                        opened.push_back(r);
                        return true;
                    }};
    TRecordingDialogs() { SetDialogSeam(&seam); }
    std::optional<QString> nextAnswer() {
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer.swap(answers.front());
            answers.erase(answers.begin());
        }
        return answer;
    }
    ~TRecordingDialogs() { SetDialogSeam(nullptr); }
    TRecordingDialogs(const TRecordingDialogs&) = delete;
    TRecordingDialogs& operator=(const TRecordingDialogs&) = delete;
};
