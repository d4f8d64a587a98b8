#pragma once

#include <initializer_list>
#include <vector>

#include <wx/print.h>

class CurvePanel;

// One page: the four drawing panels where they sit on the form, drawn as on
// screen and scaled to fit the page.
class FormPrintout : public wxPrintout {
public:
    FormPrintout(wxWindow* form, wxSize formSize, std::initializer_list<CurvePanel*> panels);

    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

private:
    wxWindow* form;
    wxSize formSize;
    std::vector<CurvePanel*> panels;
};
