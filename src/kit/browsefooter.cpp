/*
 * Paints one line of bold texts, each right-aligned under its column of a table view. The texts
 * sit in a map by logical column, so a moved column keeps its text. Positions are not stored: each
 * paint asks the header for them, and resizing, moving, scrolling or a new text only calls for a
 * repaint.
 */
#include "kit/browsefooter.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace kit {

TBrowseFooter::TBrowseFooter(QTableView* view, QWidget* parent) : QWidget(parent), view_(view) {
    setFixedHeight(fontMetrics().height() + 8);
    QHeaderView* h = view->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, [this] { update(); });
    connect(h, &QHeaderView::sectionMoved, this, [this] { update(); });
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
}

void TBrowseFooter::setText(int column, const QString& text) {
    texts_[column] = text;
    update();
}

QString TBrowseFooter::text(int column) const {
    auto it = texts_.find(column);
    return it == texts_.end() ? QString() : it->second;
}

void TBrowseFooter::clear() {
    texts_.clear();
    update();
}

void TBrowseFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().mid().color());
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setPen(palette().windowText().color());
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    QHeaderView* h = view_->horizontalHeader();
    // Left edge of the grid's cells in footer coordinates, past any row header. mapTo needs the
    // footer's parent to be an ancestor of the view.
    const int origin = view_->mapTo(parentWidget(), view_->viewport()->pos()).x() - x();
    for (const auto& [column, text] : texts_) {
        if (h->isSectionHidden(column)) continue;
        const QRect cell(origin + h->sectionViewportPosition(column), 0, h->sectionSize(column), height());
        p.drawText(cell.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

}  // namespace kit
