/*
 * Runs the painting and the mouse strokes shared by the drawing panels, and leaves the curves, the
 * content and the pens to derived classes. A press writes one column, each dragged move draws a
 * segment and writes the columns it crossed, and the release writes the last column, applies the
 * stroke and hands the edit on. The curves keep the column count they were created with, while
 * rows are mapped with the client height of the latest paint.
 */
#include "CurvePanel.h"

#include "PanelMath.h"
#include "SoundModel.h"

#include <wx/dcclient.h>
#include <wx/event.h>
#include <wx/graphics.h>

wxDEFINE_EVENT(EVT_PANEL_READOUT, wxCommandEvent);

const wxColour strokeGreen(0, 200, 0);
const wxColour lineBlue(0, 0, 255);
const wxColour referenceGrey(150, 150, 150);
const wxColour envelopeOrange(230, 120, 0);

wxPen solidPen(int widthPixels, const wxColour& colour)
{
    return wxPen(colour, widthPixels, wxPENSTYLE_SOLID);
}

wxPen dottedPen(int widthPixels, const wxColour& colour)
{
    return wxPen(colour, widthPixels, wxPENSTYLE_DOT);
}

void drawCrisply(wxDC& dc)
{
    if (wxGraphicsContext* context = dc.GetGraphicsContext())
        context->SetAntialiasMode(wxANTIALIAS_NONE);
}

CurvePanel::CurvePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)
{
    // Every paint covers the whole panel, so the background is never erased
    // separately (that would flicker).
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CurvePanel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CurvePanel::OnLButtonDown, this);
    // GTK turns a quick second press into a double click; it is a press all the same.
    Bind(wxEVT_LEFT_DCLICK, &CurvePanel::OnLButtonDown, this);
    Bind(wxEVT_MOTION, &CurvePanel::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &CurvePanel::OnLButtonUp, this);
    // wxWidgets asserts when a window that captures the mouse leaves this event unhandled, so the
    // binding must stay although the handler is empty.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CurvePanel::OnCaptureLost, this);
    Bind(wxEVT_LEAVE_WINDOW, &CurvePanel::OnMouseLeave, this);
}

void CurvePanel::prepareCurves()
{
    // Only the first call sizes the curves; a later resize leaves width, height and what was drawn
    // alone.
    if (curvesCreated)
        return;
    curvesCreated = true;
    clientRect = wxRect(wxPoint(0, 0), GetClientSize());
    width = clientRect.GetWidth();
    height = clientRect.GetHeight();
    createCurves();
}

void CurvePanel::drawPanel(wxDC& dc)
{
    drawCrisply(dc);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(clientRect);
    if (painted) {
        // Puts the black pen back afterwards, since drawContent sets pens of its own.
        wxDCPenChanger keepPen(dc, dc.GetPen());
        drawContent(dc);
    }
}

void CurvePanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // Measured here as well, because prepareCurves returns at once after its first call and the
    // frame must follow a resize.
    clientRect = wxRect(wxPoint(0, 0), GetClientSize());
    prepareCurves();
    painted = true;
    ++paints;
    drawPanel(dc);
}

void CurvePanel::drawSegment(int x0, int y0, int x1, int y1)
{
    // A line leaves out its end pixel, so the zero-length segment of a press
    // shows nothing; cairo would draw a dot, which is skipped here.
    if (x0 == x1 && y0 == y1)
        return;
    wxClientDC dc(this);
    drawCrisply(dc);
    wxDCPenChanger strokeInPen(dc, strokePen());
    dc.DrawLine(x0, y0, x1, y1);
}

void CurvePanel::OnLButtonDown(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    // The capture keeps moves and the release coming while the pointer is outside the panel.
    if (!HasCapture())
        CaptureMouse();
    lastX = point.x;
    lastY = point.y;
    lastSpan.reset();
    drawSegment(point.x, point.y, point.x, point.y);
    if (point.x >= 0 && point.x < width)
        writePress(point.x, point.y);
}

void CurvePanel::OnMouseMove(wxMouseEvent& event)
{
    const int x = clampStroke(event.GetX(), width);
    const int y = clampStroke(event.GetY(), height);
    // clampStroke lets x reach width, one past the last column, so the readout stops at width - 1.
    if (width > 0 && height > 0)
        showReadout(readout(std::min(x, width - 1), std::min(y, height)));
    // After the capture is lost, or when the button went down elsewhere, a move updates the
    // readout but writes nothing.
    if (!event.LeftIsDown() || !HasCapture())
        return;
    drawSegment(lastX, lastY, x, y);
    writeSpan(lastX, lastY, x, y);
    lastX = x;
    lastY = y;
}

void CurvePanel::writeSpan(int x0, int y0, int x1, int y1)
{
    const StrokeCurves curves = strokeCurves();
    fillSpan(x0, y0, x1, y1, clientRect.GetHeight(), curves.levels, curves.rows);
    if (x0 != x1)
        lastSpan = Span{x0, y0, x1, y1};
}

void CurvePanel::writeStrokeEnd()
{
    if (!lastSpan)
        return;
    const StrokeCurves curves = strokeCurves();
    fillSpanEnd(lastSpan->x0, lastSpan->y0, lastSpan->x1, lastSpan->y1, clientRect.GetHeight(), curves.levels,
                curves.rows);
    lastSpan.reset();
}

void CurvePanel::OnLButtonUp(wxMouseEvent&)
{
    if (HasCapture())
        ReleaseMouse();
    // A stroke ends where it was drawn: a fade drawn to the last column
    // reaches it, instead of leaving that column at its old value.
    writeStrokeEnd();
    // The order matters: the stroke is applied from the curves, so its last column must be in them
    // first, and the edit is handed on only once the design has changed. A drag from 10 to 14 to
    // 20 writes columns 10 to 19 as it moves, and column 20 just above.
    applyStroke();
    finishEdit(strokeName(), strokeRebuild());
    afterEdit();
}

void CurvePanel::finishEdit(const wxString& name, SoundRebuild rebuild)
{
    if (editSink != nullptr) {
        editSink->editFinished(name, rebuild);
        return;
    }
    if (rebuild == SoundRebuild::mixAndOutput)
        regenerate();
    else
        applyTimeEnvelope(outWave, mixWave);
}

void CurvePanel::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Another window took the mouse: the stroke simply stops receiving moves.
}

void CurvePanel::OnMouseLeave(wxMouseEvent& event)
{
    showReadout(wxString());
    event.Skip();
}

void CurvePanel::showReadout(const wxString& text)
{
    wxCommandEvent event(EVT_PANEL_READOUT, GetId());
    event.SetEventObject(this);
    event.SetString(text);
    ProcessWindowEvent(event);
}

void CurvePanel::postRefresh()
{
    auto* form = static_cast<wxWindow*>(formWindow);
    if (form == nullptr)
        return;
    // Queued, so the form answers after the current handler has returned; wxQueueEvent takes
    // ownership, so the event must be on the heap and is not deleted here.
    auto* release = new wxMouseEvent(wxEVT_LEFT_UP);
    release->SetPosition(wxPoint(0, 0));
    release->SetEventObject(form);
    release->SetId(form->GetId());
    wxQueueEvent(form->GetEventHandler(), release);
}
