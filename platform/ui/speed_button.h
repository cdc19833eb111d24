#pragma once
// TPngSpeedButton: a speed button with a PNG glyph above or beside its caption, flat or not.
// A button without a caption is named by its hint for screen readers.
#include <QImage>
#include <QKeySequence>
#include <QToolButton>

enum class TButtonLayout { GlyphTop, GlyphLeft };

class TPngSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TPngSpeedButton(QWidget* parent = nullptr);
    void SetGlyph(const QImage& png);
    void SetLayout(TButtonLayout layout);
    void SetFlat(bool flat);
    void SetSpacing(int spacing);

protected:
    bool event(QEvent* event) override;
};

// Keys that press the button wherever the focus is in its window (the button itself takes no
// focus). The handler runs at once, as for a click.
void BindShortcut(QAbstractButton* button, const QKeySequence& keys);

// Our own glyph pictures, drawn in code.
QImage FlatbedScannerGlyph(int size = 32);
QImage QuestionMarkGlyph(int size = 16);
