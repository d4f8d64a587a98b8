// Listening while drawing: the Sound menu, and a window that stays alive
// while a long render runs. The Loop suite needs a sound server and runs on
// its own (see CMakeLists); the others run without one.
#include "GuiHarness.h"

#include "AudioTestSupport.h"

#include "CommandIds.h"
#include "Env.h"
#include "FD.h"
#include "MainFrm.h"
#include "Patch.h"
#include "Pitch.h"
#include "SoundIO.h"
#include "SoundModel.h"
#include "TD.h"
#include "ThreadPriority.h"
#include "Tonalis1View.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void setLoop(bool on)
{
    wxCommandEvent event(wxEVT_MENU, ID_SOUND_LOOP);
    event.SetEventObject(mainFrame());
    event.SetInt(on ? 1 : 0);
    mainFrame()->ProcessWindowEvent(event);
}

bool loopChecked()
{
    mainFrame()->GetMenuBar()->GetMenu(3)->UpdateUI(mainFrame());
    return mainFrame()->GetMenuBar()->IsChecked(ID_SOUND_LOOP);
}

bool haveSoundServer()
{
    return std::getenv("TONALIS1_TEST_SOUND") != nullptr;
}

// What the server's monitor hears for `seconds`. The window goes on while the
// capture fills, running `meanwhile` over and over if it is given.
std::vector<std::int16_t> recordWindowSound(double seconds, const std::function<void()>& meanwhile = {})
{
    const int frames = static_cast<int>(seconds * 22050);
    if (soundInOpen(22050, 1, frames) != 1)
        return {};
    const auto full = [] { return soundInIsReady() != 0; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds + 3.0);
    while (!full() && std::chrono::steady_clock::now() < deadline) {
        if (meanwhile)
            meanwhile();
        waitUntil(full, 50);
    }
    // The whole recording is the capture's first buffer. Taken from there,
    // not through soundInRead, which would hand the device a second buffer
    // that the close then waits to see filled.
    std::vector<std::int16_t> recording;
    if (full())
        recording.assign(soundInBuffer(0), soundInBuffer(0) + frames);
    soundInClose();
    return recording;
}

// A design of `count` partials spread over the axis, written where a test can open it.
std::filesystem::path designFile(const char* name, int count)
{
    Patch design = capturePatch(100.0f);
    design.partials.clear();
    for (int i = 0; i < count; ++i)
        design.partials.push_back({0.25f + static_cast<float>(i % 3) / 4.0f,
                                   20.0f + static_cast<float>(i % 4900) + static_cast<float>(i) / static_cast<float>(count)});
    const std::filesystem::path file = scratchFile(name);
    writePatchFile(file, design);
    return file;
}

}  // namespace

class Listening : public testing::Test {
protected:
    void SetUp() override
    {
        if (haveSoundServer())
            GTEST_SKIP() << "runs without a sound server";
        startAfresh();
        createSound("220");
    }
    CTonalis1View* view = formView();
};

TEST_F(Listening, WithoutADevicePlayReturnsAtOnceAndLoopUnchecksItself)
{
    runCommand(ID_SOUND_PLAY);
    setLoop(true);
    EXPECT_FALSE(loopChecked());
    runCommand(ID_SOUND_STOP);
    EXPECT_EQ(partials.count(), 22);
}

TEST_F(Listening, AQuickRenderOnTheWindowsThreadLeavesItsPriorityAlone)
{
    const int policy = ::sched_getscheduler(0);
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    createSound("220");  // renders at once, on this thread
    createSound("330");
    EXPECT_EQ(::sched_getscheduler(0), policy);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), nice);
}

