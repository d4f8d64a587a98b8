#pragma once

// Dialog units of the form's template font, turned into pixels the way the
// Windows dialog manager does for an 8-point "MS Sans Serif": 6 x 13 pixels
// per 4 x 8 units, each edge of a rectangle converted on its own. Converting
// a size by itself would give some controls a different height.

#include <string>

// a * b / c rounded to the nearest integer, halves away from zero.
int mulDiv(int a, int b, int c);

struct PixelRect {
    int x, y, width, height;
};

int dialogXToPixels(int x);
int dialogYToPixels(int y);
// The pixel rectangle of a control placed at (x, y) with size (w, h) in units.
PixelRect dialogRectToPixels(int x, int y, int w, int h);

class wxXmlDocument;

// Rewrites every "x,yd" position and "w,hd" size of a resource document into
// pixels: a position with its size as one rectangle, a size on its own (a
// form or a dialog) from the origin.
void convertDialogUnits(wxXmlDocument& document);

// "13,140d" -> 13 and 140; false when the text is not such a pair.
bool parseDialogPair(const std::string& text, int& first, int& second);
