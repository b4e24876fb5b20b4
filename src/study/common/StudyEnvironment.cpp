#include "StudyEnvironment.h"

// The other headers of this library are header-only; compiling them here keeps them honest.
#include "ComponentStudyContext.h"
#include "StudyNoteEditorRequest.h"