TEST_F(Listening, ALongRenderLeavesTheWindowAliveAndEscTakesTheDesignBack)
{
    // Enough partials to keep both cores busy for a few seconds.
    const std::filesystem::path file = designFile("tonalis1-big-design.tnw", 300000);
    const std::filesystem::path saved = scratchFile("before the big design.tnw");
    dialogs().filePaths = {wxString(saved.string())};
    runCommand(ID_FILE_SAVE_AS);
    const std::string before = formatPatch(capturePatch(view->pitch));
    const std::vector<float> soundBefore(outWave.data.get(), outWave.data.get() + outWave.count);

    dialogs().filePaths = {wxString(file.string())};
    runCommand(ID_FILE_OPEN);
    ASSERT_TRUE(view->isRendering()) << "a render this long goes on off the window's thread";
    EXPECT_EQ(partials.count(), 300000) << "the design itself is in place";
    EXPECT_TRUE(waitUntil([] { return mainFrame()->GetStatusBar()->GetStatusText(0).Contains("Rendering "); }, 1000))
        << "the status bar shows how far it has come";

    // The render's threads give way to the window and the sound: the
    // render's own thread and, once the partials are being added, its helper.
    const int windowNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    const auto inBackground = [&] {
        const std::vector<Scheduling> threads = schedulingOfEveryThread();
        return std::count_if(threads.begin(), threads.end(), [&](const Scheduling& thread) {
            return thread.nice == std::min(19, windowNice + renderNiceSteps) && thread.policy == SCHED_BATCH;
        });
    };
    const long renderThreads = std::min(2u, std::thread::hardware_concurrency());
    EXPECT_TRUE(waitUntil([&] { return inBackground() >= renderThreads; }, 2000)) << inBackground() << " in the background";

    // Repaints go on meanwhile.
    const int paints = view->spectrumPanel->paintCount();
    view->spectrumPanel->Refresh();
    EXPECT_TRUE(waitUntil([&] { return view->spectrumPanel->paintCount() > paints; }, 1000));
    EXPECT_TRUE(view->isRendering());

    // So do menus.
    bool opened = false;
    auto noticeOpen = [&](wxMenuEvent& event) {
        opened = true;
        event.Skip();
    };
    mainFrame()->Bind(wxEVT_MENU_OPEN, noticeOpen);
    const wxRect bar = mainFrame()->GetMenuBar()->GetScreenRect();
    wxUIActionSimulator mouse;
    mouse.MouseMove(bar.x + 15, bar.y + bar.height / 2);
    mouse.MouseClick();
    EXPECT_TRUE(waitUntil([&] { return opened; }, 1000)) << "the File menu opens while the render runs";
    mouse.MouseClick();  // closes it again
    waitUntil([] { return false; }, 100);
    mainFrame()->Unbind(wxEVT_MENU_OPEN, noticeOpen);
    EXPECT_TRUE(view->isRendering());

    // Esc gives the render up and the design returns to where it was.
    runCommand(ID_SOUND_STOP);
    EXPECT_FALSE(view->isRendering());
    EXPECT_EQ(formatPatch(capturePatch(view->pitch)), before);
    EXPECT_TRUE(std::equal(soundBefore.begin(), soundBefore.end(), outWave.data.get()));
    EXPECT_EQ(partials.count(), 22);
    EXPECT_EQ(mainFrame()->GetTitle().utf8_string(), saved.string() + " - Tonalis1") << "the design is what its file holds";
    std::filesystem::remove(file);
}

TEST_F(Listening, TheSoundOfARenderOffTheWindowsThreadIsTheSameBitForBit)
{
    // Long enough to leave the window's thread.
    const std::filesystem::path file = designFile("tonalis1-worker-design.tnw", 3000);
    dialogs().filePaths = {wxString(file.string())};
    runCommand(ID_FILE_OPEN);
    ASSERT_TRUE(waitUntil([&] { return !view->isRendering(); }, 30000));
    const std::vector<float> shown(outWave.data.get(), outWave.data.get() + outWave.count);
    regenerate();  // the same design rendered right here
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), outWave.data.get()));
    std::filesystem::remove(file);
}

// Export Sound while a render runs: the file gets the sound of the design as
// it stands, once the render is over, and Esc in the wait writes nothing.
TEST_F(Listening, ExportWaitsForTheRenderOfTheDesignShownAndEscWritesNothing)
{
    const std::filesystem::path file = designFile("tonalis1-export-design.tnw", 100000);
    const std::filesystem::path given = scratchFile("given up.wav");
    const std::filesystem::path exported = scratchFile("exported.wav");
    std::filesystem::remove(given);
    std::filesystem::remove(exported);
    const std::vector<std::int16_t> soundBefore = outWave.toPcm16(32767);

    dialogs().filePaths = {wxString(file.string())};
    runCommand(ID_FILE_OPEN);
    ASSERT_TRUE(view->isRendering());
    const auto filesThere = [&] { return std::distance(std::filesystem::directory_iterator(given.parent_path()), {}); };
    const auto filesBefore = filesThere();
    dialogs().filePaths = {wxString(given.string())};
    dialogs().escapedWaits = {true};
    runCommand(ID_FILE_EXPORT_SOUND);
    EXPECT_EQ(dialogs().waits, 1);
    EXPECT_FALSE(std::filesystem::exists(given));
    EXPECT_EQ(filesThere(), filesBefore) << "no temporary file either";
    EXPECT_TRUE(view->isRendering()) << "Esc gave up the wait, not the render";

    dialogs().filePaths = {wxString(exported.string())};
    runCommand(ID_FILE_EXPORT_SOUND);
    EXPECT_EQ(dialogs().waits, 2);
    EXPECT_FALSE(view->isRendering());
    const std::vector<std::int16_t> soundShown = outWave.toPcm16(32767);
    ASSERT_TRUE(soundShown != soundBefore) << "the design opened sounds otherwise";
    SF_INFO info{};
    SNDFILE* written = sf_open(exported.c_str(), SFM_READ, &info);
    ASSERT_NE(written, nullptr);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames));
    sf_read_short(written, samples.data(), info.frames);
    sf_close(written);
    EXPECT_TRUE(samples == soundShown) << "the sound of the design shown, not the one before the Open";
    std::filesystem::remove(file);
}

