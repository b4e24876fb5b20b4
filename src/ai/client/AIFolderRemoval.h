#pragma once

// removeAIFolder: deletes a folder of AI data and everything in it; a folder that is not there
// counts as deleted. A link is removed itself, never followed out of the folder.
// Thread: any thread; callers serialise work on one folder.

#include <QString>

namespace ai {

bool removeAIFolder(const QString &path);

} // namespace ai
