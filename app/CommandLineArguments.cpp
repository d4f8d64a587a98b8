/*
 * Turns the program's byte arguments into wide strings that it owns, then builds the
 * null-terminated pointer array handed to wx.
 */
#include "CommandLineArguments.h"

#include <wx/strconv.h>

namespace {

// As the locale says, as wx itself would; else as a file name.
std::wstring wideArgument(const char* argument)
{
    if (const wxWCharBuffer local = wxConvLocal.cMB2WC(argument); local.data() != nullptr)
        return local.data();
    const wxMBConvUTF8 fileNames(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    const wxWCharBuffer named = fileNames.cMB2WC(argument);
    return named.data() != nullptr ? named.data() : L"";
}

}  // namespace

CommandLineArguments::CommandLineArguments(int argc, char** argv) : argumentCount(argc)
{
    arguments.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i)
        arguments.push_back(wideArgument(argv[i]));
    // Pointers are taken only once the vector is complete, since growing it could move the strings
    // and leave earlier pointers dangling.
    for (std::wstring& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
}
