// What a musician reaches for in the window: Sound > Instrument Settings,
// the piano strip's names and its mark of the computer keys' range (seen in
// a screenshot of the screen), and, through a private JACK server, a chord
// from the keys and the level heard.
#include "GuiHarness.h"

#include "CommandIds.h"
#include "ComputerKeyboard.h"
#include "ExampleDesigns.h"
#include "InstrumentSettingsDialog.h"
#include "JackRecorder.h"
#include "MainFrm.h"
#include "PianoStrip.h"
#include "SoundMeasures.h"
#include "Tonalis1View.h"
#include "WindowInstrument.h"

#include <gtest/gtest.h>

#include <wx/config.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/wfstream.h>
#include <wx/imagpng.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

WindowInstrument& live()
{
    return formView()->liveInstrument();
}

// A value typed into a spin box, as its arrows or keys would change it.
void setSpin(wxSpinCtrlDouble* box, double value)
{
    box->SetValue(value);
    wxSpinDoubleEvent changed(wxEVT_SPINCTRLDOUBLE, box->GetId(), box->GetValue());
    changed.SetEventObject(box);
    box->ProcessWindowEvent(changed);
}

void setSpin(wxSpinCtrl* box, int value)
{
    box->SetValue(value);
    wxSpinEvent changed(wxEVT_SPINCTRL, box->GetId());
    changed.SetPosition(value);
    changed.SetEventObject(box);
    box->ProcessWindowEvent(changed);
}

// Sound > Instrument Settings answered with these settings, then OK.
void chooseSettings(const InstrumentSettings& chosen)
{
    dialogs().otherDialog = [chosen](wxDialog& dialog) {
        auto* settings = dynamic_cast<InstrumentSettingsDialog*>(&dialog);
        if (settings == nullptr)
            return static_cast<int>(wxID_CANCEL);
        setSpin(settings->levelBox(), chosen.levelDb);
        setSpin(settings->releaseBox(), chosen.releaseSeconds);
        setSpin(settings->velocityBox(), chosen.keysVelocity);
        return static_cast<int>(wxID_OK);
    };
    runCommand(ID_SOUND_INSTRUMENT_SETTINGS);
    dialogs().otherDialog = nullptr;
}

// What the screen shows of a window, read back from the X server.
wxImage screenshotOf(wxWindow* window)
{
    window->Refresh();
    window->Update();
    waitUntil([] { return false; }, 150);
    const wxPoint at = window->GetScreenPosition();
    const wxSize size = window->GetClientSize();
    const std::string file = scratchFile("screenshot.png").string();
    const std::string command = "import -window root -crop " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                                "+" + std::to_string(at.x) + "+" + std::to_string(at.y) + " +repage " + file;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    wxImage image;
    wxPNGHandler png;
    wxFileInputStream stream(file);
    EXPECT_TRUE(stream.IsOk() && png.LoadFile(&image, stream, false)) << file;
    return image;
}

int brightness(const wxImage& image, int x, int y)
{
    return (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y)) / 3;
}

// The pixels of a rectangle much darker than its key: the drawn text.
std::vector<bool> inkIn(const wxImage& image, const wxRect& place, int keyBrightness)
{
    std::vector<bool> ink;
    for (int y = place.y; y < place.GetBottom() + 1; ++y)
        for (int x = place.x; x < place.GetRight() + 1; ++x)
            ink.push_back(brightness(image, x, y) < keyBrightness - 60);
    return ink;
}

