#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include "common/globals.h"
#include "masterdata/anagrafe.h"
#include "masterdata/ragionesociale.h"
#include "masterdata/service_form.h"
#include "masterdata/tables_form.h"
#include "shell/about.h"
#include "shell/maintenance.h"
#include "shell/operators.h"
#include "warehouse/importa_metel.h"
#include "warehouse/magazzino.h"
#include "warehouse/movimenti.h"
#include "kit/errorwindow.h"
#include "kit/messages.h"
#include "kit/paths.h"
#include "kit/settings.h"
#include "shell/config_form.h"
#include "shell/report_registry.h"
#include "shell/formshape.h"
#include "shell/icons.h"
#include "shell/login.h"
#include "xbase/engine.h"

namespace shell {

// --- test seams -----------------------------------------------------------------

namespace {

LoginFunction g_login;
DesktopOpen g_open;
PrinterDialogRun g_printRun;
PageSetupDialogRun g_pageRun;

template <class F>
F swapSeam(F& slot, F fn) {
    F previous = std::move(slot);
    slot = std::move(fn);
    return previous;
}

}  // namespace

LoginFunction setLoginFunction(LoginFunction fn) { return swapSeam(g_login, std::move(fn)); }
DesktopOpen setDesktopOpen(DesktopOpen fn) { return swapSeam(g_open, std::move(fn)); }
PrinterDialogRun setPrintDialogRun(PrinterDialogRun fn) { return swapSeam(g_printRun, std::move(fn)); }
PageSetupDialogRun setPageSetupDialogRun(PageSetupDialogRun fn) { return swapSeam(g_pageRun, std::move(fn)); }

// --- the five menu styles ----------------------------------------------------------

namespace {

// How one style draws the bar and its items; the drop-down menus get a
// style sheet in the same colours.
struct MenuLook {
    const char* name;
    QColor barTop, barBottom, barLine;
    int barRadius;
    QColor hotTop, hotBottom, hotLine;     // item under the mouse
    QColor downTop, downBottom, downLine;  // item whose menu is open
    bool gloss;                            // the fills split in two halves
    bool bevel;                            // classic raised / sunken frames
    int itemRadius;
    QColor text, hotText;
    const char* sheet;
};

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

const MenuLook& lookOf(int style) {
    return kLooks[style >= 0 && style < kMenuStyleCount ? style : kDefaultMenuStyle];
}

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

void bevel(QPainter* p, const QRect& r, bool sunken) {
    const QColor light(Qt::white), dark(0x80, 0x80, 0x80);
    p->setPen(sunken ? dark : light);
    p->drawLine(r.topLeft(), r.topRight());
    p->drawLine(r.topLeft(), r.bottomLeft());
    p->setPen(sunken ? light : dark);
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
}

const int kIcon = 16;
const int kIconGap = 5;
const int kPadX = 8;

}  // namespace

QString menuStyleName(int style) {
    return style >= 0 && style < kMenuStyleCount ? QString::fromUtf8(kLooks[style].name) : QString();
}

QString menuStyleSheet(int style) {
    return QStringLiteral("QMenu { font: 8pt \"Verdana\"; } ") + QString::fromUtf8(lookOf(style).sheet);
}

// Draws the bar's items with their picture beside the caption, which the
// usual menu bar does not do (it shows one or the other).
class MenuBarStyle : public QProxyStyle {
public:
    MenuBarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int look = kDefaultMenuStyle;

    int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override {
        switch (m) {
        case PM_MenuBarPanelWidth: return 0;
        case PM_MenuBarItemSpacing: return 2;
        case PM_MenuBarHMargin: return 4;
        case PM_MenuBarVMargin: return 2;
        default: return QProxyStyle::pixelMetric(m, opt, w);
        }
    }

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
        if (e == PE_PanelMenuBar) return;
        QProxyStyle::drawPrimitive(e, opt, p, w);
    }

