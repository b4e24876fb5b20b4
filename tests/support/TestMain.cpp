#include "core/HttpClient.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the cases (ctest does it before each run) needs no application object, and so no
    // display platform either.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // Widgets tests need a QApplication; everything else is content with it too. Tests run with
    // QT_QPA_PLATFORM=offscreen, so no display is needed.
    QApplication application(argc, argv);
    // Test clients only meet servers of the test authority.
    core::HttpClient::setSystemAuthoritiesForThisProcess(core::SystemAuthorities::Left);
    return RUN_ALL_TESTS();
}
