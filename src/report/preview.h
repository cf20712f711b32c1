#pragma once
// The program's own preview window, and the page view it shares with the
// designer.

#include <QDialog>
#include <QImage>
#include <QScrollArea>

#include "report/prepared.h"

class QAction;
class QLabel;
class QToolBar;

namespace report {

class Report;

// One sheet of a prepared report at a zoom (1 = actual size on screen).
class PageView : public QScrollArea {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);
    // Not owned; shown again from its first sheet. Null shows nothing.
    void setReport(const PreparedReport* report);
    int page() const { return page_; }
    int pageCount() const;
    void setPage(int page);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    void fitWidth();
    void fitPage();

    // A sheet as an image at `dpi` dots per inch.
    static QImage render(const PreparedPage& page, double dpi);

signals:
    void pageChanged(int page);
    void zoomChanged(double zoom);

protected:
    void wheelEvent(QWheelEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    enum class Fit { None, Width, Page };
    void refresh();
    double screenDpi() const;
    const PreparedReport* report_ = nullptr;
    QLabel* label_;
    int page_ = 0;
    double zoom_ = 1;
    Fit fit_ = Fit::Width;
};

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(Report* report, QWidget* parent = nullptr);
    PageView* view() const { return view_; }
    // By name: print, export, first, prior, next, last, zoomIn, zoomOut,
    // fitWidth, fitPage, close.
    QAction* action(const QString& name) const;
    QString pageText() const;  // "Pagina 1 di 3"
    QString zoomText() const;  // "100 %"

private:
    void updatePage();
    void printClicked();
    void exportClicked();
    Report* report_;
    PageView* view_;
    QToolBar* bar_;
    QLabel* pageLabel_;
    QLabel* zoomLabel_;  // "100 %"
};

}  // namespace report
