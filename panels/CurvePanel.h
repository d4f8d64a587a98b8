#pragma once

// What the four drawing panels share: the paint skeleton (a framed white
// rectangle, the curves created at the first paint, then the panel's own
// content), the left-button stroke (press, clamped drag drawn live, release
// that rebuilds the sound) and the refresh request to the form.
//
// A panel stands where the form's static control stands and takes its id.

#include <wx/pen.h>
#include <wx/window.h>

class wxDC;

class CurvePanel : public wxWindow {
public:
    CurvePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    // Like a static control, a panel is never a tab stop.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // The framed rectangle and the content as the last paint laid them out,
    // into any drawing context whose origin is the panel's top-left corner.
    // Printing uses it to put the panels on paper.
    void drawPanel(wxDC& dc);

    bool isPainted() const { return painted; }
    int curveWidth() const { return width; }
    int curveHeight() const { return height; }
    const wxRect& paintedRect() const { return clientRect; }
    int paintCount() const { return paints; }

    // Posts a left-button release with point (0, 0) to the form window, which
    // repaints itself and every panel in answer. Before the form has built its
    // first series there is no form window and the request goes nowhere.
    static void postRefresh();

protected:
    // Creates the panel's curves at its first paint, from `width` and `height`.
    virtual void createCurves() = 0;
    virtual void drawContent(wxDC& dc) = 0;
    // Writes the press value at column x; x is inside the curves' width.
    virtual void writePress(int x, int y) = 0;
    // Writes the columns between two stroke points (see fillSpan).
    virtual void writeSpan(int x0, int y0, int x1, int y1) = 0;
    // Rebuilds what the curve drives, at every release.
    virtual void recompute() = 0;
    // What follows the recompute: most panels ask the form to repaint.
    virtual void afterRecompute() { postRefresh(); }
    virtual wxPen strokePen() const = 0;

    // A line drawn straight onto the panel, outside painting, in the stroke pen.
    void drawSegment(int x0, int y0, int x1, int y1);

    void OnPaint(wxPaintEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    wxRect clientRect;  // taken anew at every paint; every mapping uses it
    int width = 0;      // fixed at the first paint: the curves' column count
    int height = 0;
    int lastX = 0;      // the previous point of the stroke
    int lastY = 0;
    bool painted = false;

private:
    int paints = 0;
};

// Pens of the panels: colours are given as (R, G, B).
wxPen solidPen(int widthPixels, const wxColour& colour);
wxPen dottedPen(int widthPixels, const wxColour& colour);
extern const wxColour strokeGreen;   // (0, 200, 0)
extern const wxColour lineBlue;      // (0, 0, 255)
extern const wxColour referenceGrey; // (150, 150, 150)
