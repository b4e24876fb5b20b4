#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Widgets tests need a QApplication; everything else is content with it too. Tests run with
    // QT_QPA_PLATFORM=offscreen, so no display is needed.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
