#pragma once

// Where the learning files live: the folder "VarnelLearning" under the application's data folder
// (the temporary folder when the system names none), or under an explicit base folder. The folder
// is not created here; each write creates it.

#include <QString>

#include <optional>

namespace learning {

inline constexpr char16_t learningFolderName[] = u"VarnelLearning";

// The base folder when none is given: the application's own data folder.
QString defaultLearningBaseDirectory();

// base (or the default) + "/VarnelLearning".
QString learningRootDirectory(const std::optional<QString> &baseDirectory);

} // namespace learning
