/*
 * Turns a design into patch text and back, and moves that text to and from disk. Formatting and
 * parsing walk the same fixed order, five counts and the pitch followed by the five sections, so a
 * change to one needs the matching change in the other. Reading a file first checks and loads the
 * whole text, then parses it word by word; a problem at either stage leaves as an exception, so no
 * half-filled design is returned. The remaining functions build fresh curves for given panel
 * sizes, or lay a parsed design over curves of another length.
 */
#include "Patch.h"

#include "List.h"
#include "NumberText.h"
#include "QuotedText.h"
#include "ReplaceFile.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------- writing

class PatchWriter {
public:
    void integer(int value)
    {
        // The longest int, -2147483648, takes 11 characters, so the conversion always fits and its
        // error code need not be looked at.
        char text[16];
        auto end = std::to_chars(text, text + sizeof text, value).ptr;
        field(std::string_view(text, end - text));
    }
    // printf's "%f" of the float widened to double, whatever the locale.
    void real(float value)
    {
        // The largest float has 39 digits before the point; with a sign, the point and six
        // decimals that makes 47 characters, so 64 are enough for every value.
        char text[64];
        auto end = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 6).ptr;
        // Six decimals are all that is kept: a level of one third is stored as 0.333333, so
        // reading a patch back need not give the same bits.
        field(std::string_view(text, end - text));
    }
    void endLine()
    {
        out += "\r\n";
        lineStart = true;
    }
    std::string take() { return std::move(out); }

private:
    // The space goes before a field, not after it, so 3 and 4 come out as "3 4" and no line ends
    // in a blank.
    void field(std::string_view text)
    {
        if (!lineStart)
            out += ' ';
        out += text;
        lineStart = false;
    }
    std::string out;
    bool lineStart = true;
};

// ---------------------------------------------------------------- reading

bool isSpace(char c)
{
    // A fixed set instead of std::isspace, which depends on the locale and is undefined for the
    // negative char values that bytes above 127 can have.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What a number in the file stands for, spelled out only for a message.
struct Field {
    const char* name;
    int index = -1;  // the 0-based entry of a section, or -1

    // Entries are counted from 1 in messages: index 0 of "the level of partial" reads "the level
    // of partial 1".
    std::string describe() const { return index < 0 ? name : name + std::string(" ") + std::to_string(index + 1); }
};

// Reads numbers one white-space-separated word at a time, keeping the line
// number for messages. Each word must be one whole number.
class PatchReader {
public:
    // Both arguments are only referred to, not copied, so the text and the file name must outlive
    // the reader.
    PatchReader(std::string_view text, const std::string& fileName) : text(text), fileName(fileName) {}

    // Bounds a count before it is used as a size: zero is fine and means an empty section, and the
    // sign check comes before reserved casts the value to size_t.
    int count(Field what)
    {
        const int value = integer(what);
        if (value < 0)
            fail(what.describe() + " is negative (" + std::to_string(value) + ")");
        if (value > maxPatchCount)
            fail(what.describe() + " is " + std::to_string(value) + ", more than a design can hold (at most " +
                 std::to_string(maxPatchCount) + ")");
        return value;
    }

    int integer(Field what)
    {
        const std::string_view word = nextWord(what);
        int value = 0;
        // check throws for every status but ok, so a value that failed to parse is never returned.
        check(parseInteger(word, value), what, word, "a whole number");
        return value;
    }

    float real(Field what)
    {
        const std::string_view word = nextWord(what);
        float value = 0.0f;
        check(parseReal(word, value), what, word, "a number");
        return value;
    }

    [[noreturn]] void fail(const std::string& problem) const
    {
        throw PatchError("\"" + fileName + "\", line " + std::to_string(wordLine) + ": " + problem);
    }

private:
    std::string_view nextWord(Field what)
    {
        while (position < text.size() && isSpace(text[position])) {
            // CR LF, a lone LF and a lone CR each end one line.
            const char c = text[position++];
            if (c == '\n' || c == '\r')
                ++line;
            if (c == '\r' && position < text.size() && text[position] == '\n')
                ++position;
        }
        wordLine = line;
        // Tested after the white space is skipped, so trailing blank lines count as the end of the
        // file, and a word handed back has at least one character.
        if (position == text.size())
            fail("the file ends where " + what.describe() + " is due");
        const size_t start = position;
        while (position < text.size() && !isSpace(text[position]))
            ++position;
        return text.substr(start, position - start);
    }

    // Returns only for ok. The other cases need no break because fail never returns.
    void check(NumberStatus status, Field what, std::string_view word, const char* kind) const
    {
        const std::string quoted = quoteForMessage(word);
        switch (status) {
        case NumberStatus::ok:
            return;
        case NumberStatus::notANumber:
            fail(what.describe() + " should be " + kind + ", not " + quoted);
        case NumberStatus::outOfRange:
            fail(what.describe() + " is out of range: " + quoted);
        case NumberStatus::notFinite:
            fail(what.describe() + " is not a finite number: " + quoted);
        }
    }

    std::string_view text;
    const std::string& fileName;
    size_t position = 0;
    int line = 1;
    int wordLine = 1;
};

template <typename T>
std::vector<T> reserved(int count, std::string_view text)
{
    // With a count of 1000000 and a text of 100 characters, room for just 50 entries is set aside.
    // The vector still grows by push_back if that is ever too little.
    std::vector<T> items;
    // Every entry takes at least two characters, so a short file with a big
    // count cannot make us reserve much before it is found out.
    items.reserve(std::min<size_t>(static_cast<size_t>(count), text.size() / 2));
    return items;
}

// Copies the section over the curve's first entries, as far as both reach.
template <typename Entry>
void overwriteStart(std::vector<Entry>& curve, const std::vector<Entry>& section)
{
    std::copy_n(section.begin(), std::min(curve.size(), section.size()), curve.begin());
}

// ---------------------------------------------------------------- the file

struct FileDescriptor {
    // Takes ownership of fd, which may be the -1 of a failed open; the destructor then has nothing
    // to close.
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same number twice, and the second close could hit a file opened in
    // between.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    const int fd;
};

const char* kindOfFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// Called with what stat says before the opening, with what fstat says after it, and, through size,
// with the bytes really read when these outgrew the reported length.
void refuseUnlessPatchSized(const std::string& name, const struct stat& status, std::uintmax_t size = 0)
{
    if (!S_ISREG(status.st_mode))
        throw PatchError(name + " is " + kindOfFile(status.st_mode) + ", not a patch file");
    // The limit itself is allowed: 67108864 bytes pass and one more is refused. The shift turns
    // that limit into the 64 of the message.
    if (std::max(static_cast<std::uintmax_t>(status.st_size), size) > maxPatchFileBytes)
        throw PatchError(name + " is larger than " + std::to_string(maxPatchFileBytes >> 20) +
                         " MiB, more than any design takes; it is not read");
}

// Reads until the end of the file or until limit bytes. False on a read error.
bool readAtMost(int fd, std::uintmax_t limit, std::string& content)
{
    char buffer[65536];
    while (content.size() < limit) {
        // Capping the last request keeps content from ever passing limit. With the caller's
        // 67108865 and full reads, that is 1024 whole buffers and then a single byte.
        const size_t wanted = static_cast<size_t>(std::min<std::uintmax_t>(sizeof buffer, limit - content.size()));
        const ssize_t got = ::read(fd, buffer, wanted);
        // A signal arrived before any byte was read, so nothing is lost by asking again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        content.append(buffer, static_cast<size_t>(got));
    }
    // True covers both the end of the file and a reached limit; the caller tells them apart by the
    // size of content.
    return true;
}

}  // namespace