    void drawControl(ControlElement e, const QStyleOption* opt, QPainter* p, const QWidget* w) const override {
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
        paintBar(p, w->rect());
        const bool enabled = mi->state & State_Enabled;
        const bool hot = enabled && (mi->state & State_Selected);
        const bool down = hot && (mi->state & State_Sunken);
        const QRect r = mi->rect.adjusted(1, 3, -1, -3);
        if (hot && l.bevel) {
            p->setRenderHint(QPainter::Antialiasing, false);
            bevel(p, r, down);
        } else if (hot) {
            fillGradient(p, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), down ? l.downTop : l.hotTop,
                         down ? l.downBottom : l.hotBottom, l.gloss, l.itemRadius, down ? l.downLine : l.hotLine);
        }
        int x = r.left() + kPadX;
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
        QFont f = bar->font();
        for (QAction* a : bar->actions())
            if (a->text() == caption && a->property("highlighted").toBool()) f.setBold(true);
        return f;
    }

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

MainMenuBar::MainMenuBar(QWidget* parent) : QMenuBar(parent), style_(std::make_unique<MenuBarStyle>()) {
    setNativeMenuBar(false);
    setAutoFillBackground(false);
    setStyle(style_.get());
}

MainMenuBar::~MainMenuBar() { setStyle(nullptr); }

void MainMenuBar::setLook(int style) {
    look_ = style;
    style_->look = style;
    update();
}

void MainMenuBar::setTitle(const QString& title) {
    title_ = title;
    update();
}

int MainMenuBar::itemWidth(QAction* action) const {
    QStyleOptionMenuItem opt;
    initStyleOption(&opt, action);
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, action->text());
    return style()->sizeFromContents(QStyle::CT_MenuBarItem, &opt, text, this).width();
}

void MainMenuBar::mousePressEvent(QMouseEvent* e) {
    // The bar between and beside the items drags the window like the rest of it.
    if (e->button() == Qt::LeftButton && !actionAt(e->position().toPoint())) {
        const QPoint at = mapTo(QMenuBar::window(), e->position().toPoint());
        kit::fireEvent(QMenuBar::window(), QStringLiteral("OnLButtonDown"), {at.x(), at.y()});
        e->accept();
        return;
    }
    QMenuBar::mousePressEvent(e);
}

MainMenu::MainMenu(QWidget* parent) : QWidget(parent) {
    for (int i = 0; i < 2; ++i) {
        auto* row = new MainMenuBar(this);
        row->setObjectName(QStringLiteral("oMenu1Row%1").arg(i + 1));
        rows_.push_back(row);
    }
}

void MainMenu::setItems(const QList<QAction*>& topLevel) {
    items_ = topLevel;
    layOut();
}

void MainMenu::setLook(int style) {
    look_ = style;
    const QString sheet = menuStyleSheet(style);
    for (QAction* a : items_)
        if (QMenu* m = a->menu()) m->setStyleSheet(sheet);
    for (MainMenuBar* row : rows_) row->setLook(style);
}

void MainMenu::resizeEvent(QResizeEvent*) { layOut(); }

void MainMenu::layOut() {
    const int gap = 6;
    const int rowHeight = (height() - gap) / 2;
    for (int i = 0; i < rows_.size(); ++i) {
        rows_[i]->setGeometry(0, i * (rowHeight + gap), width(), rowHeight);
        for (QAction* a : rows_[i]->actions()) rows_[i]->removeAction(a);
        rows_[i]->setTitle({});
    }
    // Each row takes the items that fit; the last row takes the rest.
    const QStyle* st = rows_.front()->style();
    const int spacing = st->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, rows_.front());
    const int room = width() - 2 * st->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, rows_.front());
    int row = 0;
    int used = 0;
    for (QAction* a : items_) {
        const int w = rows_[row]->itemWidth(a);
        if (used > 0 && used + w > room && row + 1 < rows_.size()) {
            ++row;
            used = 0;
        }
        rows_[row]->addAction(a);
        used += w + spacing;
    }
    rows_.back()->setTitle(QStringLiteral("Velmaris 2011"));
}

