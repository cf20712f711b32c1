/*
 * Draws a two-row main menu in one of five looks and shares its items out between the rows. A
 * table holds the colours, shapes and drop-down style sheet of each look; a proxy style reads it
 * by number whenever a bar is measured or painted. The container hands its actions to the row bars
 * by measured width, again on each resize, and passes a chosen look on to both rows and to the
 * drop-down menus. Those menus get their sheet only when the look is set, so the items have to be
 * in place before that call.
 */
#include "shell/menubar.h"

#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include "kit/form.h"

namespace shell {

// --- the five menu styles ----------------------------------------------------------

namespace {

// How one style draws the bar and its items; the drop-down menus get a
// style sheet in the same colours.
struct MenuLook {
    // The initialisers in kLooks are positional, so a field added, removed or moved here must be
    // changed in the same place in each entry.
    const char* name;
    QColor barTop, barBottom, barLine;
    int barRadius;
    // With bevel set these fills and lines go unused, because drawControl draws a frame instead;
    // that is why Standard can leave its hot and down lines as invalid colours.
    QColor hotTop, hotBottom, hotLine;     // item under the mouse
    QColor downTop, downBottom, downLine;  // item whose menu is open
    bool gloss;                            // the fills split in two halves
    bool bevel;                            // classic raised / sunken frames
    int itemRadius;
    QColor text, hotText;
    const char* sheet;
};

// The position in this table is the style number: 0 is Standard and 4 is Office2007 esteso.
// Reordering the entries would change what a given number shows.
const MenuLook kLooks[kMenuStyleCount] = {
    {"Standard", QColor(0xd4, 0xd0, 0xc8), QColor(0xd4, 0xd0, 0xc8), QColor(0x80, 0x80, 0x80), 0,
     QColor(0xd4, 0xd0, 0xc8), QColor(0xd4, 0xd0, 0xc8), QColor(), QColor(0xd4, 0xd0, 0xc8),
     QColor(0xd4, 0xd0, 0xc8), QColor(), false, true, 0, QColor(Qt::black), QColor(Qt::black),
     "QMenu { background: #d4d0c8; color: black; border: 2px outset #e8e6e1; padding: 2px; }"
     "QMenu::item { padding: 3px 24px 3px 8px; background: transparent; }"
     "QMenu::item:selected { background: #0a246a; color: white; }"
     "QMenu::item:disabled { color: #808080; }"
     "QMenu::item:disabled:selected { background: #0a246a; color: #a0a0a0; }"
     "QMenu::separator { height: 2px; margin: 3px 2px; border-top: 1px solid #808080;"
     " border-bottom: 1px solid white; }"
     "QMenu::icon { padding-left: 6px; }"},
    {"OfficeXp", QColor(0xef, 0xed, 0xde), QColor(0xe5, 0xe2, 0xd0), QColor(0xc5, 0xc2, 0xb2), 0,
     QColor(0xc1, 0xd2, 0xee), QColor(0xc1, 0xd2, 0xee), QColor(0x31, 0x6a, 0xc5), QColor(0xf9, 0xf8, 0xf7),
     QColor(0xe9, 0xe7, 0xdf), QColor(0x8a, 0x86, 0x7a), false, false, 0, QColor(Qt::black),
     QColor(Qt::black),
     "QMenu { background: #fcfcf9; color: black; border: 1px solid #8a867a; padding: 1px; }"
     "QMenu::item { padding: 4px 24px 4px 8px; border: 1px solid transparent; }"
     "QMenu::item:selected { background: #c1d2ee; border: 1px solid #316ac5; }"
     "QMenu::item:disabled { color: #a7a6aa; }"
     "QMenu::item:disabled:selected { background: transparent; border: 1px solid #a7a6aa; }"
     "QMenu::separator { height: 1px; background: #c5c2b8; margin: 2px 2px 2px 2px; }"
     "QMenu::icon { padding-left: 6px; }"},
    {"Office2003", QColor(0xdd, 0xec, 0xfe), QColor(0x81, 0xa9, 0xe2), QColor(0x3b, 0x61, 0x9c), 0,
     QColor(0xff, 0xf4, 0xcc), QColor(0xff, 0xd0, 0x91), QColor(0x00, 0x00, 0x80), QColor(0xe3, 0xef, 0xff),
     QColor(0x93, 0xb6, 0xe8), QColor(0x00, 0x00, 0x80), false, false, 0, QColor(Qt::black), QColor(Qt::black),
     "QMenu { background: #f6f6f6; color: black; border: 1px solid #002d96; padding: 1px; }"
     "QMenu::item { padding: 4px 24px 4px 8px; border: 1px solid transparent; }"
     "QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff4cc,"
     " stop:1 #ffd091); border: 1px solid #000080; }"
     "QMenu::item:disabled { color: #8d8d8d; }"
     "QMenu::item:disabled:selected { background: transparent; border: 1px solid #8d8d8d; }"
     "QMenu::separator { height: 1px; background: #6a8ccb; margin: 2px 2px 2px 2px; }"
     "QMenu::icon { padding-left: 6px; }"},
    {"Office2007", QColor(0xe3, 0xed, 0xfb), QColor(0xc7, 0xdc, 0xf5), QColor(0x9e, 0xbb, 0xdd), 3,
     QColor(0xff, 0xfb, 0xe8), QColor(0xff, 0xe2, 0x8a), QColor(0xdb, 0xce, 0x99), QColor(0xff, 0xd0, 0x8d),
     QColor(0xff, 0xb7, 0x4c), QColor(0xc2, 0x76, 0x2b), false, false, 3, QColor(0x15, 0x42, 0x8b),
     QColor(0x15, 0x42, 0x8b),
     "QMenu { background: #fafafa; color: black; border: 1px solid #868686; padding: 2px; }"
     "QMenu::item { padding: 4px 24px 4px 8px; border: 1px solid transparent; border-radius: 3px; }"
     "QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff9e3,"
     " stop:1 #ffe9a8); border: 1px solid #e5c365; }"
     "QMenu::item:disabled { color: #a0a0a0; }"
     "QMenu::item:disabled:selected { background: transparent; border: 1px solid #d0d0d0; }"
     "QMenu::separator { height: 1px; background: #c5c5c5; margin: 2px 2px 2px 2px; }"
     "QMenu::icon { padding-left: 6px; }"},
    {"Office2007 esteso", QColor(0xe9, 0xf1, 0xfc), QColor(0xc1, 0xd7, 0xf3), QColor(0x8d, 0xb2, 0xe3), 5,
     QColor(0xff, 0xfd, 0xf0), QColor(0xff, 0xdf, 0x73), QColor(0xd2, 0xb4, 0x7a), QColor(0xf9, 0xd4, 0x9c),
     QColor(0xf4, 0x9c, 0x2d), QColor(0x8e, 0x81, 0x65), true, false, 4, QColor(0x15, 0x42, 0x8b),
     QColor(0x0b, 0x2a, 0x5c),
     "QMenu { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #fdfdfd, stop:1 #eef3fa);"
     " color: #0b2a5c; border: 1px solid #8db2e3; padding: 3px; }"
     "QMenu::item { padding: 6px 28px 6px 10px; border: 1px solid transparent; border-radius: 4px; }"
     "QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffdf0,"
     " stop:0.45 #fff0b8, stop:0.46 #ffdf73, stop:1 #ffefae); border: 1px solid #d2b47a; }"
     "QMenu::item:disabled { color: #9aa6b8; }"
     "QMenu::item:disabled:selected { background: transparent; border: 1px solid #c5d3e6; }"
     "QMenu::separator { height: 1px; background: #a8c1e2; margin: 3px 4px; }"
     "QMenu::icon { padding-left: 6px; }"},
};

// Numbers outside the table fall back to the default look, so painting code can index with
// whatever number was set. For example, -1 and 5 both give the entry at kDefaultMenuStyle.
const MenuLook& lookOf(int style) {
    return kLooks[style >= 0 && style < kMenuStyleCount ? style : kDefaultMenuStyle];
}

// Runs the colour from top to bottom of the rectangle. With gloss two extra stops lie close
// together at 0.45 and 0.46, so the shade jumps there instead of blending and the fill looks
// split: slightly darkened top colour above, slightly lightened bottom colour below. An invalid
// line colour means no outline. Pen and brush stay changed on return, so callers save and restore
// the painter.
void fillGradient(QPainter* p, const QRectF& r, const QColor& top, const QColor& bottom, bool gloss, int radius,
                  const QColor& line) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    if (gloss) {
        g.setColorAt(0.45, top.darker(104));
        g.setColorAt(0.46, bottom.lighter(104));
    }
    g.setColorAt(1, bottom);
    p->setPen(line.isValid() ? QPen(line) : Qt::NoPen);
    p->setBrush(g);
    if (radius > 0)
        p->drawRoundedRect(r, radius, radius);
    else
        p->drawRect(r);
}

// Light comes from the top left: a raised frame has white top and left edges and grey bottom and
// right ones, and a sunken frame swaps the two. The second pair of lines is drawn over the first,
// so the bottom left and top right corners take the second colour.
void bevel(QPainter* p, const QRect& r, bool sunken) {
    const QColor light(Qt::white), dark(0x80, 0x80, 0x80);
    p->setPen(sunken ? dark : light);
    p->drawLine(r.topLeft(), r.topRight());
    p->drawLine(r.topLeft(), r.bottomLeft());
    p->setPen(sunken ? light : dark);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
}

// Measuring and painting share these three sizes in pixels; changing them here keeps the item
// width and the drawn positions in step.
const int kIcon = 16;
const int kIconGap = 5;
const int kPadX = 8;

}  // namespace