Patch seriesPatch(float pitch, int width, PanelHeights heights)
{
    // Create resets the curves, which puts the spectrum's rows at the
    // spectrum panel's own middle row.
    Patch patch = curvesAsCreated(width, heights);
    // Only the rows are replaced; the levels stay as curvesAsCreated set them.
    for (SpectrumPoint& point : patch.spectrum)
        point.row = middleRow(heights.spectrum);
    patch.pitch = pitch;
    for (float f : harmonicSeries(pitch))
        patch.partials.push_back({initialLevel, f});
    return patch;
}

Patch curvesAsCreated(int width, PanelHeights heights)
{
    Patch curves;
    // A negative width must become 0 before the cast, which would otherwise turn -1 into an
    // enormous column count.
    const size_t columns = static_cast<size_t>(std::max(width, 0));
    curves.spectrum.assign(columns, {middleRow(heights.envelope), initialLevel});
    curves.envelope.assign(columns, initialLevel);
    curves.pitchCurve.assign(columns, {middleRow(heights.pitch), initialRatio});
    curves.timeEnvelope.assign(columns, initialGain);
    return curves;
}

// base comes by value and is changed and returned, so the caller's curves stay untouched. On 588
// columns, a section of 600 loses its last 12 entries, while one of 500 leaves base's last 88 in
// place.
Patch fitToCurves(const Patch& patch, Patch base)
{
    base.pitch = patch.pitch;
    base.partials = patch.partials;
    overwriteStart(base.spectrum, patch.spectrum);
    overwriteStart(base.envelope, patch.envelope);
    overwriteStart(base.pitchCurve, patch.pitchCurve);
    overwriteStart(base.timeEnvelope, patch.timeEnvelope);
    return base;
}

std::vector<float> pitchRatiosOf(const Patch& design)
{
    std::vector<float> ratios;
    ratios.reserve(design.pitchCurve.size());
    for (const PitchPoint& point : design.pitchCurve)
        ratios.push_back(point.ratio);
    return ratios;
}

