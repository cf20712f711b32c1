#pragma once
// The about box: the program's title and version over a picture, a progress
// bar that moves every 10 milliseconds, and a close of its own after five
// seconds.

#include "kit/form.h"

class QLabel;
class QPaintEvent;
class QProgressBar;
class QTimer;

namespace kit {
class TButton;
}

namespace shell {

class About : public kit::TForm {
    Q_OBJECT
public:
    explicit About(QWidget* owner = nullptr);
    ~About() override;

    // The bar's position: 1 the first time the box opens in a run, then kept
    // from one opening to the next.
    static int nContatore;

    // --- events
    bool FormInitialize(QObject* sender);
    void RiempiBarra(QObject* sender);
    void FormPaint(QObject* sender);  // from paintEvent
    void CambiaQ(QObject* sender);
    void AboutChiudi(QObject* sender);

    QLabel* oImage1;
    QLabel* oLabel1;
    QProgressBar* oProgressBar1;
    kit::TButton* oBtnOk;
    QTimer* oTimer1;  // 5000 ms: closes the box
    QTimer* oTimer2;  // 10 ms: moves the bar

    void done(int r) override;

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace shell
