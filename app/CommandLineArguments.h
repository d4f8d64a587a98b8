#pragma once

// The command line as wxWidgets takes it, in wide characters. Left to
// itself, wx converts each argument with the locale's character set and
// drops one that does not convert, with a warning on standard error: a file
// whose name is not valid UTF-8 never arrived, and the window opened
// Untitled. Such an argument is converted here as wx converts file names:
// bytes that are not UTF-8 become private-use characters, which wx turns
// back into the same bytes when it opens the file.

#include <string>
#include <vector>

class CommandLineArguments {
public:
    CommandLineArguments(int argc, char** argv);
    CommandLineArguments(const CommandLineArguments&) = delete;
    CommandLineArguments& operator=(const CommandLineArguments&) = delete;

    // For wxEntry and wxEntryStart, which may take arguments away.
    int& count() { return argumentCount; }
    wchar_t** values() { return pointers.data(); }

private:
    std::vector<std::wstring> arguments;
    std::vector<wchar_t*> pointers;  // into arguments, then a null
    int argumentCount = 0;
};