// Unlike lookOf, an unknown number gives a null string here and not the default's name, so a
// caller can count upward until the name is empty.
QString menuStyleName(int style) {
    return style >= 0 && style < kMenuStyleCount ? QString::fromUtf8(kLooks[style].name) : QString();
}

// The font rule comes first and the look's own rules follow. An unknown number yields the default
// look's sheet.
QString menuStyleSheet(int style) {
    return QStringLiteral("QMenu { font: 8pt \"Verdana\"; } ") + QString::fromUtf8(lookOf(style).sheet);
}

// Draws the bar's items with their picture beside the caption, which the
// usual menu bar does not do (it shows one or the other).
class MenuBarStyle : public QProxyStyle {
public:
    // The proxy style takes ownership of the Fusion style created here, which handles whatever the
    // overrides below pass on.
    MenuBarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int look = kDefaultMenuStyle;

    // MainMenu::layOut reads the spacing and the horizontal margin back from here to work out how
    // many items fit, so its sums follow any change to these values.
    int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override {
        switch (m) {
        case PM_MenuBarPanelWidth: return 0;
        case PM_MenuBarItemSpacing: return 2;
        case PM_MenuBarHMargin: return 4;
        case PM_MenuBarVMargin: return 2;
        default: return QProxyStyle::pixelMetric(m, opt, w);
        }
    }