// How unlike the screenshot's pixels in the label's place `text` is, drawn
// alone in the strip's font on white: the mean difference of the two
// darknesses (how much darker than its key each pixel is).
double unlikeness(const wxImage& shot, const PianoStrip& strip, const PianoStrip::Label& label, const wxString& text)
{
    wxBitmap drawn(label.place.GetSize());
    {
        wxMemoryDC dc(drawn);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(strip.labelFont());
        dc.SetTextForeground(PianoStrip::labelColour());
        dc.DrawText(text, 0, 0);
    }
    const wxImage meant = drawn.ConvertToImage();
    const int key = brightness(shot, label.place.x - 1, label.place.y);
    double sum = 0.0;
    for (int y = 0; y < label.place.height; ++y)
        for (int x = 0; x < label.place.width; ++x) {
            const int seenDark = std::max(0, key - brightness(shot, label.place.x + x, label.place.y + y));
            const int meantDark = 255 - brightness(meant, x, y);
            sum += std::abs(seenDark - meantDark);
        }
    return sum / (label.place.width * label.place.height);
}

// The C key's name that the pixels in the label's place read as: of every
// C's name, the one drawn most like them.
wxString readLabel(const wxImage& shot, const PianoStrip& strip, const PianoStrip::Label& label)
{
    wxString best;
    double bestScore = 1e9;
    for (int octave = -1; octave <= 9; ++octave) {
        const wxString name = wxString::Format("C%d", octave);
        const double score = unlikeness(shot, strip, label, name);
        if (score < bestScore) {
            bestScore = score;
            best = name;
        }
    }
    return best;
}

bool isMarkColour(const wxImage& image, int x, int y)
{
    return std::abs(image.GetRed(x, y) - 230) < 20 && std::abs(image.GetGreen(x, y) - 140) < 20 &&
           std::abs(image.GetBlue(x, y) - 40) < 20;
}

class InstrumentWindow : public ::testing::Test {
protected:
    void SetUp() override { startAfresh(); }
    void TearDown() override
    {
        dialogs().clear();
        turnPlayKeys(false);
        while (live().keyboard().octave() != ComputerKeyboard::defaultOctave)
            runCommand(live().keyboard().octave() < ComputerKeyboard::defaultOctave ? ID_SOUND_OCTAVE_UP
                                                                                    : ID_SOUND_OCTAVE_DOWN);
        live().keepSettings({});
    }
};

}  // namespace

TEST_F(InstrumentWindow, SettingsAreHeardAsTheyChangeOkKeepsThemAndCancelGoesBack)
{
    const InstrumentSettings before = live().settings();
    EXPECT_EQ(before, InstrumentSettings{}) << "0 dB, 30 ms and the velocity eight notes have room at";
    InstrumentSettings shown;
    double heardLevel = 0.0;
    dialogs().otherDialog = [&](wxDialog& dialog) {
        auto* settings = dynamic_cast<InstrumentSettingsDialog*>(&dialog);
        if (settings == nullptr)
            return static_cast<int>(wxID_OK);
        shown = settings->settings();
        setSpin(settings->levelBox(), -6.0);
        heardLevel = live().settings().levelDb;
        return static_cast<int>(wxID_CANCEL);
    };
    runCommand(ID_SOUND_INSTRUMENT_SETTINGS);
    EXPECT_EQ(dialogs().titles.back(), "Instrument Settings");
    EXPECT_EQ(shown, before);
    EXPECT_EQ(heardLevel, -6.0) << "heard while the dialog is open";
    EXPECT_EQ(live().settings(), before) << "Cancel goes back";

    const InstrumentSettings chosen{-3.5, 1.25, 100};
    chooseSettings(chosen);
    EXPECT_EQ(live().settings(), chosen);
    EXPECT_EQ(readInstrumentSettings(*wxConfigBase::Get()), chosen) << "kept with the settings";

    // Beyond a box's range, the box holds the value at its end.
    chooseSettings({40.0, 0.0, 127});
    EXPECT_EQ(live().settings(), (InstrumentSettings{12.0, 0.001, 127}));
}