// With a private sound server: what Loop sends to the device, recorded back.
class LoopInTheWindow : public testing::Test {
protected:
    void SetUp() override
    {
        if (!haveSoundServer())
            GTEST_SKIP() << "needs a sound server";
        startAfresh();
        createSound("220");
    }
    CTonalis1View* view = formView();
};

TEST_F(LoopInTheWindow, AnEditIsHeardAtTheNextRepetitionAndStopLeavesSilence)
{
    const std::vector<std::int16_t> before = outWave.toPcm16(32767);
    setLoop(true);
    ASSERT_TRUE(loopChecked());

    // Room for two whole repetitions after the device's buffer and the
    // capture's start, which a sanitized build on a busy machine makes slow.
    const std::vector<std::int16_t> first = recordWindowSound(3.5);
    const std::optional<std::size_t> at = findBlock(first, before);
    ASSERT_TRUE(at.has_value()) << "the block Play would send";
    ASSERT_LE(*at + 2 * before.size(), first.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), first.begin() + static_cast<long>(*at + before.size())))
        << "twice in a row";

    stroke(view->envPanel, {{0, 100}, {587, 100}});  // the highs fade: a new sound
    const std::vector<std::int16_t> after = outWave.toPcm16(32767);
    ASSERT_NE(after, before);
    const std::vector<std::int16_t> second = recordWindowSound(3.0);
    const std::optional<std::size_t> edited = findBlock(second, after);
    ASSERT_TRUE(edited.has_value()) << "the edit heard whole within the recording";
    EXPECT_LE(*edited, 2u * 22050u) << "within two seconds";
    EXPECT_TRUE(loopChecked()) << "without stopping";

    runCommand(ID_SOUND_STOP);
    EXPECT_FALSE(loopChecked());
    waitUntil([] { return false; }, 200);
    const std::vector<std::int16_t> silence = recordWindowSound(0.5);
    ASSERT_FALSE(silence.empty());
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](std::int16_t s) { return s == 0; }));
}

// Two render threads on both cores and the window reading and copying huge
// designs, while the sound must not falter: each repetition follows the last
// with no sample missing. A render phase stays well below the time such a
// render takes, so the sound itself never changes.
TEST_F(LoopInTheWindow, HasNoGapWhileLargeDesignsAreOpenedAndUndone)
{
    const std::filesystem::path file = designFile("tonalis1-loop-load.tnw", 400000);
    const std::vector<std::int16_t> block = outWave.toPcm16(32767);
    setLoop(true);
    ASSERT_TRUE(loopChecked());

    int opens = 0;
    const std::vector<std::int16_t> recording = recordWindowSound(10.0, [&] {
        const auto full = [] { return soundInIsReady() != 0; };
        dialogs().filePaths = {wxString(file.string())};
        runCommand(ID_FILE_OPEN);
        ++opens;
        waitUntil(full, 1200);
        runCommand(ID_EDIT_UNDO);  // gives the render up
        runCommand(ID_EDIT_REDO);  // and starts it again
        waitUntil(full, 1200);
        runCommand(ID_EDIT_UNDO);
    });
    runCommand(ID_SOUND_STOP);
    std::filesystem::remove(file);

    EXPECT_GE(opens, 2);
    const std::optional<std::size_t> at = findBlock(recording, block);
    ASSERT_TRUE(at.has_value()) << "the block whole in the recording";
    std::size_t same = *at;
    while (same < recording.size() && recording[same] == block[(same - *at) % block.size()])
        ++same;
    EXPECT_EQ(same, recording.size()) << "the sound broke off " << (same - *at) * 1000 / 22050
                                      << " ms after the first whole repetition began";
}

TEST_F(LoopInTheWindow, SpacePlaysAndStopsAwayFromTheTextBoxes)
{
    focusTheWindow();
    wxUIActionSimulator keys;
    formControl(IDC_CREATE)->SetFocus();
    keys.Char(' ');
    EXPECT_TRUE(waitUntil([&] { return view->isSounding(); }, 1000));
    keys.Char(' ');
    EXPECT_TRUE(waitUntil([&] { return !view->isSounding(); }, 1000));

    formControl(IDC_PITCH)->SetFocus();
    keys.Char(' ');
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(view->isSounding()) << "in a text box a space is typed";
    formControl(IDC_CREATE)->SetFocus();
}