// --- the menu --------------------------------------------------------------------

namespace {

using Handler = void (TForm1::*)(QObject*);

struct MenuItemDef {
    int depth;            // 0 on the bar
    const char* member;   // empty: the item has no member name
    const char* caption;
    const char* status;
    const char* image;    // empty: no picture
    const char* handler;  // the click method's name; empty for a submenu
    Handler method;       // nullptr: the item's form is not in this build
};

#define NOFORM(name) #name, nullptr
#define FORM(name) #name, &TForm1::name

// The whole tree in menu order; a submenu's items follow it one level deeper.
const MenuItemDef kMenu[] = {
    {0, "", "VL2011", "", "Address", FORM(Menu1Item1Click)},
    {0, "ParSta", "Parametri Stampa", "", "Stampante", "", nullptr},
    {1, "MenuPrint", "Imposta Stampante", "Imposta parametri e tipo stampante", "Stampante1", FORM(MenuPrintClick)},
    {1, "MenuPag", "Imposta Pagina", "Imposta margini e formato pagina", "Pagina", FORM(MenuPagClick)},
    {0, "GesArc", "Gestione Archivi", "", "OpenDoc", "", nullptr},
    {1, "MenuMag", "Magazzino", "Archivio articoli gestiti nel magazzino materie prime", "Magazzino", "", nullptr},
    {2, "ArchivioMaga", "Archivio Magazzino", "Gestione archivio articoli", "Archivio", FORM(ArchivioMagaClick)},
    {2, "ImportaMetel", "Importa Listino Metel", "Importazione listini da formato Metel", "Listino1",
     FORM(ImportaMetelClick)},
    {1, "", "Commesse", "Archivio commesse", "Commesse", "", nullptr},
    {2, "MenuComm", "Archivio commesse", "Visualizza, modifica, stampa commessa", "Archivio2", NOFORM(MenuCommClick)},
    {2, "MenuElabComm", "Elabora commessa", "Elaborazione commessa e dichiarazione di conformità", "Elabora1",
     NOFORM(MenuElabCommClick)},
    {1, "MenuMov", "Movimenti", "Archivio movimenti da e verso magazzino", "Refresh", FORM(MenuMovClick)},
    {0, "GesPre", "Gestione preventivi", "", "Manodopera", "", nullptr},
    {1, "NuovoPrev", "Archivio preventivi", "Creazione nuovo preventivo, modifica, stampa", "Preventivo",
     NOFORM(NuovoPrevClick)},
    {1, "ConfPrev", "Conferma preventivo", "Elaborazione preventivi accettati", "Conferma", NOFORM(ConfPrevClick)},
    {0, "GesVen", "Gestione Vendita", "", "Money", "", nullptr},
    {1, "MenuDDT", "Ddt", "Crea, visualizza e stampa Documenti di Trasporto", "Aggiungi", "", nullptr},
    {2, "MenuNuovoDDT", "Nuovo Ddt", "Crea nuovo DDT", "NewDoc", NOFORM(MenuNuovoDDTClick)},
    {2, "MenuArchDDT", "Archivio Ddt", "Visualizza, modifica e stampa DDT", "Archivio", NOFORM(MenuArchDDTClick)},
    {1, "MenuFattDiff", "Fatture / Note credito", "Crea, visualizza e stampa Fatture da DDT emessi o immediata",
     "Money", "", nullptr},
    {2, "MenuNuovaFatt", "Nuova fattura / nota credito", "Crea nuova fattura / nota credito", "Fattura",
     NOFORM(MenuNuovaFattClick)},
    {2, "MenuArcFatt", "Archivio fatture / note credito", "Visualizza, modifica e stampa fatture / note credito",
     "Archivio3", NOFORM(MenuArcFattClick)},
    {1, "MenuScadenzario", "Scandenzario", "Gestione scadenzario pagamento ns. fatture", "Scadenze",
     NOFORM(MenuScadenzarioClick)},
    {0, "GesMat", "Gestione materiali", "", "Evadi", "", nullptr},
    {1, "MenuRich", "Richieste", "Gestione richiesta ed evasione materiali", "Richiesta", "", nullptr},
    {2, "MenuRicMat", "Richiesta materiali", "Genera richieste materie prime", "", NOFORM(Menu1Item4_1_1Click)},
    {2, "MenuEvaRic", "Evasione richieste", "Elabora, evade, stampa richieste", "", NOFORM(MenuEvadiRichieste)},
    {2, "MenuArcRic", "Archivio richieste", "Archivio cronologico richieste", "", NOFORM(MenuArcRicClick)},
    {1, "MenuOrd", "Ordini", "Gestione archivio ordini", "Ordine", "", nullptr},
    {2, "EmissOrd", "Emissione manuale ordini", "Creazione ordine a fornitore", "", NOFORM(EmissOrdClick)},
    {2, "EmissAutOrd", "Sottoscorta", "Elenco materiale sottoscorta", "", NOFORM(EmissAutOrdClick)},
    {2, "EvadiOrdini", "Evasione ordini", "Evasione ordini da fornitore", "", NOFORM(EvadiOrdiniClick)},
    {2, "MenuArcOrdi", "Archivio ordini", "Visualizza, stampa ordini emessi", "", NOFORM(MenuArcOrdiClick)},
    {1, "MenuVenAcq", "Carico/ Scarico", "Scarico e acquisto materie prime", "CaricoSca", NOFORM(MenuVenAcqClick)},
    {0, "Anagra", "Anagrafiche", "", "Parametri1", "", nullptr},
    {1, "MenuAz", "Azienda", "Gestione anagrafica azienda", "Azienda", FORM(MenuAzClick)},
    {1, "MenuCli", "Clienti e Fornitori", "Archivio anagrafiche clienti e fornitori", "Clienti", FORM(MenuCliClick)},
    {1, "MenuOpe", "Dipendenti", "Archivio dipendenti e operatori", "Dipend", "", nullptr},
    {2, "MenuAnaDip", "Anagrafica", "Gestione anagrafica dipendenti", "Dipend1", NOFORM(MenuAnaDipClick)},
    {2, "MenuPresenze", "Presenze", "Inserimento presenze dipendenti", "Presenze", NOFORM(MenuPresenzeClick)},
    {0, "Tabell", "Tabelle", "", "Tabella", "", nullptr},
    {1, "MenuTabServ", "Servizio", "Gestione tabelle di servizio Aspetto dei beni, Causale, Vettori, Mano d'opera",
     "Setup", FORM(MenuTabServClick)},
    {1, "MenuTabPar", "Parametri DDT/Fatture", "Gestione numerazione Ordini, Richieste, Ddt, Fatture", "Parametri",
     FORM(MenuTabParClick)},
    {0, "Utilit", "Utilità", "", "Modifica", "", nullptr},
    {1, "MenuManutenzione", "Manutenzione", "Manutenzione archivi e configurazione applicativo", "Elabora", "",
     nullptr},
    {2, "MenuBackup", "Backup", "Esegue una copia compressa degli archivi", "Backup", FORM(MenuBackupClick)},
    {2, "MenuCompatta", "Compatta archivi", "Elimina definitivamente i records cancellati", "zip",
     FORM(MenuCompattaClick)},
    {2, "MenuPosArc", "Configurazione", "Cartelle e messaggi predefiniti", "Config", FORM(MenuPosArcClick)},
    {1, "MenuAbilita", "Gestione Report", "Abilita la modifica dei tracciati di stampa", "Archivio1", "", nullptr},
    {2, "MenuGesRep", "Gestione Tracciati", "Selezione dei tracciati di stampa", "DesignReport",
     FORM(MenuGesRepClick)},
    {2, "MenuAbilDesRep", "Abilita Design Report", "Abilta la modifica dei tracciati di stampa", "",
     FORM(MenuAbilDesRepClick)},
    {1, "MenuZazoVez", "ZazoVez", "Elaboratore di testi", "ZazoVez", NOFORM(MenuZazoVezClick)},
    {1, "MenuCancella", "Cancella archivi", "Cancellazione definitiva archivi", "Elimina", FORM(MenuCancellaClick)},
    {1, "MenuScanner", "Scansiona immagini", "Gestione scansione e archiviazione immagini", "Scanner",
     NOFORM(MenuScannerClick)},
    {1, "MenuPDF", "Manipolazione PDF", "Divide Unisce Compone e timbra file PDF", "Pdf", NOFORM(MenuPDFClick)},
    {1, "MenuOperatori", "Operatori", "Gestione abilitazione operatori applicativo", "Operatori",
     FORM(MenuOperatoriClick)},
    {0, "MenuChiudi", "Chiudi applicativo", "", "Esci", FORM(MenuChiudiClick)},
    {0, "", "?", "", "", "", nullptr},
    {1, "MenuDiritti", "Diritti", "", "", FORM(MenuDirittiClick)},
};

#undef NOFORM
#undef FORM

constexpr int kMenuSize = static_cast<int>(sizeof kMenu / sizeof kMenu[0]);

bool isSubmenu(int i) { return i + 1 < kMenuSize && kMenu[i + 1].depth > kMenu[i].depth; }

// A submenu has a form when one of its items has.
bool itemHasForm(int i) {
    if (!isSubmenu(i)) return kMenu[i].method != nullptr;
    for (int j = i + 1; j < kMenuSize && kMenu[j].depth > kMenu[i].depth; ++j)
        if (kMenu[j].method) return true;
    return false;
}

QString text(const char* s) { return QString::fromUtf8(s); }

}  // namespace

