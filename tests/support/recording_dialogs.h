#pragma once
// Every message box, file dialog and shell open a test causes, seen through the dialog seam
// while this lives: boxes are answered OK, questions with the next of `replies`, past them with
// `questionAnswer` (Yes unless set), file dialogs with the next of `answers` (cancelled when none
// is left), the shell as done without running anything.
#include <optional>
#include <vector>

#include "platform/ui/dialogs.h"

// A seam's answer to a box: IDOK for a message; for a question the next of replies (true: "Да"),
// taken from the front, and past them fallback.
inline int AnswerBox(const MessageBoxRequest& request, std::vector<bool>& replies, int fallback) {
    if (request.buttons != TMsgButtons::YesNo) return IDOK;
    if (replies.empty()) return fallback;
    const bool yes = replies.front();
    replies.erase(replies.begin());
    return yes ? IDYES : IDNO;
}

struct TRecordingDialogs {
    std::vector<MessageBoxRequest> boxes;
    std::vector<FileDialogRequest> dialogs;
    std::vector<ShellOpenRequest> opened;
    bool shellOpens = true;  // false: as on a desk with nothing to open a document
    std::vector<std::optional<QString>> answers;
    std::vector<bool> replies;  // true: "Да"
    int questionAnswer = IDYES;
    DialogSeam seam{[this](const MessageBoxRequest& r) {
                        boxes.push_back(r);
                        return AnswerBox(r, replies, questionAnswer);
                    },
                    [this](const FileDialogRequest& r) {
                        dialogs.push_back(r);
                        return nextAnswer();
                    },
                    [this](const ShellOpenRequest& r) {
                        opened.push_back(r);
                        return shellOpens;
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
