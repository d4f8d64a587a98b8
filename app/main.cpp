// The window's entry point. `--help` and `--version` answer before the
// toolkit starts, so they work without a display; everything else goes to
// wxWidgets, whose command line takes one optional patch file.

#include "Tonalis1.h"
#include "Tonalis1Version.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(CTonalis1App);

namespace {

enum class EarlyAnswer { none, help, version };

EarlyAnswer earlyAnswer(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")  // what follows is a file name
            break;
        if (argument == "--help" || argument == "-h")
            return EarlyAnswer::help;
        if (argument == "--version")
            return EarlyAnswer::version;
    }
    return EarlyAnswer::none;
}

void printHelp()
{
    std::fputs("Usage: tonalis1 [FILE.tnw]\n"
               "An additive synthesizer drawn with the mouse: type a pitch and press Create,\n"
               "then draw the spectrum, the spectral end envelope, the pitch and the time\n"
               "envelope, and press Play.\n"
               "\n"
               "  FILE.tnw     open this patch file at start\n"
               "  -h, --help   print this help and exit\n"
               "  --version    print the version and exit\n"
               "\n"
               "tonalis1-render makes the same sounds without a window.\n",
               stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    switch (earlyAnswer(argc, argv)) {
    case EarlyAnswer::help:
        printHelp();
        return 0;
    case EarlyAnswer::version:
        std::printf("tonalis1 %s\n", tonalis1Version);
        return 0;
    case EarlyAnswer::none:
        break;
    }
    // Desktops find the menu entry of a window by the program name GTK
    // reports (the Wayland app id, the first word of the X11 WM_CLASS), so
    // it is the application id, given through GTK's own --name option,
    // which GTK removes before wxWidgets reads the command line.
    std::string nameOption = std::string("--name=") + tonalis1AppId;
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, nameOption.data());
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    return wxEntry(count, arguments.data());
}
