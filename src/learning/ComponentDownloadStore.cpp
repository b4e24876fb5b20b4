#include "ComponentDownloadStore.h"

#include "LearningFolder.h"

namespace learning {

ComponentDownloadStore::ComponentDownloadStore(
    core::HttpClient *session, const std::optional<QString> &rootDirectory, QObject *parent)
    : QObject(parent), m_session(session),
      m_rootDirectory(
          rootDirectory.value_or(defaultLearningBaseDirectory() + QStringLiteral("/VarnelOffline/Components")))
{ }

} // namespace learning
