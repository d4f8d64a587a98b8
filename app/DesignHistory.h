#pragma once

// The undo history of the design. Every edit is one command holding the state
// before and after it; undo and redo put one of those back whole. The current
// state is also what decides whether the design has unsaved changes.

#include "DesignState.h"

#include <wx/cmdproc.h>

#include <cstddef>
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
    // Starts afresh from `state`, forgetting every command; it counts as saved.
    void reset(std::shared_ptr<DesignState> state);

    // Records an edit whose changes are already made: `after` becomes the
    // current state. A change of the document's file (Open, New) travels
    // with it, so undo also gives back the file the design belonged to.
    void record(const wxString& name, std::shared_ptr<DesignState> after,
                std::optional<wxString> documentBefore = std::nullopt,
                std::optional<wxString> documentAfter = std::nullopt);

    const std::shared_ptr<DesignState>& current() const { return currentState; }
    bool isModified() const { return currentState->id != savedId; }
    void markSaved() { savedId = currentState->id; }
    std::size_t memoryInUse() const;

    // Called by the commands.
    void restore(const std::shared_ptr<DesignState>& state, const std::optional<wxString>& document);

    void Store(wxCommand* command) override;

private:
    void forgetOldest();

    DesignHost* host = nullptr;
    std::size_t memoryCap = defaultMemoryCap;
    std::shared_ptr<DesignState> currentState;
    long savedId = 0;
};
