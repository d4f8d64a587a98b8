// File > Examples: the example designs, named as the plugin's presets are,
// each opened as a new untitled design, so that saving asks for a name and
// never writes into the examples' folder.
#include "GuiHarness.h"

#include "CommandIds.h"
#include "ExampleDesigns.h"
#include "MainFrm.h"
#include "Patch.h"
#include "SoundModel.h"
#include "TestFiles.h"
#include "Tonalis1Doc.h"
#include "Tonalis1View.h"

#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/menu.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Reads the labels in menu order, unsorted, because exampleCommand() turns a label's position into
// its command id.
std::vector<wxString> examplesListed()
{
    wxMenu* examples = mainFrame()->GetMenuBar()->FindItem(ID_FILE_EXAMPLES)->GetSubMenu();
    std::vector<wxString> labels;
    for (wxMenuItem* item : examples->GetMenuItems())
        labels.push_back(item->GetItemLabelText());
    return labels;
}

// Relies on the ids running on without gaps in menu order: the third label has
// ID_FILE_EXAMPLE_FIRST + 2. A label not in the menu gives -1, which the first test below uses to
// check that one is there.
int exampleCommand(const wxString& label)
{
    const std::vector<wxString> labels = examplesListed();
    const auto at = std::find(labels.begin(), labels.end(), label);
    return at == labels.end() ? -1 : ID_FILE_EXAMPLE_FIRST + static_cast<int>(at - labels.begin());
}

class FileExamples : public testing::Test {
protected:
    void SetUp() override { startAfresh(); }
    // Clears answers a test queued but did not use, so that the next test's dialogs do not take
    // them.
    void TearDown() override { dialogs().clear(); }
    CTonalis1View* view = formView();
};

}  // namespace

TEST_F(FileExamples, ListsEveryExampleAsThePluginNamesItsPresets)
{
    std::vector<wxString> expected;
    for (const fs::directory_entry& entry : fs::directory_iterator(EXAMPLES_DIR))
        if (entry.path().extension() == ".tnw")
            expected.push_back(wxString::FromUTF8(exampleLabel(entry.path().stem().string())));
    // A folder is listed in no fixed order, so both lists are sorted before they are compared.
    std::sort(expected.begin(), expected.end());
    // Two empty lists would be equal too, so a wrong or empty folder is caught here.
    EXPECT_GE(expected.size(), 5u);
    std::vector<wxString> listed = examplesListed();
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
    EXPECT_NE(exampleCommand("Plain tone"), -1);
#ifdef TONALIS1_LV2_BUNDLE
    // The presets' labels in the plugin's bundle: rdfs:label "Plain tone" ;
    std::ifstream presets(fs::path(TONALIS1_LV2_BUNDLE) / "presets.ttl");
    ASSERT_TRUE(presets);
    std::vector<wxString> presetLabels;
    for (std::string line; std::getline(presets, line);)
        if (const size_t at = line.find("rdfs:label \""); at != std::string::npos) {
            // The text searched for is 12 characters long, so the label starts right after its
            // quote. With two spaces before rdfs:label "Plain tone", at is 2, from is 14 and the
            // closing quote is at 24, which gives the 10 characters of the name.
            const size_t from = at + 12;
            presetLabels.push_back(wxString::FromUTF8(line.substr(from, line.find('"', from) - from)));
        }
    std::sort(presetLabels.begin(), presetLabels.end());
    EXPECT_EQ(listed, presetLabels) << "the plugin's presets";
#endif
}

TEST_F(FileExamples, AnExampleOpensUntitledAndSavingAsksForANameElsewhere)
{
    const fs::path bell = fs::path(EXAMPLES_DIR) / "bell.tnw";
    // Kept to show at the end that neither opening nor saving touched the example itself.
    const std::string before = fileBytes(bell);
    // The design as File > Open gives it.
    dialogs().filePaths = {wxString(bell.string())};
    runCommand(ID_FILE_OPEN);
    const std::string opened = formatPatch(capturePatch(view->pitch));
    // Starting afresh makes sure that the design compared below was brought by the Examples
    // command and not left over from the Open.
    startAfresh();

    runCommand(exampleCommand("Bell"));
    EXPECT_TRUE(dialogs().messages.empty());
    EXPECT_TRUE(formatPatch(capturePatch(view->pitch)) == opened) << "the example's design";
    EXPECT_EQ(mainFrame()->GetTitle(), "Untitled - Tonalis1");
    EXPECT_TRUE(view->GetDocument()->GetFilename().empty()) << "no file of its own";
    EXPECT_FALSE(view->GetDocument()->IsModified()) << "New asks nothing before an edit";

    // An edit, then New: the question names no example file; Save asks where.
    const fs::path copy = scratchFile("my bell.tnw");
    // A copy left by an earlier run would pass the check that the file exists, so it is removed
    // first.
    fs::remove(copy);
    // An opened example counts as unmodified, so an edit is needed before New has anything to ask.
    createSound("330");
    dialogs().questionAnswers = {wxID_YES};
    dialogs().filePaths = {wxString(copy.string())};
    runCommand(ID_FILE_NEW);
    ASSERT_EQ(dialogs().questions.size(), 1u);
    EXPECT_EQ(dialogs().questions[0], "Save changes to Untitled?");
    ASSERT_EQ(dialogs().fileStyles.size(), 1u);
    EXPECT_TRUE(dialogs().fileStyles[0] & wxFD_SAVE);
    EXPECT_TRUE(fs::is_regular_file(copy));
    EXPECT_TRUE(fileBytes(bell) == before) << "the example is as it was";

    // File > Save, straight after opening an example, asks for a name too.
    startAfresh();
    const fs::path organ = fs::path(EXAMPLES_DIR) / "organ.tnw";
    // The time is compared instead of the bytes, as writing the same design back would leave the
    // bytes equal.
    const fs::file_time_type written = fs::last_write_time(organ);
    runCommand(exampleCommand("Organ"));
    dialogs().filePaths = {wxString()};  // cancelled
    runCommand(ID_FILE_SAVE);
    EXPECT_EQ(dialogs().fileStyles.size(), 1u);
    EXPECT_EQ(fs::last_write_time(organ), written);
    EXPECT_EQ(mainFrame()->GetTitle(), "Untitled - Tonalis1");
}
