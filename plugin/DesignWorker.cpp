/*
 * Holds the current design and renders its notes into samples. load(), adopt() and reset() all go
 * through takeDesign(), which parses the text, then replaces design, text, path and name together
 * and raises the id. render() is given the id its caller wants and returns null if another design
 * has taken over. The samples it returns stay owned here until release().
 */
#include "DesignWorker.h"

#include "NoteSampleMaker.h"
#include "Patch.h"
#include "RenderProgress.h"

#include <algorithm>

namespace {

constexpr float createPitch = 220.0f;

}  // namespace

DesignWorker::DesignWorker(int rate) : rate(rate)
{
    reset();
}

long DesignWorker::designId() const
{
    std::lock_guard<std::mutex> guard(lock);
    return id;
}

long DesignWorker::load(const std::string& filePath)
{
    return takeDesign(readPatchText(filePath), filePath, filePath, "\"" + filePath + "\"");
}

long DesignWorker::adopt(const std::string& savedText, const std::string& savedPath)
{
    if (savedPath.empty())
        return takeDesign(savedText, savedPath, "the saved design", "the saved design");
    return takeDesign(savedText, savedPath, savedPath + " (as saved)", "\"" + savedPath + "\" as saved");
}

long DesignWorker::reset()
{
    return takeDesign(formatPatch(seriesPatch(createPitch)), "", "the Create design", "the Create design of 220 Hz");
}

long DesignWorker::takeDesign(const std::string& newText, const std::string& newPath, const std::string& fileName,
                        const std::string& description)
{
    // Parsing and building come before the lock, so other callers don't wait for them, and if
    // either throws the current design stays.
    auto design = std::make_shared<Current>(noteDesignOf(parsePatch(newText, fileName)), rate);
    // The reader takes no NUL inside a number, so the design ends before the
    // first one: what follows it is never read, and the saved text (a
    // string, which a NUL would end) keeps everything that is.
    std::string kept = newText.substr(0, newText.find('\0'));
    std::lock_guard<std::mutex> guard(lock);
    // These change under one lock, so saved() never pairs one design's text with another's path.
    current = std::move(design);
    text = std::move(kept);
    path = newPath;
    named = description;
    return ++id;
}

DesignWorker::Saved DesignWorker::saved() const
{
    std::lock_guard<std::mutex> guard(lock);
    return {text, path};
}

std::string DesignWorker::name() const
{
    std::lock_guard<std::mutex> guard(lock);
    return named;
}

const NoteSample* DesignWorker::render(int note, long wantedDesign, std::uint64_t interruptionsSeen)
{
    std::shared_ptr<Current> toRender;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (wantedDesign != id)
            return nullptr;
        // The copied pointer keeps this design alive while it renders without the lock, even if
        // takeDesign() replaces it meanwhile.
        toRender = current;
    }
    RenderProgress progress;
    progress.cancelWhenChanged(interruptCount, interruptionsSeen);
    std::unique_ptr<NoteSample> sample = makeNoteSample(toRender->renderer, note, wantedDesign, {0, &progress});
    if (sample == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    // Each sample has its own allocation, so the pointer handed out stays valid however made grows
    // or is reordered.
    made.push_back(std::move(sample));
    return made.back().get();
}

void DesignWorker::release(const NoteSample* sample)
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = std::find_if(made.begin(), made.end(), [sample](const auto& owned) { return owned.get() == sample; });
    if (found == made.end())
        return;
    // Swapping with the last element removes the sample without shifting the rest, at the cost of
    // their order; a pointer not found in made has already returned.
    std::swap(*found, made.back());
    made.pop_back();
}
