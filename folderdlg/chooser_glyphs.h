#pragma once
// The pictures of the folder chooser's buttons, drawn in code.
#include <QImage>

QImage DesktopGlyph(int size = 32);
QImage ComputerGlyph(int size = 32);
QImage FolderUpGlyph(int size = 16);
QImage NewFolderGlyph(int size = 16);
// A view-style symbol with a small down arrow beside it: 24 x 16 at the design size.
QImage ViewStyleGlyph(int height = 16);
