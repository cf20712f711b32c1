// The about box, offscreen. Its timers are ticked by hand through their
// bound events; the one run on real timers only waits for what must happen,
// with a generous limit, and measures nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <functional>

#include "kit/controls.h"
#include "kit/form.h"
#include "shell/about.h"

using shell::About;

namespace {

void tick(QTimer* timer) { kit::fireEvent(timer, QStringLiteral("OnTimer")); }

// Runs the event loop until `done` or ten seconds.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(AboutBox, ShowsTitleVersionBarAndButton) {
    About box;
    ASSERT_TRUE(box.Show());
    EXPECT_EQ(box.size(), QSize(319, 348));
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMaximizeButtonHint);
    const QString title = QGuiApplication::applicationName();
    EXPECT_TRUE(box.oLabel1->text().startsWith(title + QStringLiteral(" - Ver."))) << box.oLabel1->text().toStdString();
    EXPECT_GT(box.oLabel1->text().size(), title.size() + 7);  // a version follows
    EXPECT_EQ(box.oLabel1->geometry(), QRect(64, 208, 202, 20));
    EXPECT_EQ(box.oImage1->geometry(), QRect(0, 0, 319, 242));
    EXPECT_FALSE(box.oImage1->pixmap().isNull());
    EXPECT_EQ(box.oProgressBar1->geometry(), QRect(20, 264, 290, 10));
    EXPECT_EQ(box.oProgressBar1->minimum(), 0);
    EXPECT_EQ(box.oProgressBar1->maximum(), 100);
    EXPECT_EQ(box.oBtnOk->text(), QStringLiteral("&OK"));
    EXPECT_EQ(box.oBtnOk->geometry(), QRect(128, 308, 80, 25));
    EXPECT_EQ(box.oTimer1->interval(), 5000);
    EXPECT_EQ(box.oTimer2->interval(), 10);
    EXPECT_TRUE(box.oTimer1->isActive());
    EXPECT_TRUE(box.oTimer2->isActive());
    box.Close();
}

TEST(AboutBox, TheBannerShowsTheTitleAsItStandsWhenOpened) {
    const QString before = QGuiApplication::applicationName();
    QGuiApplication::setApplicationName(QStringLiteral("Documento.rtf - ZazoVez"));
    About box;
    ASSERT_TRUE(box.Show());
    EXPECT_TRUE(box.oLabel1->text().startsWith(QStringLiteral("Documento.rtf - ZazoVez - Ver.")));
    box.Close();
    QGuiApplication::setApplicationName(before);
}

TEST(AboutBox, TheBarCountsToAHundredThenStartsAgainAndKeepsItsPlaceBetweenOpenings) {
    About::nContatore = 98;
    {
        About box;
        ASSERT_TRUE(box.Show());
        EXPECT_EQ(box.oProgressBar1->value(), 98);
        box.oTimer2->stop();  // only the hand-made ticks below
        tick(box.oTimer2);
        EXPECT_EQ(box.oProgressBar1->value(), 99);
        tick(box.oTimer2);
        EXPECT_EQ(box.oProgressBar1->value(), 100);
        tick(box.oTimer2);  // the counter goes back to 0, the bar is not redrawn
        EXPECT_EQ(About::nContatore, 0);
        EXPECT_EQ(box.oProgressBar1->value(), 100);
        tick(box.oTimer2);
        EXPECT_EQ(box.oProgressBar1->value(), 1);
        for (int i = 0; i < 36; ++i) tick(box.oTimer2);
        EXPECT_EQ(box.oProgressBar1->value(), 37);
        box.Close();
    }
    About next;
    ASSERT_TRUE(next.Show());
    EXPECT_EQ(next.oProgressBar1->value(), 37);
    next.Close();
}

TEST(AboutBox, TheLongTimerAndOkCloseIt) {
    {
        About box;
        ASSERT_TRUE(box.Show());
        tick(box.oTimer1);
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.nModalResult(), kit::mrOk);
        EXPECT_FALSE(box.oTimer1->isActive());
        EXPECT_FALSE(box.oTimer2->isActive());
    }
    About box;
    ASSERT_TRUE(box.Show());
    box.oBtnOk->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.nModalResult(), kit::mrOk);
}

// On real timers: left alone it closes itself, the bar moving meanwhile.
// The close is brought forward so that the test does not wait five seconds.
TEST(AboutBox, LeftAloneItClosesByItselfWithTheBarMoving) {
    About::nContatore = 1;
    About box;
    int seen = -1;
    bool moved = false;
    QTimer::singleShot(0, &box, [&] {
        seen = box.oProgressBar1->value();
        moved = waitFor([&] { return box.oProgressBar1->value() != seen; });
        box.oTimer1->start(50);
    });
    // Should the close never come, the test ends it with another result.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &box, [&] { box.done(kit::mrAbort); });
    watchdog.start(20000);
    EXPECT_EQ(box.ShowModal(), kit::mrOk);
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(moved);
}

TEST(AboutBox, TheBackgroundRunsFromBlueToRed) {
    About box;
    ASSERT_TRUE(box.Show());
    const QImage image = box.grab().toImage();
    const QColor high = image.pixelColor(3, 246), low = image.pixelColor(3, 346);
    EXPECT_GT(low.red(), low.blue());
    EXPECT_GT(low.red(), high.red());
    EXPECT_LT(low.blue(), high.blue());
    box.Close();
}

}  // namespace