TEST_F(InstrumentWindow, TheStripNamesItsCKeysAndMarksTheRangeTheComputerKeysPlay)
{
    PianoStrip* strip = formView()->pianoStrip;
    const auto texts = [strip] {
        std::vector<wxString> names;
        for (const PianoStrip::Label& label : strip->labels())
            names.push_back(label.text);
        return names;
    };
    EXPECT_EQ(texts(), (std::vector<wxString>{"C2", "C3", "C4", "C5", "C6"}));
    const PianoLayout keys = strip->layout();
    for (const PianoStrip::Label& label : strip->labels()) {
        SCOPED_TRACE(label.text.utf8_string());
        const PianoKey key = keys.key(label.note);
        EXPECT_GE(label.place.x, key.left);
        EXPECT_LE(label.place.GetRight(), key.right);
        EXPECT_GE(label.place.y, keys.key(label.note + 1).bottom) << "below the black keys";
        EXPECT_LE(label.place.GetBottom(), keys.height);
    }

    turnPlayKeys(true);
    wxImage shot = screenshotOf(strip);
    ASSERT_TRUE(shot.IsOk());
    for (const PianoStrip::Label& label : strip->labels())
        EXPECT_EQ(readLabel(shot, *strip, label), label.text) << "drawn on its key";
    // No name on the other white keys: D2's place, where C2's would be on it.
    const PianoStrip::Label c2 = strip->labels().front();
    const int shift = keys.key(38).left - keys.key(36).left;
    const wxRect onD2(c2.place.x + shift, c2.place.y, c2.place.width, c2.place.height);
    const std::vector<bool> d2 = inkIn(shot, onD2, 255);
    EXPECT_EQ(std::count(d2.begin(), d2.end(), true), 0);

    // The keys play C3-B4: marked along the top and tinted, and nothing else is.
    EXPECT_EQ(strip->keysRangeMark(), wxRect(keys.key(48).left, 0, keys.key(71).right + 1 - keys.key(48).left,
                                             PianoStrip::markHeight));
    const int row = keys.height / 2 + 6;  // below the black keys, above the names
    for (const int note : {36, 48, 52, 71, 72, 89}) {
        SCOPED_TRACE(note);
        const PianoKey key = keys.key(note);
        const bool inRange = note >= 48 && note <= 71;
        EXPECT_EQ(isMarkColour(shot, (key.left + key.right) / 2, 1), inRange);
        EXPECT_EQ(shot.GetBlue((key.left + key.right) / 2, row) < 230, inRange) << "tinted";
    }

    // Three octaves up the keys play C6-B7, above the strip's B6: the strip
    // moves up to C4-B8 and names its keys there.
    for (int i = 0; i < 3; ++i)
        runCommand(ID_SOUND_OCTAVE_UP);
    EXPECT_EQ(texts(), (std::vector<wxString>{"C4", "C5", "C6", "C7", "C8"}));
    shot = screenshotOf(strip);
    EXPECT_EQ(readLabel(shot, *strip, strip->labels().front()), "C4") << "where C2 was";
    const PianoLayout moved = strip->layout();
    EXPECT_TRUE(isMarkColour(shot, (moved.key(84).left + moved.key(84).right) / 2, 1)) << "C6";
    EXPECT_FALSE(isMarkColour(shot, (moved.key(83).left + moved.key(83).right) / 2, 1)) << "B5";

    turnPlayKeys(false);
    EXPECT_TRUE(strip->keysRangeMark().IsEmpty());
    shot = screenshotOf(strip);
    for (int x = 0; x < shot.GetWidth(); ++x)
        ASSERT_FALSE(isMarkColour(shot, x, 1)) << "no range marked with Play Keys off, column " << x;
}

// Through a private JACK server (see CMakeLists), recorded from its monitor.
class ChordUnderJack : public InstrumentWindow {
protected:
    void SetUp() override
    {
        if (std::getenv("TONALIS1_TEST_JACK") == nullptr)
            GTEST_SKIP() << "needs a JACK server";
        InstrumentWindow::SetUp();
        recorder = std::make_unique<JackRecorder>("tonalis1 gui recorder");
        ASSERT_TRUE(recorder->connected());
        ASSERT_TRUE(recorder->connect("system:monitor_1", recorder->inputName()));
    }

