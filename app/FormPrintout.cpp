#include "FormPrintout.h"

#include "CurvePanel.h"

#include <wx/dc.h>

FormPrintout::FormPrintout(wxWindow* form, wxSize formSize, std::initializer_list<CurvePanel*> panels)
    : wxPrintout("Tonalis1"), form(form), formSize(formSize), panels(panels)
{
}

void FormPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo)
{
    *minPage = *maxPage = *pageFrom = *pageTo = 1;
}

bool FormPrintout::OnPrintPage(int)
{
    wxDC* dc = GetDC();
    if (dc == nullptr || form == nullptr)
        return false;
    // PostScript output needs a font even where no text is drawn.
    dc->SetFont(form->GetFont());
    FitThisSizeToPage(formSize);
    const wxPoint pageOrigin = dc->GetLogicalOrigin();
    for (CurvePanel* panel : panels) {
        if (panel == nullptr || !panel->isPainted())
            continue;
        const wxPoint at = panel->GetPosition();
        dc->SetLogicalOrigin(pageOrigin.x - at.x, pageOrigin.y - at.y);
        dc->SetClippingRegion(panel->paintedRect());
        panel->drawPanel(*dc);
        dc->DestroyClippingRegion();
    }
    dc->SetLogicalOrigin(pageOrigin.x, pageOrigin.y);
    return true;
}