std::string formatPatch(const Patch& patch)
{
    PatchWriter out;
    // These counts are all that marks where one section ends and the next begins, so they must
    // match the loops below exactly.
    out.integer(static_cast<int>(patch.partials.size()));
    out.integer(static_cast<int>(patch.spectrum.size()));
    out.integer(static_cast<int>(patch.envelope.size()));
    out.integer(static_cast<int>(patch.pitchCurve.size()));
    out.integer(static_cast<int>(patch.timeEnvelope.size()));
    out.real(patch.pitch);
    out.endLine();
    for (const Partial& p : patch.partials) {
        out.real(p.amp);
        out.real(p.freq);
        out.endLine();
    }
    for (const SpectrumPoint& point : patch.spectrum) {
        out.integer(point.row);
        out.real(point.level);
        out.endLine();
    }
    for (float level : patch.envelope) {
        out.real(level);
        out.endLine();
    }
    for (const PitchPoint& point : patch.pitchCurve) {
        out.integer(point.row);
        out.real(point.ratio);
        out.endLine();
    }
    for (float gain : patch.timeEnvelope) {
        out.real(gain);
        out.endLine();
    }
    return out.take();
}

Patch parsePatch(std::string_view text, const std::string& fileName)
{
    PatchReader in(text, fileName);
    Patch patch;
    const int partialCount = in.count({"the number of partials"});
    const int spectrumCount = in.count({"the length of the spectrum curve"});
    const int envelopeCount = in.count({"the length of the end envelope"});
    const int pitchCurveCount = in.count({"the length of the pitch curve"});
    const int timeCount = in.count({"the length of the time envelope"});
    patch.pitch = in.real({"the pitch"});

    patch.partials = reserved<Partial>(partialCount, text);
    for (int i = 0; i < partialCount; ++i) {
        const float amp = in.real({"the level of partial", i});
        const float freq = in.real({"the frequency of partial", i});
        patch.partials.push_back({amp, freq});
    }
    patch.spectrum = reserved<SpectrumPoint>(spectrumCount, text);
    for (int i = 0; i < spectrumCount; ++i) {
        // Rows go through integer, not count, so negative ones and ones beyond a panel's height
        // are accepted as they stand.
        const int row = in.integer({"the row of spectrum point", i});
        const float level = in.real({"the level of spectrum point", i});
        patch.spectrum.push_back({row, level});
    }
    patch.envelope = reserved<float>(envelopeCount, text);
    for (int i = 0; i < envelopeCount; ++i)
        patch.envelope.push_back(in.real({"the level of end envelope point", i}));
    patch.pitchCurve = reserved<PitchPoint>(pitchCurveCount, text);
    for (int i = 0; i < pitchCurveCount; ++i) {
        const int row = in.integer({"the row of pitch point", i});
        const float ratio = in.real({"the ratio of pitch point", i});
        patch.pitchCurve.push_back({row, ratio});
    }
    patch.timeEnvelope = reserved<float>(timeCount, text);
    for (int i = 0; i < timeCount; ++i)
        patch.timeEnvelope.push_back(in.real({"the gain of time envelope point", i}));
    return patch;
}

Patch readPatchFile(const std::filesystem::path& path)
{
    return parsePatch(readPatchText(path), path.string());
}

std::string readPatchText(const std::filesystem::path& path)
{
    // Appended rather than "\"" + path.string(): GCC 12 at -O3 warns, wrongly,
    // about an overlap in the insert that operator+ makes of the latter.
    std::string name = "\"";
    name.append(path.string()).append("\"");
    // Looked at before it is opened: opening a pipe waits for a writer, and
    // opening a device may already do something.
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file is read like the file itself.
    if (::stat(path.c_str(), &status) != 0)
        throw PatchOpenError(name + " cannot be opened: " + std::strerror(errno));
    refuseUnlessPatchSized(name, status);
    // Non-blocking in case it was swapped for a pipe since; fstat tells.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0)
        throw PatchOpenError(name + " cannot be opened: " + std::strerror(errno));
    // Asks about the file actually opened, since the path may have come to name another one after
    // the first look.
    if (::fstat(file.fd, &status) != 0)
        throw PatchOpenError(name + " cannot be read: " + std::strerror(errno));
    refuseUnlessPatchSized(name, status);
    // One byte more than allowed tells a file that has grown since.
    std::string content;
    // The check just above holds st_size to the limit, so this reserves 64 MiB at most.
    content.reserve(static_cast<size_t>(status.st_size));
    if (!readAtMost(file.fd, maxPatchFileBytes + 1, content))
        throw PatchOpenError(name + " cannot be read: " + std::strerror(errno));
    // The size is passed on because status still holds the older, smaller length. With it the call
    // always throws here, so only text within the limit is returned.
    if (content.size() > maxPatchFileBytes)
        refuseUnlessPatchSized(name, status, content.size());
    return content;
}

void writePatchFile(const std::filesystem::path& path, const Patch& patch)
{
    // The text is complete in memory before the file is touched, so running out of memory while
    // formatting leaves an existing patch as it was.
    writeFileReplacing(path, formatPatch(patch));
}