    // The keys held for a second and a half, recorded from a moment before.
    std::vector<float> play(const std::string& keyNames)
    {
        const std::string frame =
            "search --all --onlyvisible --limit 1 --pid " + std::to_string(::getpid()) + " --name ' - Tonalis1$'";
        xdotool(frame + " windowfocus --sync");
        formView()->pianoStrip->SetFocus();
        turnPlayKeys(true);
        // The two rows' notes render as Play Keys comes on.
        waitUntil([] { return false; }, 1500);
        const int rate = recorder->rate();
        recorder->start(static_cast<std::size_t>(rate) * 2);
        recorder->waitFrames(static_cast<std::size_t>(rate / 10));
        xdotool("keydown " + keyNames);
        recorder->waitFrames(static_cast<std::size_t>(rate * 3 / 2));
        xdotool("keyup " + keyNames);
        EXPECT_TRUE(recorder->finish());
        return recorder->take();
    }

    std::unique_ptr<JackRecorder> recorder;
};

TEST_F(ChordUnderJack, EightKeysOfTheLoudestExampleStayBelowFullScaleAndTheLevelScalesANote)
{
    // The pad, whose notes peak highest of the examples.
    const std::vector<ExampleDesign> examples = exampleDesigns();
    const auto pad = std::find_if(examples.begin(), examples.end(), [](const auto& e) { return e.label == "Pad"; });
    ASSERT_NE(pad, examples.end());
    runCommand(ID_FILE_EXAMPLE_FIRST + static_cast<int>(pad - examples.begin()));

    // C3 E3 G3 C4 D4 E4 G4 B4 at the keys' velocity.
    const std::vector<float> chord = play("z c b q w e t u");
    float peak = 0.0f;
    for (const float value : chord)
        peak = std::max(peak, std::fabs(value));
    EXPECT_GT(peak, 0.1f) << "the chord sounds";
    EXPECT_LT(peak, 0.95f) << "eight notes below full scale";

    // One held note, then the same at -6 dB: 6 dB lower over its held part.
    const std::size_t rate = static_cast<std::size_t>(recorder->rate());
    const double loud = rmsLevel(play("z"), rate / 2, rate);
    chooseSettings({-6.0, InstrumentSettings{}.releaseSeconds, chordVelocity});
    const double soft = rmsLevel(play("z"), rate / 2, rate);
    EXPECT_NEAR(20.0 * std::log10(soft / loud), -6.0, 0.1);
}

// Sound and MIDI in one JACK client, "Tonalis1": a note from another
// client's MIDI output sounds, and the window has no other client there.
TEST_F(ChordUnderJack, TheWindowIsOneJackClientThatPlaysWhatItsMidiPortHears)
{
    std::vector<std::string> own = recorder->portNames();
    std::erase_if(own, [](const std::string& name) { return !name.starts_with("Tonalis1"); });
    std::sort(own.begin(), own.end());
    EXPECT_EQ(own, (std::vector<std::string>{"Tonalis1:midi_in", "Tonalis1:out_0", "Tonalis1:out_1"}));

    runCommand(ID_FILE_EXAMPLE_FIRST);
    ASSERT_TRUE(recorder->connect(recorder->midiOutputName(), "Tonalis1:midi_in"));
    const int rate = recorder->rate();
    recorder->start(static_cast<std::size_t>(rate));
    recorder->waitFrames(static_cast<std::size_t>(rate / 10));
    recorder->sendAt(recorder->frameNow() + static_cast<jack_nframes_t>(rate / 10), {0x90, 60, 100});
    ASSERT_TRUE(recorder->finish());
    const std::vector<float>& take = recorder->take();
    EXPECT_TRUE(std::any_of(take.begin(), take.end(), [](float s) { return s != 0.0f; })) << "the note sounds";
    recorder->sendAt(recorder->frameNow(), {0x80, 60, 0});
}
