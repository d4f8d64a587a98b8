// How quickly the window answers while it renders: from a stroke's release to
// the new waveform on screen, and how soon a menu opens while a huge design
// renders. The program runs in this process on a display (make bench starts
// a virtual one); each figure is wall time, measured per iteration.
//
// Goals: from a spectral-envelope stroke's release to the new waveform, the
// 220 Hz series within 20 ms and the 1 Hz series (4999 partials, the stroke
// over the upper two thirds of the spectrum) within 150 ms; a menu open
// within 1 s during a 300,000-partial render. The waveform panel's own
// stroke renders nothing and shows how much of the first is drawing.

#include "CommandIds.h"
#include "Env.h"
#include "MainFrm.h"
#include "Patch.h"
#include "SoundModel.h"
#include "TD.h"
#include "Tonalis1.h"
#include "Tonalis1Doc.h"
#include "Tonalis1View.h"

#include <benchmark/benchmark.h>

#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

wxIMPLEMENT_APP_NO_MAIN(CTonalis1App);

namespace {

using Clock = std::chrono::steady_clock;

bool pumpUntil(const std::function<bool()>& done, double seconds = 60.0)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

CMainFrame* shownFrame()
{
    return dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow());
}

CTonalis1View* shownView()
{
    return dynamic_cast<CTonalis1View*>(wxGetApp().documentManager()->GetCurrentView());
}

void sendCommand(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(shownFrame());
    shownFrame()->ProcessWindowEvent(event);
}

void mouse(wxWindow* panel, wxEventType type, int x, int y)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(panel);
    event.SetLeftDown(type != wxEVT_LEFT_UP);
    panel->GetEventHandler()->ProcessEvent(event);
}

void pressCreate(const char* pitch)
{
    wxWindow* form = shownView()->formWindow();
    dynamic_cast<wxTextCtrl*>(form->FindWindow(IDC_PITCH))->ChangeValue(pitch);
    wxCommandEvent click(wxEVT_BUTTON, IDC_CREATE);
    click.SetEventObject(form->FindWindow(IDC_CREATE));
    form->FindWindow(IDC_CREATE)->ProcessWindowEvent(click);
    pumpUntil([] { return !shownView()->isRendering(); }, 600.0);
}

// A stroke along a panel's top edge and along `otherRow`, by turns, so that
// every release changes the sound; timed from the release until the
// waveform panel has painted the new sound.
void strokeToWaveform(benchmark::State& state, const char* pitch, wxWindow* panel, int otherRow)
{
    pressCreate(pitch);
    CTD* wave = shownView()->wavePanel;
    int row = 0;
    for (auto _ : state) {
        row = row == 0 ? otherRow : 0;
        mouse(panel, wxEVT_LEFT_DOWN, 200, row);
        mouse(panel, wxEVT_MOTION, 587, row);
        const int paints = wave->paintCount();
        const auto released = Clock::now();
        mouse(panel, wxEVT_LEFT_UP, 587, row);
        pumpUntil([&] { return !shownView()->isRendering() && wave->paintCount() > paints; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - released).count());
    }
    state.counters["partials"] = shownView()->partialCount;
}

// Spectral-envelope strokes over the upper two thirds of the spectrum
// (columns 200 to 587): they change the end levels of the partials there,
// so each renders the mix again.
void BM_StrokeToWaveform220Hz(benchmark::State& state) { strokeToWaveform(state, "220", shownView()->envPanel, 104); }
void BM_StrokeToWaveform5000Partials(benchmark::State& state) { strokeToWaveform(state, "1", shownView()->envPanel, 104); }
// The same stroke on the waveform panel renders nothing (it reshapes the
// sound by the time envelope): what is left is drawing the window. Its
// second row keeps the sound near full level, so that the waveform drawn is
// as dense as after the envelope strokes.
void BM_WaveformPanelStroke220Hz(benchmark::State& state) { strokeToWaveform(state, "220", shownView()->wavePanel, 10); }

// While 300,000 partials render, a click on the File menu until it is open.
void BM_MenuDuringHugeRender(benchmark::State& state)
{
    Patch huge = capturePatch(1.0f);
    huge.partials.clear();
    for (int i = 0; i < 300000; ++i)
        huge.partials.push_back({0.5f, 1.0f + static_cast<float>(i % 4990) + static_cast<float>(i) / 300000.0f});
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "tonalis1-bench-huge.tnw";
    writePatchFile(file, huge);
    bool opened = false;
    shownFrame()->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        opened = true;
        event.Skip();
    });
    for (auto _ : state) {
        shownView()->GetDocument()->Modify(false);  // New need not ask
        sendCommand(ID_FILE_NEW);          // so that each Open renders anew
        shownView()->loadPatchFrom(file.string());
        const wxRect bar = shownFrame()->GetMenuBar()->GetScreenRect();
        const std::string click = "xdotool mousemove " + std::to_string(bar.x + 15) + " " +
                                  std::to_string(bar.y + bar.height / 2) + " click 1";
        opened = false;
        const auto clicked = Clock::now();
        if (std::system(click.c_str()) != 0)
            state.SkipWithError("xdotool could not click the menu bar");
        pumpUntil([&] { return opened; }, 30.0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - clicked).count());
        state.counters["rendering"] = shownView()->isRendering() ? 1 : 0;
        if (std::system("xdotool key Escape") != 0)  // closes the menu
            state.SkipWithError("xdotool could not close the menu");
        pumpUntil([] { return false; }, 0.2);
        sendCommand(ID_SOUND_STOP);  // gives the render up
    }
    std::filesystem::remove(file);
}

}  // namespace

BENCHMARK(BM_StrokeToWaveform220Hz)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StrokeToWaveform5000Partials)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_WaveformPanelStroke220Hz)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MenuDuringHugeRender)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Settings and recent files of this run stay out of the user's own.
    char pattern[] = "/tmp/tonalis1-bench-XXXXXX";
    const std::filesystem::path home = mkdtemp(pattern);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 1;
    pumpUntil([] { return shownFrame() != nullptr && shownFrame()->IsShownOnScreen() && shownView()->wavePanel->isPainted(); });
    // The pointer's first click goes to the form, as a person's would, so
    // that the window is the one the X server sends input to.
    wxUIActionSimulator pointer;
    pointer.MouseMove(shownView()->formWindow()->ClientToScreen(wxPoint(8, 8)));
    pointer.MouseClick();
    pumpUntil([] { return false; }, 0.2);
    benchmark::RunSpecifiedBenchmarks();
    shownView()->GetDocument()->Modify(false);  // nothing to ask about on the way out
    shownFrame()->Close(true);
    pumpUntil([] { return wxTheApp->GetTopWindow() == nullptr; }, 5.0);
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    return 0;
}
