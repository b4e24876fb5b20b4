// The Lernit page against the demo platform with a real sign-in: the OpenID Connect server of
// tools/oidc issues the tokens (the learner walks through its pages in a scripted browser), they go
// to the real keyring, and the demo platform serves the catalogue and the learner API only for
// tokens that server still holds active. Signed in, the page lists an enrolled Lernit's components
// from the platform; the platform's refusal of a Lernit outside the enrolments offers "Refresh
// enrolments", which asks the platform for the enrolments again.
// Needs Node.js with tools/oidc's packages and a Secret Service (tools/with-test-session.sh): the
// tests skip with the reason when one is missing, and fail under CI=true.

#include "DetailPageFixture.h"
#include "account/DemoSession.h"
#include "study/detail/ComponentRow.h"
#include "study/detail/LernitContentSection.h"

#include <QPushButton>
#include <QSslCertificate>

using namespace detailtest;
using Body = study::LernitContentSection::Body;
using Phase = account::AuthenticationStore::Phase;

namespace {

class LernitDetailDemoSession : public DetailPageFixture
{
protected:
    void SetUp() override
    {
        DetailPageFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (!demo.ready())
            VARNEL_MISSING_PEER(demo.whyNot.toStdString());
        // The catalogue, the covers and the learner API all come from the demo platform.
        const QList<QSslCertificate> authority = QSslCertificate::fromPath(demo.platform->authorityPath());
        catalogue::LernitAPIClient::Settings settings;
        settings.apiBase = demo.apiRoot();
        settings.session = std::make_shared<core::HttpClient>();
        settings.session->addTrustedAuthorities(authority);
        catalog = std::make_unique<catalogue::CatalogStore>(catalogue::LernitAPIClient(std::move(settings)),
            catalogue::LernitCache(
                catalogue::LernitCache::defaultFreshnessInterval, folder.filePath(QStringLiteral("demo-cache"))));
        http.addTrustedAuthorities(authority);
        covers.client().addTrustedAuthorities(authority);
        auth = demo.store(accounttest::DemoSession::Browser::SignsIn);
        test::await(auth->restoreSession());
        ASSERT_EQ(auth->phase(), Phase::signedOut); // a fresh keyring item holds nothing yet
        test::await(catalog->refresh(catalogue::Force::Yes));
        ASSERT_FALSE(catalog->lernits().isEmpty());
    }

    // The Lernit as the catalogue from the demo platform lists it.
    catalogue::Lernit listed(qint64 id) const
    {
        for (const catalogue::Lernit &lernit : catalog->lernits()) {
            if (lernit.id() == id)
                return lernit;
        }
        ADD_FAILURE() << "the demo catalogue lists no Lernit " << id;
        return {};
    }

    // What the account sheet's sign-in does: the browser walk, the code exchange, the account.
    void signIn()
    {
        test::await(auth->signIn(account::AccountChoice::Current));
        ASSERT_EQ(auth->phase(), Phase::signedIn) << auth->errorMessage().value_or(QString()).toStdString();
    }

    accounttest::DemoSession demo;
};

} // namespace

