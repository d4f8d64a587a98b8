/*
 * Takes a path's extension and lower-cases text, so that Bell.WAV yields WAV and then wav.
 */
#include "FileExtension.h"

#include <algorithm>
#include <cctype>

std::string extensionOf(const std::filesystem::path& path)
{
    return path.has_extension() ? path.extension().string().substr(1) : std::string();
}

std::string lowerCase(std::string text)
{
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
