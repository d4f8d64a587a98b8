/*
 * Lists the example designs by giving each generated name a label and a .tnw path in the folder
 * found for this run.
 */
#include "ExampleDesigns.h"

#include <wx/stdpaths.h>

#include <cctype>
#include <system_error>

#include "ExampleNames.h"  // generated: exampleNames[], examplesFromProgram, examplesInSource

namespace fs = std::filesystem;

namespace {

fs::path examplesFolder()
{
    const fs::path program = wxStandardPaths::Get().GetExecutablePath().utf8_string();
    // Folds any ".." as text only, without following links.
    const fs::path installed = (program.parent_path() / examplesFromProgram).lexically_normal();
    std::error_code error;
    // With an error code nothing is thrown: a folder that cannot be examined counts as absent, and
    // the source's folder is used.
    if (fs::is_directory(installed, error))
        return installed;
    return examplesInSource;
}

}  // namespace

std::string exampleLabel(const std::string& fileStem)
{
    std::string label = fileStem;
    for (char& c : label)
        if (c == '-')
            c = ' ';
    // std::toupper is undefined for negative values, which a plain char may hold, hence the
    // unsigned cast.
    if (!label.empty())
        label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
    return label;
}

std::vector<ExampleDesign> exampleDesigns()
{
    const fs::path folder = examplesFolder();
    std::vector<ExampleDesign> designs;
    for (const char* name : exampleNames)
        designs.push_back({exampleLabel(name), folder / (std::string(name) + ".tnw")});
    return designs;
}
