#include "gui/app/mainwindow.hpp"

#include <QTest>

#include <gtest/gtest.h>

TEST(MainWindow, IsEightHundredBySixHundredAndCarriesTheBudgets) {
    app::MainWindow root;
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    EXPECT_EQ(root.size(), QSize(800, 600));
    EXPECT_EQ(root.property("maxw").toInt(), 800);
    EXPECT_EQ(root.property("maxh").toInt(), 600);
    EXPECT_TRUE(root.windowTitle().isEmpty());
}
