#pragma once
// The glyphs of the PDF window's buttons, drawn in code.
#include <QImage>

QImage ScanPageGlyph(int size = 24);      // a sheet with a plus: scan a new page
QImage DeletePageGlyph(int size = 24);    // a red cross
QImage MoveUpGlyph(int size = 24);        // an arrow up
QImage MoveDownGlyph(int size = 24);      // an arrow down
QImage Rotate180Glyph(int size = 24);     // a half-circle arrow
QImage TurnLeftGlyph(int size = 24);      // a quarter-circle arrow turning to the left
QImage TurnRightGlyph(int size = 24);     // the same to the right
QImage ImportImagesGlyph(int size = 24);  // a picture with a plus: add image files
QImage SavePdfGlyph(int size = 32);       // a sheet marked PDF