    // Ignores the size passed in and measures the item itself, since picture and caption stand
    // side by side. A caption 40 pixels wide with a picture gives 2 * 8 + 40 + 16 + 5 = 77;
    // without one, 56. The extra 10 in height leaves room for the 3 pixels drawControl trims above
    // and below. The look plays no part, so changing it moves no item.
    QSize sizeFromContents(ContentsType t, const QStyleOption* opt, const QSize& size,
                           const QWidget* w) const override {
        if (t != CT_MenuBarItem) return QProxyStyle::sizeFromContents(t, opt, size, w);
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
        if (!mi || !w) return QProxyStyle::sizeFromContents(t, opt, size, w);
        const QFontMetrics fm(captionFont(w, mi->text));
        int width = 2 * kPadX + fm.horizontalAdvance(mi->text);
        if (!mi->icon.isNull()) width += kIcon + kIconGap;
        return {width, std::max(kIcon, fm.height()) + 10};
    }

    void drawPrimitive(PrimitiveElement e, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
        // The background is painted in drawControl, with the empty area and under each item, so
        // the panel itself draws nothing.
        if (e == PE_PanelMenuBar) return;
        QProxyStyle::drawPrimitive(e, opt, p, w);
    }

    void drawControl(ControlElement e, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
        // The title goes on after the bar's fill, which would otherwise cover it.
        if (e == CE_MenuBarEmptyArea && w) {
            paintBar(p, w->rect());
            paintTitle(p, w);
            return;
        }
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
        if (e != CE_MenuBarItem || !mi || !w) {
            QProxyStyle::drawControl(e, opt, p, w);
            return;
        }
        const MenuLook& l = lookOf(look);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The fill is computed over the whole bar and not the item's rectangle, so the gradient
        // behind an item joins up with the empty area around it.
        paintBar(p, w->rect());
        const bool enabled = mi->state & State_Enabled;
        // A disabled item is never hot, and down requires hot, so disabled items get neither
        // highlight nor frame.
        const bool hot = enabled && (mi->state & State_Selected);
        const bool down = hot && (mi->state & State_Sunken);
        const QRect r = mi->rect.adjusted(1, 3, -1, -3);
        if (hot && l.bevel) {
            // Without antialiasing the one-pixel frame lines stay sharp.
            p->setRenderHint(QPainter::Antialiasing, false);
            bevel(p, r, down);
        } else if (hot) {
            // The half-pixel inset puts the one-pixel outline on pixel centres, where antialiasing
            // does not smear it over two pixels.
            fillGradient(p, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), down ? l.downTop : l.hotTop,
                         down ? l.downBottom : l.hotBottom, l.gloss, l.itemRadius, down ? l.downLine : l.hotLine);
        }
        // For an item 77 wide at 0, the frame runs from 1 to 75; the picture starts at 9 and the
        // caption at 9 + 21 = 30, which leaves 45 pixels for a caption of 40.
        int x = r.left() + kPadX;
        // In the bevelled look an open item's picture and caption move one pixel right and down,
        // as on a pressed button.
        const int shift = down && l.bevel ? 1 : 0;
        if (!mi->icon.isNull()) {
            const QPixmap pix = mi->icon.pixmap(QSize(kIcon, kIcon), enabled ? QIcon::Normal : QIcon::Disabled);
            p->drawPixmap(x + shift, r.top() + (r.height() - kIcon) / 2 + shift, pix);
            x += kIcon + kIconGap;
        }
        p->setFont(captionFont(w, mi->text));
        p->setPen(enabled ? (hot ? l.hotText : l.text) : QColor(0x8d, 0x8d, 0x8d));
        p->drawText(QRect(x + shift, r.top() + shift, r.right() - x, r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextHideMnemonic, mi->text);
        p->restore();
    }

private:
    // Bold for the item shown highlighted ("VL2011").
    static QFont captionFont(const QWidget* bar, const QString& caption) {
        // The style option carries the caption but not its action, so the action is looked up by
        // text; items with the same caption would turn bold together.
        QFont f = bar->font();
        for (QAction* a : bar->actions())
            if (a->text() == caption && a->property("highlighted").toBool()) f.setBold(true);
        return f;
    }

