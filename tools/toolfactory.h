// The design view's drawing and editing tools by command id.
#pragma once

#include <memory>

class CTool;

// The tool of the id; null for ids this library makes no tool for.
std::unique_ptr<CTool> CreateDrawingTool(int id);
