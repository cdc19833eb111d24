#pragma once
// The main window's settings as plain values, with the rules that tie the resize controls
// together. Each Set... behaves like the operator changing that control: a change runs the
// control's rule at once, which may change other controls and run their rules in turn.
#include <optional>
#include <string>

#include "app/resize_plan.h"

class TIniFile;

// Ranges of the bounded boxes; the width and height boxes have none.
inline constexpr int QualityMin = 5, QualityMax = 100, QualityStep = 5;
inline constexpr int PercentMin = 10, PercentMax = 100, PercentStep = 5;
inline constexpr int SizeStep = 5;

struct TMainSettings {
    // The design state of the window.
    int quality = 85;             // SpinEdit2
    int percent = 100;            // SpinEdit1
    bool resizeByPercent = true;  // RadioButton5
    bool resizeToSize = false;    // RadioButton6
    bool proportional = true;     // CheckBox1
    bool fitWidth = true;         // CheckBox2
    bool fitHeight = false;       // CheckBox3
    int width = 200;              // SpinEdit3
    int height = 100;             // SpinEdit4
    bool hideSourceUI = false;    // CheckBox4
    bool autoSave = false;        // cbAutoSave
    // The auto-save fields, remembered in two keys after the eleven; files written before
    // them lack them, and the fields then keep their empty design state.
    std::string fileName;  // Edit2
    std::string folder;    // cb

    void SetQuality(int value);  // clamped to 5..100
    void SetPercent(int value);  // clamped to 10..100
    void SetWidth(int value) { width = value; }
    void SetHeight(int value) { height = value; }
    // The two radio buttons sit in different frames, so the rules keep them exclusive; one that
    // becomes unticked runs no rule.
    void SetResizeByPercent(bool ticked);
    void SetResizeToSize(bool ticked);
    void SetProportional(bool ticked);
    void SetFitWidth(bool ticked);
    void SetFitHeight(bool ticked);
    void SetHideSourceUI(bool ticked) { hideSourceUI = ticked; }
    void SetAutoSave(bool ticked) { autoSave = ticked; }

    // The rule of each control, reading the states as they are after its click. With
    // "Пропорционально" exactly one of width and height is ticked, the last clicked; without it
    // both are ticked.
    void ResizeByPercentClicked();
    void ResizeToSizeClicked();
    void ProportionalClicked();
    void FitWidthClicked();
    void FitHeightClicked();

    bool operator==(const TMainSettings&) const = default;
};

// What page saving needs of the settings. Resizing is by percent only while RadioButton5 is
// ticked, to a size in every other case.
PageSaveOptions PageSaveOptionsFrom(const TMainSettings& settings);

// Reads the eleven keys of JPEGCompress and Scanner key by key in their fixed order, each one
// applied at once through its Set... so the rules run as they would for the operator, then the
// auto-save name and folder (Scanner, AutoSaveName and AutoSaveFolder). A missing key or a
// value that is no number keeps the current state.
void LoadMainSettings(const TIniFile& ini, TMainSettings& settings);
// Writes the eleven keys in the same order, then the two auto-save fields; raises
// EIniFileException at the first key that cannot be written, leaving the later ones unwritten.
void StoreMainSettings(TIniFile& ini, const TMainSettings& settings);

// The operator's message for a settings file that exists but is no regular file (a FIFO, a
// folder, a device), where reading it would block the start or fail, or that is too large to be
// one (past MaxProfileFileBytes): it is passed over and the design states stay. Nothing for a
// usable file or a missing one.
std::optional<std::string> UnusableSettingsFileMessage(const std::string& path);
