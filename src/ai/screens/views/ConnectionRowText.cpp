/*
 * Stateless functions that turn a connection into the texts the list shows, plus the wording of
 * the delete confirmation. ConnectionListModel stores the label and status line in its rows, and
 * the history sheet borrows abbreviatedDate() for its captions.
 */
#include "ConnectionRowText.h"

#include <QLocale>
#include <QStringList>

namespace ai::screens {

QString ConnectionRowText::modelLabel(const AIConnection &connection)
{
    const QString everyday = connection.everydayModel.value_or(QString()).trimmed();
    return everyday.isEmpty() ? connection.defaultModel : everyday;
}

QString ConnectionRowText::statusLine(const AIConnection &connection)
{
    QStringList parts;
    parts.append(connection.host());
    if (connection.endpointKind != EndpointKind::cloud)
        parts.append(tr("local"));
    // "no key" means the connection uses none; "no key saved" means it needs one that isn't
    // stored. A cloud connection with a stored key adds nothing here, giving for example "host ·
    // not tested".
    if (connection.authStyle == AIAuthStyle::none)
        parts.append(tr("no key"));
    else if (!connection.hasStoredSecret)
        parts.append(tr("no key saved"));
    if (!connection.lastTest)
        parts.append(tr("not tested"));
    else if (connection.lastTest->outcome == AIConnectionTestResult::Outcome::failure)
        parts.append(tr("last test failed"));
    else
        parts.append(tr("tested %1 \u2713").arg(abbreviatedDate(connection.lastTest->date.toLocalTime().date())));
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString ConnectionRowText::abbreviatedDate(const QDate &date)
{
    const QLocale locale;
    // Qt has no abbreviated style: day, short month name and year in the locale's order.
    const bool monthFirst = locale.dateFormat(QLocale::ShortFormat).trimmed().startsWith(QLatin1Char('M'));
    // A short format that begins with the month, such as "M/d/yy", gives "Dec 17, 2026". Every
    // other order, year-first included, gives "17 Dec 2026".
    return locale.toString(date, monthFirst ? QStringLiteral("MMM d, yyyy") : QStringLiteral("d MMM yyyy"));
}

QString ConnectionRowText::rowIdentifier(const AIConnection &connection)
{
    return QStringLiteral("ai-connection-row-") + connection.name;
}

QString ConnectionRowText::deleteTitle(const QString &name)
{
    return tr("Delete \u201C%1\u201D?").arg(name);
}

QString ConnectionRowText::deleteMessage()
{
    return tr("The key is removed from this device. Conversations keep their text. Your account at the provider is "
              "not affected.");
}

QString ConnectionRowText::deleteAction()
{
    return tr("Delete connection and key");
}

} // namespace ai::screens
