#pragma once

// What the app hands the study screens that lives above them: the Ask-AI panel the study viewer
// shows beside its surface. Screens that build the study viewer (the Lernit page, the bookmark
// view, the library) take it from here, so the study libraries never include the AI libraries.
//
// Thread: GUI thread.

#include "study/viewer/AskAIPanelFactory.h"

namespace app {

// Builds the Ask-AI panel for a study context.
study::AskAIPanelFactory askAIPanelFactory();

} // namespace app
