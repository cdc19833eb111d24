#pragma once
// TPngSpeedButton: a speed button with a PNG glyph above or beside its caption, flat or not.
#include <QImage>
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
};

// Our own glyph pictures, drawn in code.
QImage FlatbedScannerGlyph(int size = 32);
QImage QuestionMarkGlyph(int size = 16);
