#pragma once

// Navigator: how a screen opens what lives above it or beside it: the Lernit page, the account
// sheet and the window's sidebar. The screens stand below the study screens and the app, so they
// never build those views themselves; the app implements this once and hands every screen the
// same one.
//
// Thread: GUI thread. Ownership: the app owns its navigator; it outlives every screen given it.

#include "LernitPageRequest.h"

class QDialog;
class QWidget;

namespace screens {

class Navigator
{
public:
    virtual ~Navigator() = default;

    // Builds the Lernit page to push; the stack takes ownership. Null pushes nothing.
    virtual QWidget *lernitPage(const LernitPageRequest &request) = 0;
    // Presents the account screen over `presenter` and returns its sheet, which deletes itself
    // once it has closed (null when nothing was presented).
    virtual QDialog *presentAccount(QWidget *presenter) = 0;
    // Whether the window has a sidebar a screen may show or hide; without one, no toggle shows.
    virtual bool hasSidebar() const = 0;
    virtual void toggleSidebar() = 0;

protected:
    Navigator() = default;
    Navigator(const Navigator &) = default;
    Navigator &operator=(const Navigator &) = default;
};

} // namespace screens
