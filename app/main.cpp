#include "Tonalis1.h"

wxIMPLEMENT_APP(CTonalis1App);
