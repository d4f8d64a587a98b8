#pragma once

// A file name's extension as the choosers of a file type read it (sound
// files, sampler instruments): without its dot, and compared in lower case,
// since "Bell.WAV" names a WAV file too.

#include <filesystem>
#include <string>

// The extension without its dot, as written; "" for a name without one.
std::string extensionOf(const std::filesystem::path& path);

// The text with its ASCII letters in lower case.
std::string lowerCase(std::string text);