    // Draws nothing for widgets other than MainMenuBar or while the title is empty. The text ends
    // 12 pixels from the right edge.
    void paintTitle(QPainter* p, const QWidget* w) const {
        const auto* bar = qobject_cast<const MainMenuBar*>(w);
        if (!bar || bar->title().isEmpty()) return;
        p->save();
        QFont f = w->font();
        f.setBold(true);
        p->setFont(f);
        p->setPen(lookOf(look).text);
        p->drawText(w->rect().adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter, bar->title());
        p->restore();
    }

    void paintBar(QPainter* p, const QRect& whole) const {
        const MenuLook& l = lookOf(look);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        fillGradient(p, QRectF(whole).adjusted(0.5, 0.5, -0.5, -0.5), l.barTop, l.barBottom, l.gloss, l.barRadius,
                     l.barLine);
        if (l.bevel) {
            p->setRenderHint(QPainter::Antialiasing, false);
            bevel(p, whole.adjusted(0, 0, -1, -1), false);
        }
        p->restore();
    }
};

// A widget does not take ownership of the style it is given, so style_ keeps it alive. A native
// menu bar would be drawn by the platform and bypass this style.
MainMenuBar::MainMenuBar(QWidget* parent) : QMenuBar(parent), style_(std::make_unique<MenuBarStyle>()) {
    setNativeMenuBar(false);
    setAutoFillBackground(false);
    setStyle(style_.get());
}

