#pragma once

// AskAISheetHeight: the two heights of the Ask-AI sheet over a narrow study viewer.

namespace study {

enum class AskAISheetHeight {
    Medium, // about half the viewer; the viewer above it stays usable
    Large, // nearly the whole viewer
};

} // namespace study
