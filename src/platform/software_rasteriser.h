#pragma once

#include <string>

// Whether a GL_RENDERER string names one of Mesa's software rasterisers.
bool IsSoftwareRasteriser(const std::string& renderer);
