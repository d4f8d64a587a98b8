#pragma once

// Short names: FD is the spectrum (frequency domain), TD the waveform (time domain), Env the spectral end envelope.
//
// What the four drawing panels share: the paint skeleton (a framed white
// rectangle, then the panel's own content), the left-button stroke (press,
// clamped drag drawn live, release that hands the edit on), the readout of
// the point under the mouse, and the refresh request to the form.
//
// A panel stands where the form's static control stands and takes its id.

#include "EditSink.h"

#include <wx/pen.h>
#include <wx/window.h>

#include <optional>
#include <span>

class wxDC;

// Sent up to the window while the mouse moves over a panel: the text is where
// the mouse is, in the panel's units, or empty once it has left.
wxDECLARE_EVENT(EVT_PANEL_READOUT, wxCommandEvent);

class CurvePanel : public wxWindow {
public:
    CurvePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    // Like a static control, a panel is never a tab stop.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // Creates the panel's curves at its client size, once. The form does this
    // as soon as it is laid out, so that a design opened before the first
    // paint (from the command line, say) finds every curve in place.
    void prepareCurves();

    // The framed rectangle and the content as the last paint laid them out,
    // into any drawing context whose origin is the panel's top-left corner.
    // Printing uses it to put the panels on paper.
    void drawPanel(wxDC& dc);

    bool isPainted() const { return painted; }
    int curveWidth() const { return width; }
    int curveHeight() const { return height; }
    const wxRect& paintedRect() const { return clientRect; }
    int paintCount() const { return paints; }

    // Where finished edits go; null rebuilds the sound at once.
    void setEditSink(EditSink* sink) { editSink = sink; }

    // What the status bar shows while the mouse is at (x, y) over the panel.
    virtual wxString readout(int x, int y) const = 0;

    // Posts a left-button release with point (0, 0) to the form window, which
    // repaints itself and every panel in answer.
    static void postRefresh();

protected:
    // Creates the panel's curves from `width` and `height`.
    virtual void createCurves() = 0;
    virtual void drawContent(wxDC& dc) = 0;
    // Writes the press value at column x; x is inside the curves' width.
    virtual void writePress(int x, int y) = 0;
    // The curves a stroke's spans write (see fillSpan): level curves take
    // the line's level, row curves its row.
    struct StrokeCurves {
        std::span<float> levels;
        std::span<int> rows;
    };
    virtual StrokeCurves strokeCurves() = 0;
    // Turns what the stroke drew into the design, at every release: the
    // levels of the partials, the pitch ratios. Nothing is rendered here.
    virtual void applyStroke() {}
    // The edit's name in the Edit menu, and what it makes rebuild.
    virtual wxString strokeName() const = 0;
    virtual SoundRebuild strokeRebuild() const { return SoundRebuild::mixAndOutput; }
    // What follows the edit: most panels ask the form to repaint.
    virtual void afterEdit() { postRefresh(); }
    virtual wxPen strokePen() const = 0;

    // Hands a finished edit to the sink, or rebuilds the sound here.
    void finishEdit(const wxString& name, SoundRebuild rebuild);

    // A line drawn straight onto the panel, outside painting, in the stroke pen.
    void drawSegment(int x0, int y0, int x1, int y1);

    void OnPaint(wxPaintEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnMouseLeave(wxMouseEvent& event);

    wxRect clientRect;  // taken anew at every paint; every mapping uses it
    int width = 0;      // fixed when the curves are created: their column count
    int height = 0;
    int lastX = 0;      // the previous point of the stroke
    int lastY = 0;
    bool painted = false;

private:
    void showReadout(const wxString& text);
    // Writes the columns between two stroke points, and remembers the span
    // for the release when it moved sideways.
    void writeSpan(int x0, int y0, int x1, int y1);
    // The release's share: the column of the stroke's last point.
    void writeStrokeEnd();

    // The stroke's last span that moved sideways; a press forgets it.
    struct Span {
        int x0, y0, x1, y1;
    };
    std::optional<Span> lastSpan;

    bool curvesCreated = false;
    int paints = 0;
    EditSink* editSink = nullptr;
};

// Pens of the panels: colours are given as (R, G, B). Lines are drawn
// without antialiasing, so they keep their exact colours and pixel widths.
wxPen solidPen(int widthPixels, const wxColour& colour);
wxPen dottedPen(int widthPixels, const wxColour& colour);
// Turns antialiasing off for a drawing context, where the toolkit draws with one.
void drawCrisply(wxDC& dc);
extern const wxColour strokeGreen;   // (0, 200, 0)
extern const wxColour lineBlue;      // (0, 0, 255)
extern const wxColour referenceGrey; // (150, 150, 150)
extern const wxColour envelopeOrange; // (230, 120, 0): the waveform panel's time envelope
