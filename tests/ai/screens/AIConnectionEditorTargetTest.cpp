/*
 * Checks how the editor's targets are told apart, by id text and by value. A target is the list, a
 * new connection with an optional preset, or the edit of one connection; id() gives each a text,
 * while equality looks at the case and its payload.
 */
#include "ai/screens/AIConnectionEditorTarget.h"

#include <QSet>

#include <gtest/gtest.h>

using ai::screens::AIConnectionEditorTarget;

TEST(AIConnectionEditorTarget, IdsNameTheCaseAndItsPayload)
{
    // The id is parsed from lower case, yet the edit target must give it in upper case without
    // braces.
    const QUuid id = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff"));
    EXPECT_EQ(AIConnectionEditorTarget::list().id(), QStringLiteral("list"));
    EXPECT_EQ(AIConnectionEditorTarget::newConnection().id(), QStringLiteral("new-"));
    EXPECT_EQ(AIConnectionEditorTarget::newConnection(QStringLiteral("openai")).id(), QStringLiteral("new-openai"));
    EXPECT_EQ(AIConnectionEditorTarget::edit(id).id(), QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
}

TEST(AIConnectionEditorTarget, EqualityCoversCaseAndPayload)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    EXPECT_EQ(AIConnectionEditorTarget::newConnection(), AIConnectionEditorTarget::newConnection());
    // No preset and a null string as preset are different payloads, so they must compare unequal.
    EXPECT_NE(AIConnectionEditorTarget::newConnection(), AIConnectionEditorTarget::newConnection(QString()));
    EXPECT_NE(AIConnectionEditorTarget::newConnection(), AIConnectionEditorTarget::newConnection(QStringLiteral("x")));
    EXPECT_EQ(AIConnectionEditorTarget::newConnection(QStringLiteral("x")),
              AIConnectionEditorTarget::newConnection(QStringLiteral("x")));
    EXPECT_EQ(AIConnectionEditorTarget::edit(a), AIConnectionEditorTarget::edit(a));
    EXPECT_NE(AIConnectionEditorTarget::edit(a), AIConnectionEditorTarget::edit(b));
    EXPECT_NE(AIConnectionEditorTarget::list(), AIConnectionEditorTarget::newConnection(QStringLiteral("list")));

    // A preset whose id reads like a connection id still opens a new connection, not an edit.
    const QString uuidText = a.toString(QUuid::WithoutBraces).toUpper();
    // The set uses both hash and equality. Of four entries the second list() is a duplicate, which
    // leaves three; the edit and the new connection stay apart although both carry the same UUID
    // text.
    QSet<AIConnectionEditorTarget> sheets{AIConnectionEditorTarget::edit(a),
                                          AIConnectionEditorTarget::newConnection(uuidText),
                                          AIConnectionEditorTarget::list(), AIConnectionEditorTarget::list()};
    EXPECT_EQ(sheets.size(), 3);
}
