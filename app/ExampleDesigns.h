#pragma once

// The example designs that come with the program: the set the plugin
// offers as its presets, listed in File > Examples under the presets'
// names ("Plain tone" for plain-tone.tnw). They are found beside the
// installed program (PREFIX/share/tonalis1/examples for PREFIX/bin), or,
// for a program run from its build tree, in the source's examples/.

#include <filesystem>
#include <string>
#include <vector>

struct ExampleDesign {
    std::string label;          // "Plain tone"
    std::filesystem::path file;
};

// In the plugin's order, by file name.
std::vector<ExampleDesign> exampleDesigns();
// "plain-tone" gives "Plain tone", as the plugin's presets are named.
std::string exampleLabel(const std::string& fileStem);