// Members are destroyed before the QMenuBar base, so the style is detached first; otherwise the
// base destructor would run with a pointer to a deleted style.
MainMenuBar::~MainMenuBar() { setStyle(nullptr); }

// A repaint is enough, because item sizes do not depend on the look.
void MainMenuBar::setLook(int style) {
    look_ = style;
    style_->look = style;
    update();
}

void MainMenuBar::setTitle(const QString& title) {
    title_ = title;
    update();
}

// Asks the bar's own style, so the width includes padding and picture. The option is filled from
// the action, which need not have been added to this bar yet; layOut calls this before adding it.
int MainMenuBar::itemWidth(QAction* action) const {
    QStyleOptionMenuItem opt;
    initStyleOption(&opt, action);
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, action->text());
    return style()->sizeFromContents(QStyle::CT_MenuBarItem, &opt, text, this).width();
}

void MainMenuBar::mousePressEvent(QMouseEvent* e) {
    // The bar between and beside the items drags the window like the rest of it.
    if (e->button() == Qt::LeftButton && !actionAt(e->position().toPoint())) {
        // The window's handler gets the point in window coordinates, not the bar's.
        const QPoint at = mapTo(QMenuBar::window(), e->position().toPoint());
        kit::fireEvent(QMenuBar::window(), QStringLiteral("OnLButtonDown"), {at.x(), at.y()});
        e->accept();
        return;
    }
    QMenuBar::mousePressEvent(e);
}

// Both rows are children of this widget, which deletes them. layOut takes the first and last row
// without checking, so at least one must exist.
MainMenu::MainMenu(QWidget* parent) : QWidget(parent) {
    for (int i = 0; i < 2; ++i) {
        auto* row = new MainMenuBar(this);
        row->setObjectName(QStringLiteral("oMenu1Row%1").arg(i + 1));
        rows_.push_back(row);
    }
}

// The actions are only referenced and stay with their owner. Their menus get no style sheet here;
// setLook does that.
void MainMenu::setItems(const QList<QAction*>& topLevel) {
    items_ = topLevel;
    layOut();
}

void MainMenu::setLook(int style) {
    look_ = style;
    const QString sheet = menuStyleSheet(style);
    // Reaches only the menus of the items held now; after new items are set, this has to run again
    // to style theirs. Items without a menu are passed over.
    for (QAction* a : items_)
        if (QMenu* m = a->menu()) m->setStyleSheet(sheet);
    for (MainMenuBar* row : rows_) row->setLook(style);
}

void MainMenu::resizeEvent(QResizeEvent*) { layOut(); }

// Starts from scratch each time: places the rows, empties them, then shares out the items in
// order. A height of 60 gives rows of (60 - 6) / 2 = 27 at 0 and 33.
void MainMenu::layOut() {
    const int gap = 6;
    const int rowHeight = (height() - gap) / 2;
    for (int i = 0; i < rows_.size(); ++i) {
        rows_[i]->setGeometry(0, i * (rowHeight + gap), width(), rowHeight);
        // An action can belong to several bars at once, so one left behind could show in both
        // rows. The loop runs over a copy of the list, which removal does not disturb.
        for (QAction* a : rows_[i]->actions()) rows_[i]->removeAction(a);
        rows_[i]->setTitle({});
    }
    // Each row takes the items that fit; the last row takes the rest.
    const QStyle* st = rows_.front()->style();
    const int spacing = st->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, rows_.front());
    // With a margin of 4 on each side, a width of 300 leaves room for 292.
    const int room = width() - 2 * st->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, rows_.front());
    int row = 0;
    int used = 0;
    for (QAction* a : items_) {
        const int w = rows_[row]->itemWidth(a);
        // With 292 of room, two items of 145 just fit: the first uses 147 with its spacing, and
        // 147 + 145 is not above 292. A third moves to the next row. The test for used keeps an
        // item wider than the whole row from leaving an empty row before it.
        if (used > 0 && used + w > room && row + 1 < rows_.size()) {
            ++row;
            used = 0;
        }
        rows_[row]->addAction(a);
        used += w + spacing;
    }
    // Only the last row carries the title; the loop above has cleared the others.
    rows_.back()->setTitle(QStringLiteral("Velmaris 2011"));
}

}  // namespace shell
