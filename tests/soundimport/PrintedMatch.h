#pragma once

#include <string>

// The SC that an import printed ("SC 0.012, ..."), or -1.
inline double printedSc(const std::string& out)
{
    const size_t at = out.find("\nSC ");
    return at == std::string::npos ? -1.0 : std::stod(out.substr(at + 4));
}
