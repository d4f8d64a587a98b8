/*
 * Prints to standard error behind a switch read at the first call; later environment changes have
 * no effect.
 */
#include "Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void debugTrace(const char* format, ...)
{
    static const bool enabled = std::getenv("TONALIS1_TRACE") != nullptr;
    if (!enabled)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}
