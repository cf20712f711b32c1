/*
 * Shows a PDF in a widget that adds itself to the layout of a given panel. The document object is
 * loaded and closed by Navigate and Clear, and the view follows it. The stored path is non-empty
 * just while a document is loaded.
 */
#include "doctools/pdfview.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

namespace doctools {

TWebBrowser::TWebBrowser(QWidget* panel) : QWidget(panel), doc_(new QPdfDocument(this)), view_(new QPdfView(this)) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(view_);
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view_->setDocument(doc_);
    // Filling the panel: its own layout when it has none yet.
    if (panel) {
        if (QLayout* l = panel->layout()) {
            l->addWidget(this);
        } else {
            auto* pl = new QVBoxLayout(panel);
            pl->setContentsMargins(0, 0, 0, 0);
            pl->addWidget(this);
        }
    }
}

bool TWebBrowser::Navigate(const QString& path) {
    // The old document is dropped before the new path is checked, so each failure below ends with
    // an empty view.
    doc_->close();
    file_.clear();
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    if (doc_->load(path) != QPdfDocument::Error::None) {
        doc_->close();
        return false;
    }
    file_ = path;
    return true;
}

void TWebBrowser::Clear() {
    doc_->close();
    file_.clear();
}

int TWebBrowser::pageCount() const { return doc_->pageCount(); }

}  // namespace doctools