bool TForm1::hasForm(const QString& member) {
    for (int i = 0; i < kMenuSize; ++i)
        if (member == text(kMenu[i].member)) return itemHasForm(i);
    return false;
}

// --- the window --------------------------------------------------------------------

TForm1::TForm1(QWidget* owner) : kit::TForm(owner), printer_(std::make_unique<QPrinter>()) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setModal(false);
    setWindowTitle(text(kMainCaption));
    setWindowIcon(menuIcon(QStringLiteral("Address")));
    setFont(QFont(QStringLiteral("Verdana"), 8));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 0xff));
    setPalette(pal);
    setGeometry(5, 5, 1040, 80);
    setFixedSize(1040, 80);

    oMenu1 = new MainMenu(this);
    oMenu1->setObjectName(QStringLiteral("oMenu1"));
    oMenu1->setGeometry(12, 7, 1016, 66);
    buildMenu();
    setMenuStyle(kDefaultMenuStyle);
    disableItemsWithoutForm();

    KIT_BIND(this, OnInitialize, FormInitialize);
    KIT_BIND(this, OnClose, FormClose);
    KIT_BIND(this, OnLButtonDown, FormLButtonDown);
}

TForm1::~TForm1() = default;

void TForm1::buildMenu() {
    // The open submenu of each depth while the table is read.
    std::vector<QMenu*> open;
    QList<QAction*> topLevel;
    for (int i = 0; i < kMenuSize; ++i) {
        const MenuItemDef& d = kMenu[i];
        open.resize(static_cast<size_t>(d.depth));
        QAction* a = nullptr;
        if (isSubmenu(i)) {
            QMenu* m = d.depth == 0 ? new QMenu(text(d.caption), this) : open.back()->addMenu(text(d.caption));
            a = m->menuAction();
            open.push_back(m);
        } else {
            a = d.depth == 0 ? new QAction(text(d.caption), this) : open.back()->addAction(text(d.caption));
            // Items whose form is not in this build are bound by name all the same.
            auto run = [this, i](QObject* sender, const QVariantList&) {
                if (kMenu[i].method) (this->*kMenu[i].method)(sender);
                return QVariant();
            };
            kit::bindEvent(a, QStringLiteral("OnClick"), text(d.handler), run);
            connect(a, &QAction::triggered, this, [a] {
                // A checkable item's handler decides its check mark itself.
                if (a->isCheckable()) a->setChecked(!a->isChecked());
                kit::fireEvent(a, QStringLiteral("OnClick"));
            });
        }
        if (d.depth == 0) topLevel.push_back(a);
        a->setObjectName(text(d.member));
        if (*d.status) a->setStatusTip(text(d.status));
        if (*d.image) a->setIcon(menuIcon(text(d.image)));
        if (*d.member) members_.insert(text(d.member), a);
        items_.push_back(a);
    }
    items_.front()->setProperty("highlighted", true);  // "VL2011"
    if (QAction* design = members_.value(QStringLiteral("MenuAbilDesRep"))) design->setCheckable(true);
    oMenu1->setItems(topLevel);
}

