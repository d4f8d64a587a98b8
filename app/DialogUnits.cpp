/*
 * Scales dialog-unit coordinates to pixels and rewrites the "pos" and "size" texts of a resource
 * tree in place. convertDialogUnits starts at the root's objects and convertObject goes down
 * through the nested ones, passing each pair through parseDialogPair, dialogRectToPixels and
 * writePair. The written pairs carry no "d", so converting a document again leaves them alone.
 */
#include "DialogUnits.h"

#include <wx/xml/xml.h>

#include <cstdlib>
#include <cstdio>

int mulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long magnitude = std::llabs(product);
    const long long divisor = std::llabs(static_cast<long long>(c));
    // Half the divisor is added by doubling both sides: 7 * 6 / 4 is 10.5, and (84 + 4) / 8 gives
    // 11. Working on magnitudes makes -7 give -11. `c` must not be zero.
    const long long rounded = (2 * magnitude + divisor) / (2 * divisor);
    const bool negative = (product < 0) != (c < 0);
    return static_cast<int>(negative ? -rounded : rounded);
}

int dialogXToPixels(int x)
{
    return mulDiv(x, 6, 4);
}

int dialogYToPixels(int y)
{
    return mulDiv(y, 13, 8);
}

PixelRect dialogRectToPixels(int x, int y, int w, int h)
{
    // The size is the difference of converted edges: x = 1, w = 1 gives edges 2 and 3, so a width
    // of 1, where converting w alone would give 2.
    const int left = dialogXToPixels(x);
    const int top = dialogYToPixels(y);
    return {left, top, dialogXToPixels(x + w) - left, dialogYToPixels(y + h) - top};
}

bool parseDialogPair(const std::string& text, int& first, int& second)
{
    char unit = 0;
    char rest = 0;
    // Exactly three items must match: the fourth, %c, catches anything after the unit, so
    // "13,140dx" counts four and is refused. The outputs may have been written even when the
    // result is false.
    return std::sscanf(text.c_str(), " %d , %d%c%c", &first, &second, &unit, &rest) == 3 && unit == 'd';
}

namespace {

wxXmlNode* childNamed(wxXmlNode* node, const wxString& name)
{
    for (wxXmlNode* child = node->GetChildren(); child != nullptr; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == name)
            return child;
    return nullptr;
}

bool readPair(wxXmlNode* element, int& first, int& second)
{
    return element != nullptr && parseDialogPair(element->GetNodeContent().ToStdString(), first, second);
}

void writePair(wxXmlNode* element, int first, int second)
{
    // The number text is the element's first child; an empty element has none and is given a new
    // text node, which it then owns.
    wxXmlNode* text = element->GetChildren();
    const wxString pixels = wxString::Format("%d,%d", first, second);
    if (text != nullptr)
        text->SetContent(pixels);
    else
        element->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), pixels));
}

void convertObject(wxXmlNode* object)
{
    wxXmlNode* pos = childNamed(object, "pos");
    wxXmlNode* size = childNamed(object, "size");
    int x = 0, y = 0, w = 0, h = 0;
    const bool hasPos = readPair(pos, x, y);
    const bool hasSize = readPair(size, w, h);
    if (hasPos || hasSize) {
        const PixelRect rect = dialogRectToPixels(x, y, w, h);
        if (hasPos)
            writePair(pos, rect.x, rect.y);
        if (hasSize)
            writePair(size, rect.width, rect.height);
    }
    for (wxXmlNode* child = object->GetChildren(); child != nullptr; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == "object")
            convertObject(child);
}

}  // namespace

void convertDialogUnits(wxXmlDocument& document)
{
    wxXmlNode* root = document.GetRoot();
    if (root == nullptr)
        return;
    for (wxXmlNode* child = root->GetChildren(); child != nullptr; child = child->GetNext())
        if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == "object")
            convertObject(child);
}
