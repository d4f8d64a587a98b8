// The window's entry point. `--help` and `--version` answer before the
// toolkit starts, so they work without a display; everything else goes to
// wxWidgets, whose command line takes one optional patch file.

#include "CommandLineArguments.h"
#include "Tonalis1.h"
#include "Tonalis1Version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// An answer counts as given only once it is written: into a full device or a
// closed pipe, the exit status says that it was not.
int statusOnceAnswered()
{
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return 0;
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "tonalis1: cannot write to standard output: %s\n", std::strerror(error));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    switch (earlyAnswer(argc, argv)) {
    case EarlyAnswer::help:
        printHelp();
        return statusOnceAnswered();
    case EarlyAnswer::version:
        std::printf("tonalis1 %s\n", tonalis1Version);
        return statusOnceAnswered();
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
    CommandLineArguments wide(static_cast<int>(arguments.size()), arguments.data());
    return wxEntry(wide.count(), wide.values());
}