void TForm1::disableItemsWithoutForm() {
    for (int i = 0; i < kMenuSize; ++i)
        if (!itemHasForm(i)) items_[i]->setEnabled(false);
}

QAction* TForm1::menuMember(const QString& member) { return members_.value(member); }

void TForm1::setMenuStyle(int style) {
    if (style < 0 || style >= kMenuStyleCount) style = kDefaultMenuStyle;
    menuStyle_ = style;
    oMenu1->setLook(style);
}

void TForm1::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The background picture: a blue bar with a lighter upper half.
    const QRect r = rect();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x3c, 0x78, 0xd2));
    g.setColorAt(0.42, QColor(0x1d, 0x4f, 0xa8));
    g.setColorAt(0.43, QColor(0x12, 0x3f, 0x92));
    g.setColorAt(1, QColor(0x0a, 0x2a, 0x6c));
    p.fillRect(r, g);
}

void TForm1::keyPressEvent(QKeyEvent* e) {
    // Escape closes dialogs, not the program.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    kit::TForm::keyPressEvent(e);
}

// --- events ------------------------------------------------------------------------

bool TForm1::FormInitialize(QObject*) {
    SETFORMSHAPE(this, kit::ResolvePath(QStringLiteral("Resource\\Sagoma1.bmp")), qRgb(0, 0, 0));
    const bool logged = g_login ? g_login(*this) : RunLogin(*this);
    if (!logged) {
        Close(kit::mrCancel);
        return false;
    }
    disableItemsWithoutForm();
    setWindowTitle(windowTitle() + QStringLiteral(" - Operatore : ") + common::COPERATORE());
    const kit::TIni ini = kit::VelmarisIni();
    if (QAction* design = menuMember(QStringLiteral("MenuAbilDesRep")))
        design->setChecked(ini.Read(kit::VelmarisKeys::ReportDesign));
    common::setLTRACCIATOFR3(ini.Read(kit::VelmarisKeys::ReportFr3));
    const long long style = ini.Read(kit::VelmarisKeys::MenuStile).toLongLong();
    setMenuStyle(style >= 0 && style < kMenuStyleCount ? static_cast<int>(style) : kDefaultMenuStyle);
    return true;
}