TEST_F(LernitDetailDemoSession, SignedInThePageListsTheEnrolledLernitsComponentsFromThePlatform)
{
    open(listed(1001), {1100, 900});
    waitForPage();
    ASSERT_EQ(page->contentSection()->body(), Body::SignedOut);
    EXPECT_TRUE(page->contentSection()->rows().isEmpty());

    // The page's sign-in button asks for the account sheet; the learner signs in there.
    auto *signInButton = find<QPushButton>(QStringLiteral("lernit-content-sign-in-button"));
    ASSERT_NE(signInButton, nullptr);
    QTest::mouseClick(signInButton, Qt::LeftButton);
    EXPECT_EQ(navigator.accountSheets, 1);
    signIn();

    // Entering signedIn forces a load: the platform's three components of Lernit 1001 (no video
    // without a media folder).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->model().didLoadComponents() && !page->model().isLoadingComponents(); }, 20000))
        << page->model().componentError().value_or(QString()).toStdString();
    settle();
    ASSERT_EQ(page->contentSection()->body(), Body::Rows);
    ASSERT_EQ(page->contentSection()->rows().size(), 3);
    EXPECT_EQ(page->contentSection()->rows().at(0)->component().id, 10011);
    EXPECT_EQ(page->contentSection()->rows().at(0)->component().displayTitle(), QStringLiteral("Slides"));
    EXPECT_EQ(page->contentSection()->rows().at(1)->component().id, 10012);
    EXPECT_EQ(page->contentSection()->rows().at(1)->component().displayTitle(), QStringLiteral("Handout"));
    EXPECT_EQ(page->contentSection()->rows().at(2)->component().displayTitle(), QStringLiteral("Scanned notes"));
    EXPECT_EQ(find<QWidget>(QStringLiteral("component-title-10011"))->isVisible(), true);
    EXPECT_EQ(find<QPushButton>(QStringLiteral("component-open-10011"))->text(), QStringLiteral("Start"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("component-download-10011"))->isVisible());
    EXPECT_TRUE(page->contentSection()->showsEnrolledBadge());
    EXPECT_TRUE(page->model().isEnrolled());
    // The certificate the platform holds for the first Lernit shows on the page.
    EXPECT_TRUE(page->certificateSection()->isVisible());

    // The session lives in the real keyring, and the platform takes its access token.
    const std::optional<account::OAuthTokenSet> saved = demo.saved(auth.get());
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(saved->accessToken.isEmpty());
    EXPECT_TRUE(test::await(demo.apiClient().currentUser(saved->accessToken)).ok());

    // Signing out empties the list; the platform refuses the old token from then on.
    test::await(auth->signOut());
    settle();
    EXPECT_EQ(page->contentSection()->body(), Body::SignedOut);
    EXPECT_TRUE(page->model().components().isEmpty());
    EXPECT_FALSE(test::await(demo.apiClient().currentUser(saved->accessToken)).ok());
}

TEST_F(LernitDetailDemoSession, ARefusalOffersRefreshEnrolmentsWhichAsksThePlatformForThemAgain)
{
    signIn();
    ASSERT_FALSE(auth->enrolledLernitIDs().contains(1010));
    open(listed(1010), {1100, 900});
    waitForPage();
    ASSERT_EQ(page->contentSection()->body(), Body::Error);
    EXPECT_TRUE(page->model().componentAccessDenied());
    EXPECT_TRUE(
        page->contentSection()->errorText().startsWith(QStringLiteral("This Lernit is not part of your enrolments.")))
        << page->contentSection()->errorText().toStdString();
    auto *refresh = find<QPushButton>(QStringLiteral("lernit-refresh-enrolments-button"));
    ASSERT_NE(refresh, nullptr);
    ASSERT_TRUE(refresh->isVisible());
    EXPECT_EQ(refresh->text(), QStringLiteral("Refresh enrolments"));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("lernit-try-again-button"))->isVisible());
    EXPECT_EQ(page->contentSection()->showsOpenOnWeb(), page->model().displayedLernit().webURL().has_value());
    EXPECT_FALSE(page->contentSection()->showsEnrolledBadge());

    // Pressing it reloads the account's enrolments from the platform (profile, enrolled ids,
    // enrolled Lernits and courses); the refusal stays until the next components load.
    demo.platform->resetCounts();
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return auth->isRefreshingAccount(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !auth->isRefreshingAccount(); }, 20000));
    settle();
    EXPECT_GE(demo.platform->requestCount(), 4);
    EXPECT_EQ(auth->phase(), Phase::signedIn);
    EXPECT_EQ(auth->enrolledLernitIDs().size(), 6);
    EXPECT_EQ(page->contentSection()->body(), Body::Error);
    EXPECT_TRUE(refresh->isVisible());

    // The next appearance loads again and meets the same refusal: the platform was asked.
    demo.platform->resetCounts();
    page->hide();
    page->show();
    waitForPage();
    EXPECT_GE(demo.platform->requestCount(), 1); // the components (details may come from the cache)
    EXPECT_EQ(page->contentSection()->body(), Body::Error);
    EXPECT_TRUE(page->model().componentAccessDenied());

    // An enrolled Lernit opened next lists its components.
    window.reset();
    settle();
    open(listed(1002), {1100, 900});
    waitForPage();
    ASSERT_EQ(page->contentSection()->body(), Body::Rows);
    EXPECT_EQ(page->contentSection()->rows().size(), 3);
}
