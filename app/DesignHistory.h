#pragma once

// The undo history of the design. Every edit is one command holding the state
// before and after it; undo and redo put one of those back whole. It also
// knows which file the current state belongs to and what that file holds,
// which decides whether the design has unsaved changes.

#include "DesignState.h"

#include <wx/cmdproc.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>

// Where the history puts a state back: the window, which also owns the sound.
class DesignHost {
public:
    virtual ~DesignHost() = default;
    // Shows `state` as the design, and `document` as the file it belongs to
    // when the command changed that (an Open or a New).
    virtual void showDesign(const DesignState& state, const std::optional<wxString>& document) = 0;
};

class DesignHistory : public wxCommandProcessor {
public:
    // Beyond this the oldest commands are forgotten, so that undoing edits of
    // huge designs can never take all the memory.
    static constexpr std::size_t defaultMemoryCap = std::size_t{256} << 20;

    DesignHistory();

    void setMemoryCap(std::size_t bytes) { memoryCap = bytes; }

    void setHost(DesignHost* host) { this->host = host; }
    // Starts afresh from `state`, the design of a window that has no file
    // yet, forgetting every command and every file.
    void reset(std::shared_ptr<DesignState> state);

    // Records an edit whose changes are already made: `after` becomes the
    // current state. A change of the document's file (Open, New) travels
    // with it, so undo also gives back the file the design belonged to.
    void record(const wxString& name, std::shared_ptr<DesignState> after,
                std::optional<wxString> documentBefore = std::nullopt,
                std::optional<wxString> documentAfter = std::nullopt);

    const std::shared_ptr<DesignState>& current() const { return currentState; }
    // Whether a Save would write anything else than the current document's
    // file holds, as far as this program saved or opened it last. Unsaved,
    // the start-up design is what "holds" it. Wherever undo, redo or a
    // cancelled render lead, a design equal to its file is unmodified.
    bool isModified() const;
    // The current state is what `document` now holds ("" for none yet), and
    // the design belongs to it from now on.
    void markSaved(const wxString& document);
    std::size_t memoryInUse() const;

    // Called by the commands.
    void restore(const std::shared_ptr<DesignState>& state, const std::optional<wxString>& document);

    void Store(wxCommand* command) override;

private:
    void forgetOldest();
    // Drops what files hold that the history can no longer lead back to.
    void forgetUnreachableFiles();

    DesignHost* host = nullptr;
    std::size_t memoryCap = defaultMemoryCap;
    std::shared_ptr<DesignState> currentState;
    wxString currentDocument;  // the file the current state belongs to; "" for none
    // The state each file was saved or opened in last, by file name.
    std::map<wxString, std::shared_ptr<DesignState>> savedStates;
};