bool TForm1::FormClose(QObject*) {
    xbase::Engine::global().deleteRunIndexFiles([this](const std::string& file) {
        const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(file))).fileName();
        setWindowTitle(text(kClosingCaption) + name);
    });
    kit::closeOpenTables();
    return true;  // nothing vetoes the close
}

void TForm1::FormLButtonDown(QObject*, int x, int y) { dragWindow(this, mapToGlobal(QPoint(x, y))); }

void TForm1::Menu1Item1Click(QObject*) {
    const QUrl url = QUrl::fromLocalFile(kit::ResolvePath(QStringLiteral("Help\\VL2011.chm")));
    // A missing file is the desktop's business: no message of ours.
    if (g_open)
        g_open(url);
    else
        QDesktopServices::openUrl(url);
}

namespace {

// The owner is a thin bar at the top of the screen; a dialog centred on it
// would cover it. Placed when shown, once the dialog has its own size.
class CentreOnScreen : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::Show && w)
            if (QScreen* s = w->screen()) w->move(s->availableGeometry().center() - w->rect().center());
        return false;
    }
};

void centreOnScreen(QWidget* dialog) { dialog->installEventFilter(new CentreOnScreen(dialog)); }

}  // namespace

void TForm1::MenuPrintClick(QObject*) {
    QPrintDialog oPrintDlg1(printer_.get(), this);
    oPrintDlg1.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    oPrintDlg1.setPrintRange(QAbstractPrintDialog::CurrentPage);  // "all pages" is not preselected
    if (g_printRun) {
        g_printRun(oPrintDlg1);
        return;
    }
    centreOnScreen(&oPrintDlg1);
    oPrintDlg1.exec();
}

