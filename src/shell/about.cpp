/*
 * Shows the program's title and version over a picture, with a bar that keeps refilling until the
 * box closes by itself or by its button. Initialising fills in the title and starts both timers;
 * showing draws the bar at the counter's current value. One timer advances that counter, the other
 * ends in the same close as the button, and done stops both. The counter is static, so a later
 * opening carries on from where the last one stopped.
 */
#include "shell/about.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include "kit/controls.h"
#include "kit/paths.h"

#ifndef VELMARIS_VERSION
#define VELMARIS_VERSION ""
#endif

namespace shell {

namespace {

constexpr int kCloseMs = 5000;
constexpr int kStepMs = 10;

// The picture over the banner: the installation's own when it has one,
// otherwise the program's built-in one.
QPixmap sfondoAbout(QSize size) {
    QPixmap own(kit::ResolvePath(QStringLiteral("Resource/SfondoAbout.bmp")));
    // An installed picture is returned at its own size, whatever size was asked for; the label's
    // scaled contents stretch it to fit.
    if (!own.isNull()) return own;
    QPixmap picture(size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x0b, 0x1f, 0x4a));
    sky.setColorAt(1, QColor(0x23, 0x4f, 0x96));
    p.fillRect(picture.rect(), sky);
    // A line of wires on poles across the picture.
    p.setPen(QPen(QColor(0x8f, 0xa9, 0xd6), 1.5));
    for (int wire = 0; wire < 3; ++wire) {
        QPainterPath path;
        // Baselines at 150, 159 and 168. A quadratic curve goes only half way to its control
        // point, so 16 pixels down gives a sag of 8.
        const qreal y = 150 + wire * 9;
        path.moveTo(0, y);
        // At a width of 319 the spans start at 0, 80, 160 and 240; the last runs on to 320, so the
        // wires reach the right edge.
        for (int x = 0; x < size.width(); x += 80) path.quadTo(x + 40, y + 16, x + 80, y);
        p.drawPath(path);
    }
    p.setPen(QPen(QColor(0x5d, 0x73, 0x9c), 4));
    for (int x = 0; x <= size.width(); x += 80) p.drawLine(x, 140, x, size.height());
    // A lightning bolt.
    const QPointF bolt[] = {{176, 18}, {128, 104}, {158, 104}, {134, 186}, {204, 84}, {170, 84}, {198, 18}};
    p.setPen(QPen(QColor(0xff, 0xf3, 0xb0), 2));
    p.setBrush(QColor(0xff, 0xd2, 0x3c));
    p.drawPolygon(bolt, 7);
    return picture;
}

QString fileVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral(VELMARIS_VERSION) : version;
}

}  // namespace

int About::nContatore = 1;

About::About(QWidget* owner) : kit::TForm(owner) {
    setObjectName(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(319, 348);

    oImage1 = new QLabel(this);
    oImage1->setObjectName(QStringLiteral("oImage1"));
    oImage1->setGeometry(0, 0, 319, 242);
    oImage1->setScaledContents(true);
    oImage1->setPixmap(sfondoAbout(oImage1->size()));

    oLabel1 = new QLabel(this);
    oLabel1->setObjectName(QStringLiteral("oLabel1"));
    oLabel1->setGeometry(64, 208, 202, 20);
    oLabel1->setAttribute(Qt::WA_TranslucentBackground);
    oLabel1->setAlignment(Qt::AlignCenter);
    oLabel1->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    oProgressBar1 = new QProgressBar(this);
    oProgressBar1->setObjectName(QStringLiteral("oProgressBar1"));
    oProgressBar1->setGeometry(20, 264, 290, 10);
    oProgressBar1->setRange(0, 100);
    oProgressBar1->setTextVisible(false);
    oProgressBar1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #7a7a7a; background: white; }"
                                                "QProgressBar::chunk { background: red; }"));

    oBtnOk = new kit::TButton(QStringLiteral("&OK"), this);
    oBtnOk->setObjectName(QStringLiteral("oBtnOk"));
    oBtnOk->setGeometry(128, 308, 80, 25);
    oBtnOk->setFont(QFont(QStringLiteral("Tahoma"), 8));

    oTimer1 = new QTimer(this);
    oTimer1->setObjectName(QStringLiteral("oTimer1"));
    oTimer1->setInterval(kCloseMs);
    oTimer2 = new QTimer(this);
    oTimer2->setObjectName(QStringLiteral("oTimer2"));
    oTimer2->setInterval(kStepMs);
    for (QTimer* t : {oTimer1, oTimer2})
        connect(t, &QTimer::timeout, this, [t] { kit::fireEvent(t, QStringLiteral("OnTimer")); });

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnShow, RiempiBarra);
    KIT_BIND(oTimer1, OnTimer, AboutChiudi);
    KIT_BIND(oTimer2, OnTimer, CambiaQ);
    KIT_BIND(oBtnOk, OnClick, AboutChiudi);
}

About::~About() = default;

bool About::FormInitialize(QObject*) {
    // The title as it stands now: the rich-text editor may have changed it.
    oLabel1->setText(QGuiApplication::applicationName() + QStringLiteral(" - Ver.") + fileVersion());
    kit::CentreOnScreen(this);
    // The five seconds count from here, not from construction, so a box built early does not use
    // up its time unseen.
    oTimer1->start();
    oTimer2->start();
    return true;
}

void About::RiempiBarra(QObject*) { oProgressBar1->setValue(nContatore); }

void About::CambiaQ(QObject*) {
    // A full pass takes 101 ticks, 100 to climb from 0 to 100 and one to reset: about a second at
    // 10 ms.
    if (nContatore < 100) {
        ++nContatore;
        oProgressBar1->setValue(nContatore);
    } else {
        nContatore = 0;  // the bar stays full until the next tick shows 1
    }
}

void About::AboutChiudi(QObject*) { Close(kit::mrOk); }

void About::done(int r) {
    // Both timers repeat, so they are stopped before the base ends the form. After an OK at two
    // seconds, the five-second timer would otherwise still fire and ask for a second close.
    oTimer1->stop();
    oTimer2->stop();
    kit::TForm::done(r);
}

// QPainter may draw on a widget only during its paint event, so FormPaint has to be reached from
// here.
void About::paintEvent(QPaintEvent*) { FormPaint(this); }

void About::FormPaint(QObject*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, Qt::blue);
    g.setColorAt(1, Qt::red);
    p.fillRect(rect(), g);
}

}  // namespace shell
