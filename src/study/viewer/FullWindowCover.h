#pragma once

// presentFullWindowCover: shows `cover` over the whole window of `presenter`, following the
// window's size, until the cover closes; the cover is then deleted. What it covers (the menu bar
// aside) is hidden meanwhile, so Tab stays on the cover, and the focus comes back when it closes.
// The way the Lernit page, the bookmark view and the library present the study viewer.
//
// Thread: GUI thread. Ownership: the presenter's window takes the cover.

class QWidget;

namespace study {

void presentFullWindowCover(QWidget *cover, QWidget *presenter);

} // namespace study
