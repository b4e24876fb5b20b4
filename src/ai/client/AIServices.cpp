#include "AIServices.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QPointer>

namespace ai {

namespace {

// Fixed for every build: an account must find its folder and its secure-store items again.
constexpr char kAccountKeyPrefix[] = "varnel-ai-acct-1";
static_assert(sizeof kAccountKeyPrefix - 1 == 16);

const QString kLocal = QStringLiteral("local");

} // namespace

AIServices::AIServices(QObject *parent) : QObject(parent), m_accountKey(kLocal) { }

AIServices &AIServices::shared()
{
    static QPointer<AIServices> instance;
    if (!instance)
        instance = new AIServices(QCoreApplication::instance());
    return *instance;
}

QString AIServices::accountKey(const std::optional<QString> &identifier)
{
    if (!identifier || identifier->isEmpty())
        return kLocal;
    const QByteArray text = QByteArray(kAccountKeyPrefix) + identifier->toUtf8();
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.left(8).toHex());
}

void AIServices::setAccount(const std::optional<QString> &identifier)
{
    const QString key = accountKey(identifier);
    if (key == m_accountKey)
        return;
    m_accountKey = key;
    Q_EMIT accountKeyChanged(key);
}

} // namespace ai
