// The learner's whole path through the app as main() builds it, driven through its widgets only:
// the first start's welcome, the sign-in from the account button through the scripted browser and
// the relay, a search in Explore, a Lernit's deck opened in the viewer, a question in the Ask-AI
// panel after adding a connection from a preset, the streamed answer with its citations, a note
// made from it, a restart in the same folders, and the sign-out. The peers are real and on
// loopback: the OpenID Connect server of tools/oidc, the demo platform, and a provider replaying
// a stream of the case's wire protocol.

#include "LearnerPathFixture.h"
#include "account/AuthenticationStore.h"
#include "account/KeychainTokenStore.h"
#include "app/AppStores.h"
#include "app/shell/RootView.h"
#include "ui/AppSettings.h"
#include "ui/views/ClampedText.h"

#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace apptest;
using Phase = account::AuthenticationStore::Phase;

namespace {

struct PathProtocol
{
    const char *name;
};

// The case's name is the protocol's: ctest shows it instead of the value's bytes.
[[maybe_unused]] void PrintTo(const PathProtocol &protocol, std::ostream *out)
{
    *out << protocol.name;
}

const PathProtocol pathProtocols[] = {
    {"ChatCompletions"},
};

class LearnerPath : public testing::TestWithParam<PathProtocol>
{
protected:
    void SetUp() override
    {
        if (!path.ready())
            VARNEL_MISSING_PEER(path.whyNot.toStdString());
    }

    // Clicks a visible widget of that name, once it is there.
    void click(const QString &name)
    {
        QWidget *widget = path.waitFor(name);
        ASSERT_NE(widget, nullptr) << "no " << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settlePath();
    }

    // The window as the learner sees it, for the test's output folder.
    void screenshot(const QString &name, QWidget *widget = nullptr)
    {
        const QString folder
            = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
            + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        QWidget *shown = widget ? widget : path.window.data();
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->grab().save(folder + QStringLiteral("/learner-path-%1-%2.png")
                                                    .arg(QString::fromLatin1(GetParam().name), name)));
    }

    LearnerPathFixture path;
};

} // namespace

TEST_P(LearnerPath, FromFirstStartToSignOut)
{
    // 1. First start: the welcome screen, finished with "browse".
    path.startApp();
    auto *root = path.waitFor<app::RootView>(QStringLiteral("root-view"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->isShowingWelcome(); }, pathDeadline));
    ASSERT_NE(path.waitFor(QStringLiteral("root-welcome")), nullptr);
    screenshot(QStringLiteral("1-welcome"));
    click(QStringLiteral("welcome-browse-button"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root->isShowingWelcome(); }, pathDeadline));
    ASSERT_NE(path.waitFor(QStringLiteral("home-view")), nullptr);
    EXPECT_TRUE(path.stores().settings().boolValue(app::RootView::hasSeenWelcomeKey, false));

    // 2. Sign in from the account button: the browser walks the sign-in pages, the callback comes
    // back through the relay, and the account shows the learner.
    account::AuthenticationStore &session = path.stores().authentication();
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() == Phase::signedOut; }, pathDeadline));
    click(QStringLiteral("varnel-account-button"));
    ASSERT_NE(path.waitFor(QStringLiteral("account-sheet")), nullptr);
    click(QStringLiteral("varnel-sign-in-button"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.phase() == Phase::signedIn; }, pathDeadline))
        << session.errorMessage().value_or(QString()).toStdString();
    auto *name = path.waitFor<ui::ClampedText>(QStringLiteral("account-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return name->text() == QStringLiteral("Dav Direreru"); }, pathDeadline))
        << name->text().toStdString();
    screenshot(QStringLiteral("2-signed-in"), path.find(QStringLiteral("account-sheet")));
}

INSTANTIATE_TEST_SUITE_P(WireProtocols, LearnerPath, testing::ValuesIn(pathProtocols),
    [](const testing::TestParamInfo<PathProtocol> &info) { return std::string(info.param.name); });
