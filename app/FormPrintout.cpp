/*
 * Puts the form on one printed page by running the panels' and rulers' own drawing code on the
 * printer's context. Positions come from the live windows and get one common shift, which keeps
 * the screen's arrangement on paper. The form and the labels are held by pointer and reference, so
 * both must outlive the printout.
 */
#include "FormPrintout.h"

#include "AxisRuler.h"
#include "CurvePanel.h"
#include "FormLabels.h"

#include <wx/dc.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdio>

std::string printHeader(const std::string& name, float fundamental, int partialCount, const std::string& date)
{
    // Plain ASCII: PostScript printing knows only Latin-1.
    char numbers[64];
    // Only a count of exactly 1 drops the plural s: 0 gives "0 partials".
    std::snprintf(numbers, sizeof numbers, "%g Hz, %d partial%s", static_cast<double>(fundamental), partialCount,
                  partialCount == 1 ? "" : "s");
    return name + ": " + numbers + ", printed " + date;
}

FormPrintout::FormPrintout(wxWindow* form, const FormLabels& labels, std::string header)
    : wxPrintout("Tonalis1"), form(form), labels(labels), header(std::move(header))
{
}

void FormPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    *minPage = *maxPage = *pageFrom = *pageTo = 1;
}

template <typename Draw>
void FormPrintout::drawAt(wxDC& dc, wxPoint at, Draw draw)
{
    const wxPoint origin = dc.GetLogicalOrigin();
    // Subtracting moves the drawing the other way: from an origin of 0, `at` of 30 sets -30, and
    // what is drawn at 0 lands at 30.
    dc.SetLogicalOrigin(origin.x - at.x, origin.y - at.y);
    draw();
    dc.SetLogicalOrigin(origin.x, origin.y);
}

bool FormPrintout::OnPrintPage(int)
{
    wxDC* dc = GetDC();
    const std::vector<FormLabels::Labelled>& panels = labels.panels();
    // Returning false cancels the print job.
    if (dc == nullptr || form == nullptr || panels.empty())
        return false;
    // The page holds the header line, then the form from the first title
    // down, without the pitch row and its buttons.
    const wxFont bold = form->GetFont().Bold();
    // Set before measuring, since the text extent depends on the current font.
    dc->SetFont(bold);
    const wxString headerText = wxString::FromUTF8(header);
    const wxSize headerSize = dc->GetTextExtent(headerText);
    const int top = panels.front().title->GetPosition().y;
    const int below = headerSize.y * 2;
    const wxSize formSize = labels.formSize();
    FitThisSizeToPage(wxSize(std::max(formSize.x, headerSize.x), formSize.y - top + below));
    dc->DrawText(headerText, panels.front().panel->GetPosition().x, 0);

    // With a header 16 high and the first title at 50, below is 32 and the shift -18, so that
    // title lands at 32.
    const wxPoint shift(0, below - top);
    for (const FormLabels::Labelled& item : panels) {
        dc->SetFont(bold);
        dc->DrawText(item.title->GetLabel(), item.title->GetPosition() + shift);
        for (const AxisRuler* ruler : {item.axis, item.scale})
            drawAt(*dc, ruler->GetPosition() + shift, [&] { ruler->drawRuler(*dc); });
        // A panel not painted yet keeps its title and rulers on the page but leaves its place
        // blank.
        if (!item.panel->isPainted())
            continue;
        drawAt(*dc, item.panel->GetPosition() + shift, [&] {
            // Clipped inside drawAt, where the rectangle counts from the panel's corner; left in
            // place, the clip would cut off the next title.
            dc->SetClippingRegion(item.panel->paintedRect());
            item.panel->drawPanel(*dc);
            dc->DestroyClippingRegion();
        });
    }
    return true;
}
