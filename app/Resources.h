#pragma once

// The window's resources (menu, toolbar, About box and form) come from
// Tonalis1.xrc, built into the program. Loading converts the dialog units and
// teaches the resource loader the four drawing panels.
void loadResources();

// The application icon, as the frame and the About box show it.
#include <wx/iconbndl.h>
wxIconBundle applicationIcons();
