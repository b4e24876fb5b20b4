/*
 * Keeps the text size in one unlocked global; isAccessibilitySize compares by enumerator order,
 * which must therefore stay ascending.
 */
#include "DynamicTypeSize.h"

namespace ui {

namespace {
DynamicTypeSize g_size = DynamicTypeSize::Large;
}

bool isAccessibilitySize(DynamicTypeSize size)
{
    return size >= DynamicTypeSize::Accessibility1;
}

DynamicTypeSize currentDynamicTypeSize()
{
    return g_size;
}

void setCurrentDynamicTypeSize(DynamicTypeSize size)
{
    g_size = size;
}

} // namespace ui
