#include "PianoStrip.h"

#include <wx/dcbuffer.h>

namespace {

const wxColour whiteKey(255, 255, 255);
const wxColour blackKey(30, 30, 30);
const wxColour litKey(90, 150, 230);
const wxColour keyEdge(120, 120, 120);

}  // namespace

PianoStrip::PianoStrip(wxWindow* parent, const wxPoint& pos, const wxSize& size, std::function<void(int, bool)> play)
    : wxWindow(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxWANTS_CHARS), play(std::move(play))
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetName("Piano");
    Bind(wxEVT_PAINT, &PianoStrip::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PianoStrip::onPress, this);
    Bind(wxEVT_LEFT_DCLICK, &PianoStrip::onPress, this);
    Bind(wxEVT_MOTION, &PianoStrip::onDrag, this);
    Bind(wxEVT_LEFT_UP, &PianoStrip::onRelease, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &PianoStrip::onCaptureLost, this);
}

PianoLayout PianoStrip::layout() const
{
    const wxSize size = GetClientSize();
    return {firstNote, octaves, size.x, size.y};
}

void PianoStrip::showSounding(const std::bitset<128>& notes)
{
    if (notes == sounding)
        return;
    sounding = notes;
    Refresh();
}

void PianoStrip::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const PianoLayout keys = layout();
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(wxPen(keyEdge));
    for (const bool black : {false, true})
        for (int note = keys.firstNote; note <= keys.lastNote(); ++note) {
            const PianoKey key = keys.key(note);
            if (key.black != black)
                continue;
            const bool lit = isLit(note);
            dc.SetBrush(wxBrush(lit ? litKey : (black ? blackKey : whiteKey)));
            dc.DrawRectangle(key.left, 0, key.right - key.left + (black ? 0 : 1), key.bottom);
        }
}

void PianoStrip::hold(int note)
{
    if (note == held)
        return;
    if (held >= 0)
        play(held, false);
    held = note;
    if (held >= 0)
        play(held, true);
    Refresh();
}

void PianoStrip::onPress(wxMouseEvent& event)
{
    SetFocus();
    if (!HasCapture())
        CaptureMouse();
    hold(layout().noteAt(event.GetX(), event.GetY()));
}

void PianoStrip::onDrag(wxMouseEvent& event)
{
    if (event.LeftIsDown() && HasCapture())
        hold(layout().noteAt(event.GetX(), event.GetY()));
}

void PianoStrip::onRelease(wxMouseEvent&)
{
    if (HasCapture())
        ReleaseMouse();
    hold(-1);
}

void PianoStrip::onCaptureLost(wxMouseCaptureLostEvent&)
{
    hold(-1);
}
