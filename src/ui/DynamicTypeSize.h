#pragma once

// The learner's text size, one app-wide setting. Text in the shared views keeps its fixed sizes;
// what changes at the accessibility sizes is the layout (stacked, more lines, larger gaps).
// Thread: GUI thread.

namespace ui {

enum class DynamicTypeSize {
    XSmall,
    Small,
    Medium,
    Large, // the standard size
    XLarge,
    XXLarge,
    XXXLarge,
    Accessibility1,
    Accessibility2,
    Accessibility3,
    Accessibility4,
    Accessibility5,
};

bool isAccessibilitySize(DynamicTypeSize size);

// The app-wide size, Large unless set.
DynamicTypeSize currentDynamicTypeSize();
void setCurrentDynamicTypeSize(DynamicTypeSize size);

} // namespace ui
