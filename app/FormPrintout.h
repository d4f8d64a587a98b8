#pragma once

#include <string>
#include <vector>

#include <wx/print.h>

class FormLabels;

// "bell.tnw: 220 Hz, 26 partials, printed 2026-12-15": what a printed page says
// of the design at its top.
std::string printHeader(const std::string& name, float fundamental, int partialCount, const std::string& date);

// One page: the header, then the four drawing panels, each under its title
// and over its axis with its scale beside it, drawn as on screen and scaled
// to fit the page.
class FormPrintout : public wxPrintout {
public:
    FormPrintout(wxWindow* form, const FormLabels& labels, std::string header);

    bool OnPrintPage(int page) override;
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

private:
    // Draws `draw` with the drawing context's origin at `at` on the page.
    template <typename Draw>
    void drawAt(wxDC& dc, wxPoint at, Draw draw);

    wxWindow* form;
    const FormLabels& labels;
    std::string header;
};
