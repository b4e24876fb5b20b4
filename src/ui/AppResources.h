#pragma once

// The app's bundled resources (icons, brand images) compiled into the varnel_app library.
// Call ensureAppResources() before reading ":/icons/..." or ":/images/..."; it is cheap after the
// first call. Thread: any, after QCoreApplication exists.

namespace ui {

void ensureAppResources();

} // namespace ui