void TForm1::MenuPagClick(QObject*) {
    QPageSetupDialog oPageSetupDlg1(printer_.get(), this);
    if (g_pageRun) {
        g_pageRun(oPageSetupDlg1);
        return;
    }
    centreOnScreen(&oPageSetupDlg1);
    oPageSetupDlg1.exec();
}

void TForm1::MenuPosArcClick(QObject*) {
    PosizioneArchivi form(*this, this);
    form.ShowModal();
}

void TForm1::ArchivioMagaClick(QObject*) {
    warehouse::Magazzino form(this);
    form.ShowModal();
}

void TForm1::ImportaMetelClick(QObject*) {
    warehouse::ImportaMetel form(this);
    form.ShowModal();
}

void TForm1::MenuMovClick(QObject*) {
    warehouse::Movimenti form(this);
    form.ShowModal();
}

void TForm1::MenuAzClick(QObject*) {
    masterdata::RagioneSociale form(this);
    form.ShowModal();
}

void TForm1::MenuCliClick(QObject*) {
    masterdata::Anagrafe form(this);
    form.ShowModal();
}

void TForm1::MenuTabServClick(QObject*) {
    masterdata::Tabelle form(this);
    form.ShowModal();
}

void TForm1::MenuTabParClick(QObject*) {
    masterdata::ArchivioServizio form(this);
    form.ShowModal();
}

void TForm1::MenuBackupClick(QObject*) {
    Backup form(this);
    form.ShowModal();
}

void TForm1::MenuCompattaClick(QObject*) {
    Compatta form(this);
    form.ShowModal();
}

void TForm1::MenuCancellaClick(QObject*) {
    CancellaArchivi form(this);
    form.ShowModal();
}

void TForm1::MenuOperatoriClick(QObject*) {
    Operatori form(this);
    form.ShowModal();
}

void TForm1::MenuDirittiClick(QObject*) {
    About form(this);
    form.ShowModal();
}

void TForm1::MenuGesRepClick(QObject*) {
    // Owned by whichever window is active.
    GestioneReports form(this, QApplication::activeWindow());
    form.ShowModal();
}

void TForm1::MenuAbilDesRepClick(QObject*) {
    QAction* design = menuMember(QStringLiteral("MenuAbilDesRep"));
    if (!common::LTRACCIATOFR3()) {
        kit::MSGALERT(QStringLiteral("La funzione si può abilitare solo nella modalità 'Usa Tracciato FR3'\n"
                                     "<Gestione Report->Gestione Tracciati>"),
                      QStringLiteral("ATTENZIONE!!"), this);
        return;
    }
    design->setChecked(!design->isChecked());
    kit::TIni ini = kit::VelmarisIni();
    ini.Write(kit::VelmarisKeys::ReportDesign, design->isChecked());
}

void TForm1::MenuChiudiClick(QObject*) { Close(kit::mrOk); }

}  // namespace shell
