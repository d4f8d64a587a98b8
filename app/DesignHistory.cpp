/*
 * Keeps undo as a chain of commands that share whole design states through shared pointers.
 * record() wraps the current state and the new one in a command and submits it; wx then calls Do()
 * and Store(), and Store() trims the oldest commands to the memory cap. Undo and redo come back
 * through restore(), which updates the current state and document and has the host show them.
 * savedStates is kept beside the chain and compared with the current state to tell whether the
 * design is modified.
 */
#include "DesignHistory.h"

namespace {

// One edit: the states on either side of it. Its changes were made before it
// was recorded, so its first Do has nothing left to do.
class DesignCommand : public wxCommand {
public:
    DesignCommand(DesignHistory& history, const wxString& name, std::shared_ptr<DesignState> before,
                  std::shared_ptr<DesignState> after, std::optional<wxString> documentBefore,
                  std::optional<wxString> documentAfter)
        : wxCommand(true, name), history(history), before(std::move(before)), after(std::move(after)),
          documentBefore(std::move(documentBefore)), documentAfter(std::move(documentAfter))
    {
    }

    bool Do() override
    {
        if (done)
            history.restore(after, documentAfter);
        done = true;
        return true;
    }

    bool Undo() override
    {
        history.restore(before, documentBefore);
        return true;
    }

    std::size_t memoryBytes(bool oldest) const
    {
        // Each command's before is the previous command's after, so only the oldest adds its own.
        // For edits A to B to C the sum is A, B measured against A, and C measured against B.
        return after->memoryBytes(before.get()) + (oldest ? before->memoryBytes(nullptr) : 0);
    }

    // An optional without a value equals no name, so an edit that left the document alone never
    // matches.
    bool leadsTo(const wxString& document) const { return documentBefore == document || documentAfter == document; }

private:
    DesignHistory& history;
    std::shared_ptr<DesignState> before;
    std::shared_ptr<DesignState> after;
    std::optional<wxString> documentBefore;
    std::optional<wxString> documentAfter;
    bool done = false;
};

}  // namespace

// -1 sets no limit on the number of commands; the memory cap decides instead.
DesignHistory::DesignHistory() : wxCommandProcessor(-1)
{
    // Redo also answers Ctrl+Shift+Z, through the menu's extra key.
    SetRedoAccelerator("\tCtrl+Y");
}

void DesignHistory::reset(std::shared_ptr<DesignState> state)
{
    ClearCommands();
    currentState = std::move(state);
    // Cleared before markSaved(), which enters the new current state under the empty name.
    savedStates.clear();
    markSaved(wxString());
    SetMenuStrings();
}

bool DesignHistory::isModified() const
{
    const auto saved = savedStates.find(currentDocument);
    // A document without an entry counts as modified. The comparison is by content, so an edit
    // that is made and then reversed by hand also ends unmodified.
    return saved == savedStates.end() || !samePatch(*saved->second, *currentState);
}

void DesignHistory::markSaved(const wxString& document)
{
    currentDocument = document;
    savedStates[document] = currentState;
}

void DesignHistory::record(const wxString& name, std::shared_ptr<DesignState> after,
                           std::optional<wxString> documentBefore, std::optional<wxString> documentAfter)
{
    if (documentAfter)
        currentDocument = *documentAfter;
    // The command must take currentState as its before while that is still the old state, hence
    // the replacement only afterwards.
    auto* command = new DesignCommand(*this, name, currentState, after, std::move(documentBefore), std::move(documentAfter));
    currentState = std::move(after);
    Submit(command);
}

void DesignHistory::restore(const std::shared_ptr<DesignState>& state, const std::optional<wxString>& document)
{
    currentState = state;
    // No value means the command did not change the file, so the current document stays.
    if (document)
        currentDocument = *document;
    if (host != nullptr)
        host->showDesign(*state, document);
}

std::size_t DesignHistory::memoryInUse() const
{
    std::size_t bytes = 0;
    bool oldest = true;
    for (const wxObject* item : GetCommands()) {
        // The cast relies on record() being what submits commands here; another wxCommand type
        // would break it.
        bytes += static_cast<const DesignCommand*>(item)->memoryBytes(oldest);
        oldest = false;
    }
    return bytes;
}

void DesignHistory::Store(wxCommand* command)
{
    wxCommandProcessor::Store(command);
    bool forgot = false;
    // The newest command stays even if it alone exceeds the cap, because wx has just made it the
    // current one.
    while (m_commands.GetCount() > 1 && memoryInUse() > memoryCap) {
        forgetOldest();
        forgot = true;
    }
    if (forgot)
        forgetUnreachableFiles();
}

void DesignHistory::forgetUnreachableFiles()
{
    std::erase_if(savedStates, [this](const auto& saved) {
        const wxString& document = saved.first;
        if (document == currentDocument)
            return false;
        for (const wxObject* item : GetCommands())
            if (static_cast<const DesignCommand*>(item)->leadsTo(document))
                return false;
        return true;
    });
}

void DesignHistory::forgetOldest()
{
    wxList::compatibility_iterator oldest = m_commands.GetFirst();
    // The saved mark would otherwise point at the list node erased below.
    if (m_lastSavedCommand == oldest)
        m_lastSavedCommand = wxList::compatibility_iterator();
    delete static_cast<wxCommand*>(oldest->GetData());
    m_commands.Erase(oldest);
}
