/*
 * Resolves light or dark from two sources kept side by side: the palette's lightness, read once at
 * construction, and the latest portal value, which wins while it states a preference. The blocking
 * query at construction and the later change signal both end in applyPortalValue, and update then
 * decides whether the resolved scheme really changed. The application object must exist first,
 * because the constructor reads its palette.
 */
#include "DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

namespace ui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// The first answer decides the first frame's colours; a portal that takes longer is not waited
// for (its change signal still arrives).
constexpr int kQueryTimeoutMs = 400;

QVariant unwrap(QVariant value)
{
    // ReadOne answers a variant; the older Read wraps it in a second one. Bounded, so a
    // pathological nesting cannot loop.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>() && value.typeId() == qMetaTypeId<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

// m_scheme is initialised from m_fallback, so m_fallback has to stay declared before it. A portal
// answer that arrives in here can already replace the scheme, but nobody is connected yet to hear
// the signal.
DesktopColorScheme::DesktopColorScheme(PortalAccess access, QObject *parent)
    : QObject(parent), m_fallback(schemeFromPalette(QGuiApplication::palette())), m_scheme(m_fallback)
{
    if (access == PortalAccess::Query)
        queryPortal();
}

ColorScheme DesktopColorScheme::scheme() const
{
    return m_scheme;
}

std::optional<ColorScheme> DesktopColorScheme::schemeFromPortalValue(const QVariant &value)
{
    const QVariant plain = unwrap(value);
    // Only integers count: toLongLong would also turn a string "1" into 1 and so into Dark.
    switch (plain.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
        break;
    default:
        return std::nullopt;
    }
    switch (plain.toLongLong()) {
    case 1:
        return ColorScheme::Dark;
    case 2:
        return ColorScheme::Light;
    default:
        return std::nullopt;
    }
}

// Lightness runs from 0 to 255: a window of #777777 has 119 and gives Dark, #808080 has 128 and
// gives Light.
ColorScheme DesktopColorScheme::schemeFromPalette(const QPalette &palette)
{
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128 ? ColorScheme::Dark : ColorScheme::Light;
}

void DesktopColorScheme::applyPortalValue(const QVariant &value)
{
    // A value without a preference empties m_portal, so a desktop going from 1 back to 0 returns
    // to the palette's scheme.
    m_portal = schemeFromPortalValue(value);
    update();
}

void DesktopColorScheme::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    // The signal covers the portal's other settings too, hence the check of both names.
    if (nameSpace == kNamespace && key == kKey)
        applyPortalValue(value.variant());
}

void DesktopColorScheme::queryPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return;
    if (!bus.interface()->isServiceRegistered(kService).value())
        return;
    // Connected before the first read, so a change made in between still arrives. SLOT is matched
    // as text at run time: keep it in step with onSettingChanged.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
        SLOT(onSettingChanged(QString, QString, QDBusVariant)));

    // Read is tried only when ReadOne brings an error, a timeout or an empty reply. The time limit
    // holds for each call, so two unanswered ones take up to 800 ms.
    for (const QString &method : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        call << kNamespace << kKey;
        const QDBusMessage reply = bus.call(call, QDBus::Block, kQueryTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            applyPortalValue(reply.arguments().constFirst());
            return;
        }
    }
}

void DesktopColorScheme::update()
{
    const ColorScheme next = m_portal.value_or(m_fallback);
    if (next == m_scheme)
        return;
    // Stored before the signal, so a slot that calls scheme() sees the new value.
    m_scheme = next;
    Q_EMIT schemeChanged(m_scheme);
}

} // namespace ui
