#pragma once

// tonalis1-render (RENDERER_PATH, which the test defines) run as a user
// runs it, and what it said. Its standard error passes through a file in
// `folder`, removed again, so a run leaves there only what it wrote.

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "TestFiles.h"

struct RendererOutcome {
    int status;
    std::string out;
    std::string err;
};

inline RendererOutcome runRenderer(const std::string& arguments, const std::filesystem::path& folder)
{
    const std::filesystem::path errFile = folder / "stderr.txt";
    const std::string command = std::string(RENDERER_PATH) + " " + arguments + " 2>" + errFile.string();
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = pclose(pipe);
    const std::string err = fileBytes(errFile);
    std::filesystem::remove(errFile);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, err};
}
