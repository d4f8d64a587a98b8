/*
 * Draws the piano, turns the mouse into notes and lights what sounds. Painting, labels, range mark
 * and hit tests each ask layout() afresh, so they follow the window's size and the view's first
 * note. The mouse handlers pass their note to hold(), which calls play and keeps at most one note
 * held. showSounding() and showKeysRange() store state and repaint without playing anything.
 */
#include "PianoStrip.h"

#include "NoteName.h"

#include <wx/dcbuffer.h>

#include <algorithm>

namespace {

const wxColour whiteKey(255, 255, 255);
const wxColour blackKey(30, 30, 30);
const wxColour litKey(90, 150, 230);
const wxColour keyEdge(120, 120, 120);
// The computer keys' range: white keys tinted, black keys lighter, a band on top.
const wxColour whiteKeyInRange(255, 236, 204);
const wxColour blackKeyInRange(90, 70, 50);
const wxColour rangeMark(230, 140, 40);
// Between a C's name and the bottom of its key.
constexpr int labelMargin = 3;

}  // namespace

PianoStrip::PianoStrip(wxWindow* parent, const wxPoint& pos, const wxSize& size, std::function<void(int, bool)> play)
    : wxWindow(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxWANTS_CHARS), play(std::move(play))
{
    // wxAutoBufferedPaintDC needs this style, which leaves the whole background to onPaint().
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetName("Piano");
    Bind(wxEVT_PAINT, &PianoStrip::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PianoStrip::onPress, this);
    // The second press of a fast pair arrives as a double click, and would be silent without this.
    Bind(wxEVT_LEFT_DCLICK, &PianoStrip::onPress, this);
    Bind(wxEVT_MOTION, &PianoStrip::onDrag, this);
    Bind(wxEVT_LEFT_UP, &PianoStrip::onRelease, this);
    // wxWidgets requires a window that captures the mouse to handle the loss of the capture.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &PianoStrip::onCaptureLost, this);
}

PianoLayout PianoStrip::layout() const
{
    const wxSize size = GetClientSize();
    return {firstNote, octaves, size.x, size.y};
}

void PianoStrip::showKeysRange(int low, int high)
{
    if (low == keysLow && high == keysHigh)
        return;
    keysLow = low;
    keysHigh = high;
    // With no range the view stays where it is, so turning the range off doesn't move the keys.
    if (low >= 0)
        firstNote = firstNoteShowing(firstNote, octaves, low, high);
    Refresh();
}

wxColour PianoStrip::labelColour()
{
    return {90, 90, 90};
}

wxFont PianoStrip::labelFont() const
{
    return GetFont().Smaller();
}

std::vector<PianoStrip::Label> PianoStrip::labels() const
{
    const PianoLayout keys = layout();
    const wxFont font = labelFont();
    std::vector<Label> shown;
    for (int note = keys.firstNote; note <= keys.lastNote(); note += 12) {
        const PianoKey key = keys.key(note);
        const wxString text = wxString::FromUTF8(noteName(note));
        wxSize extent;
        GetTextExtent(text, &extent.x, &extent.y, nullptr, nullptr, &font);
        // White keys are painted one column past right, hence the + 1 in the centring.
        const int left = (key.left + key.right + 1 - extent.x) / 2;
        shown.push_back({note, text, wxRect(left, key.bottom - labelMargin - extent.y, extent.x, extent.y)});
    }
    return shown;
}

wxRect PianoStrip::keysRangeMark() const
{
    const PianoLayout keys = layout();
    const int low = std::max(keysLow, keys.firstNote);
    const int high = std::min(keysHigh, keys.lastNote());
    // Both ends are clipped to the view; a range wholly outside it leaves low above high and gives
    // an empty band.
    if (keysLow < 0 || low > high)
        return {};
    const int left = keys.key(low).left;
    return {left, 0, keys.key(high).right + 1 - left, markHeight};
}

wxColour PianoStrip::keyColour(int note, bool black) const
{
    if (isLit(note))
        return litKey;
    if (isInKeysRange(note))
        return black ? blackKeyInRange : whiteKeyInRange;
    return black ? blackKey : whiteKey;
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
    // White keys go first, since the black ones are painted over parts of them.
    for (const bool black : {false, true})
        for (int note = keys.firstNote; note <= keys.lastNote(); ++note) {
            const PianoKey key = keys.key(note);
            if (key.black != black)
                continue;
            dc.SetBrush(wxBrush(keyColour(note, black)));
            // White keys overlap by one column so that neighbours share a single edge line.
            dc.DrawRectangle(key.left, 0, key.right - key.left + (black ? 0 : 1), key.bottom);
        }
    dc.SetFont(labelFont());
    dc.SetTextForeground(labelColour());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (const Label& label : labels())
        dc.DrawText(label.text, label.place.GetTopLeft());
    if (const wxRect mark = keysRangeMark(); !mark.IsEmpty()) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(rangeMark));
        dc.DrawRectangle(mark);
    }
}

void PianoStrip::hold(int note)
{
    if (note == held)
        return;
    // The old note is let go before the new one starts; a drag within one key has returned above,
    // so it doesn't strike the note again.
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
    // A drag that began in another window has no capture here and plays nothing.
    if (event.LeftIsDown() && HasCapture())
        hold(layout().noteAt(event.GetX(), event.GetY()));
}

void PianoStrip::onRelease(wxMouseEvent&)
{
    if (HasCapture())
        ReleaseMouse();
    // If the pointer had already left the strip, nothing is held and this call does nothing.
    hold(-1);
}

void PianoStrip::onCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone, so only the note is left to let go.
    hold(-1);
}
