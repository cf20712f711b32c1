// The outputs of a prepared report: when the after-print signal fires, the
// preview window's buttons, the designer, and the engine's own texts.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "fixture.h"
#include "report/designer.h"
#include "report/output.h"
#include "report/preview.h"
#include "report/printsetup.h"

using namespace reporttest;

namespace {

using support::whenShown;

// Prepares one report in a known state: 30 articles in three categories of ten, read in category
// order, with a new page for each group. The resulting three pages are the base of the page counts
// expected below, so a change to the rows or to newPage changes those figures too.
class Outputs : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        makeArticles(articles(30, 10));
        ds_ = open(QStringLiteral("ARTICOLI.DBF"));
        // With the records in category order, the ten of one category follow each other and make
        // one group, hence one page.
        ds_->CreateOrder(QStringLiteral("CATEG"));
        ASSERT_TRUE(r_.loadFromFile(templatePath(QStringLiteral("Elenco.Fr3"))));
        r_.addDataSet(ds_);
        r_.setVariable(QStringLiteral("TITOLO"), QString());
        r_.editLayout().pages[0].data[0].groups[0].newPage = true;  // three pages
    }

    // The print dialog: accepted with a PDF file as the printer, or cancelled.
    void dialogPrintsTo(const QString& pdf) {
        report::Report::setPrintDialog([this, pdf](QPrinter& p, QWidget*) {
            // Counted before the path is looked at, so a cancelled dialog counts like an accepted
            // one and a case can tell that the dialog did come up.
            ++dialogs_;
            if (pdf.isEmpty()) return false;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        });
    }

    // Text that is not a number becomes 0, so a PDF whose page count cannot be read fails the
    // comparison with 3, 6 or 9.
    int pagesOf(const QString& pdf) { return pdfInfo(pdf).value(QStringLiteral("Pages")).toInt(); }

    report::Report r_;
    // Not owned here: the fixture holds the data sets it opens, and this pointer only gives the
    // tests access to theirs.
    kit::TDbfDataSet* ds_ = nullptr;
    int dialogs_ = 0;
};

enum class Action {
    PreviewClosed, PreviewPrinted, PreviewPrintCancelled, PreviewExported, Exported, Designed,
    PrintedWithDialog, PrintCancelled, PrintedToPrinter
};

// One way of using the report and what it must leave behind. The name becomes the last part of the
// test's name, so it has to be unique among the cases and made of letters and digits only.
struct SignalCase {
    const char* name;
    Action action;
    int signals_;  // afterPrint emissions
    int pages;     // of the printed PDF; 0: none printed
};

class AfterPrint : public Outputs, public ::testing::WithParamInterface<SignalCase> {};

// Takes the report through one outlet per case, counts the afterPrint emissions, then looks for
// the file that only a print writes. The checks after the switch are shared, so a new action needs
// just its branch and its row in the table.
TEST_P(AfterPrint, FiresOnlyAfterARealPrint) {
    const SignalCase& c = GetParam();
    // Prints and exports go to different files, so an export cannot be mistaken for a print when
    // the checks at the end look for this one.
    const QString printed = file(QStringLiteral("stampante.pdf"));
    const QString exported = file(QStringLiteral("esportato.pdf"));
    // A counter and not a flag: two or three copies must still give one emission, and a signal
    // fired once per copy would show as 2 or 3.
    int spy = 0;
    QObject::connect(&r_, &report::Report::afterPrint, [&] { ++spy; });
    r_.previewOptions.buttons = 1033;
    switch (c.action) {
        case Action::PreviewClosed:
            // The callback is registered before preview() is called, because it has to act on the
            // window while that call is running; closing the window there lets preview() return.
            whenShown<report::PreviewWindow>([](report::PreviewWindow* w) { w->action(QStringLiteral("close"))->trigger(); });
            r_.preview();
            break;
        case Action::PreviewPrinted:
        case Action::PreviewPrintCancelled:
            // Both cases share the steps and differ in the path alone: an empty one makes the
            // dialog answer as cancelled. In either case it must have been opened exactly once.
            dialogPrintsTo(c.action == Action::PreviewPrinted ? printed : QString());
            whenShown<report::PreviewWindow>([](report::PreviewWindow* w) {
                w->action(QStringLiteral("print"))->trigger();
                w->reject();
            });
            r_.preview();
            EXPECT_EQ(dialogs_, 1);
            break;
        case Action::PreviewExported:
            // Stands in for the file dialog: it checks the name proposed to the user and answers
            // with the path to write. The export must then hold all three pages while the signal
            // count stays at 0.
            report::Report::setSaveDialog([&](QWidget*, const QString& suggested) {
                EXPECT_EQ(suggested, QStringLiteral("Elenco articoli.pdf"));
                return exported;
            });
            whenShown<report::PreviewWindow>([](report::PreviewWindow* w) {
                w->action(QStringLiteral("export"))->trigger();
                w->reject();
            });
            r_.preview();
            EXPECT_EQ(pagesOf(exported), 3);
            break;
        case Action::Exported:
            // A failed assertion leaves the test at once, so the checks after the switch run only
            // when the export succeeded.
            ASSERT_TRUE(r_.exportPdf(exported));
            break;
        case Action::Designed:
            whenShown<report::DesignerWindow>([](report::DesignerWindow* w) { w->reject(); });
            r_.design();
            break;
        case Action::PrintedWithDialog:
            dialogPrintsTo(printed);
            // The argument is the number of copies, and they end up in the one PDF: three pages
            // twice make the 6 of the table.
            EXPECT_TRUE(r_.print(2));
            break;
        case Action::PrintCancelled:
            dialogPrintsTo({});
            EXPECT_FALSE(r_.print(2));
            break;
        case Action::PrintedToPrinter: {
            // A printer set to PDF beforehand is handed straight to printTo(), so no dialog takes
            // part. Three copies of three pages give 9.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            EXPECT_TRUE(r_.printTo(printer, 3));
            break;
        }
    }
    EXPECT_EQ(spy, c.signals_);
    if (c.pages > 0) {
        EXPECT_EQ(pagesOf(printed), c.pages);
    } else {
        // With no print expected the file must not exist at all; an empty or partial one would
        // fail here too.
        EXPECT_FALSE(QFile::exists(printed));
    }
    // No message box may come up, except that the export from the preview is allowed to show one;
    // whether it does is left open here.
    EXPECT_TRUE(boxes_.shown.empty() || c.action == Action::PreviewExported);
}

// The page figures are the report's three pages times the copies, 3, 6 and 9, while the signal
// count stays at 1 for each real print, however many copies it makes.
INSTANTIATE_TEST_SUITE_P(
    Cases, AfterPrint,
    ::testing::Values(SignalCase{"PreviewClosed", Action::PreviewClosed, 0, 0},
                      SignalCase{"PreviewPrinted", Action::PreviewPrinted, 1, 3},
                      SignalCase{"PreviewPrintCancelled", Action::PreviewPrintCancelled, 0, 0},
                      SignalCase{"PreviewExported", Action::PreviewExported, 0, 0},
                      SignalCase{"Exported", Action::Exported, 0, 0}, SignalCase{"Designed", Action::Designed, 0, 0},
                      SignalCase{"PrintedWithDialogTwoCopies", Action::PrintedWithDialog, 1, 6},
                      SignalCase{"PrintCancelled", Action::PrintCancelled, 0, 0},
                      SignalCase{"PrintedToPrinterThreeCopies", Action::PrintedToPrinter, 1, 9}),
    [](const auto& param) { return std::string(param.param.name); });

// The checks run inside the callback, while the window is open. What must outlive the window is
// copied into the two lists and compared after preview() has returned.
TEST_F(Outputs, PreviewShowsTheButtonsAskedForAndMovesBetweenPages) {
    r_.previewOptions.buttons = 1033;
    QStringList shown, pagesSeen;
    whenShown<report::PreviewWindow>([&](report::PreviewWindow* w) {
        for (const char* n : {"print", "export", "first", "prior", "next", "last", "zoomIn", "zoomOut", "fitWidth",
                              "fitPage", "close"})
            if (w->action(QLatin1String(n))->isVisible()) shown << QLatin1String(n);
        // The path through the three pages is 1, next to 2, last to 3, first back to 1. The
        // buttons are tested at the ends, where there is no page to move to: prior on page 1 and
        // next on page 3.
        pagesSeen << w->pageText();
        EXPECT_FALSE(w->action(QStringLiteral("prior"))->isEnabled());
        w->action(QStringLiteral("next"))->trigger();
        pagesSeen << w->pageText();
        w->action(QStringLiteral("last"))->trigger();
        pagesSeen << w->pageText();
        EXPECT_FALSE(w->action(QStringLiteral("next"))->isEnabled());
        w->action(QStringLiteral("first"))->trigger();
        pagesSeen << w->pageText();
        w->reject();
    });
    r_.preview();
    // Zoom is there whatever the site asked for.
    EXPECT_EQ(shown, (QStringList{"print", "export", "first", "prior", "next", "last", "zoomIn", "zoomOut", "fitWidth",
                                  "fitPage", "close"}));
    EXPECT_EQ(pagesSeen, (QStringList{"Pagina 1 di 3", "Pagina 2 di 3", "Pagina 3 di 3", "Pagina 1 di 3"}));
}

TEST_F(Outputs, PreviewZoomsFitsAndTurnsPagesFromTheKeyboard) {
    r_.previewOptions.buttons = 1033;
    whenShown<report::PreviewWindow>([&](report::PreviewWindow* w) {
        report::PageView* v = w->view();
        w->action(QStringLiteral("fitPage"))->trigger();
        // Fitting the whole page comes first to give the value that the fit to the width is
        // compared with.
        const double page = v->zoom();
        w->action(QStringLiteral("fitWidth"))->trigger();
        EXPECT_GT(v->zoom(), page) << "a portrait sheet is wider at its width than whole";
        w->action(QStringLiteral("zoomIn"))->trigger();
        const double in = v->zoom();
        w->action(QStringLiteral("zoomOut"))->trigger();
        w->action(QStringLiteral("zoomOut"))->trigger();
        // Each step changes the zoom by a factor of 1.25. One step in and two out end one step
        // below the start: from 1.00 to 1.25, back to 1.00, then 0.80, and 0.80 * 1.25 * 1.25 is
        // the 1.25 noted in between. The tolerance absorbs floating-point rounding.
        EXPECT_NEAR(v->zoom() * 1.25 * 1.25, in, 1e-9);
        // The label shows the zoom as a whole percentage, so 0.8 reads as "80 %".
        EXPECT_EQ(w->zoomText(), QStringLiteral("%1 %").arg(qRound(v->zoom() * 100)));
        EXPECT_EQ(w->action(QStringLiteral("next"))->shortcut(), QKeySequence(Qt::Key_PageDown));
        EXPECT_EQ(w->action(QStringLiteral("print"))->shortcut(), QKeySequence(QKeySequence::Print));
        w->reject();
    });
    r_.preview();
}

TEST_F(Outputs, PageViewRendersTheSheetAtTheZoom) {
    // The pages exist only once prepare() has succeeded, so the test stops here rather than index
    // an empty list.
    ASSERT_TRUE(r_.prepare());
    const report::PreparedPage& page = r_.prepared().pages[0];
    const QImage small = report::PageView::render(page, 50);
    const QImage large = report::PageView::render(page, 100);
    // The second argument of render() is the resolution in dots per inch, and the sheet is A4 in
    // millimetres: 210 / 25.4 * 50 gives 413 pixels across, 297 / 25.4 * 100 gives 1169 down.
    EXPECT_EQ(small.width(), qRound(210 / 25.4 * 50));
    EXPECT_EQ(large.height(), qRound(297 / 25.4 * 100));
    // Something is drawn, and not all of it in black.
    int dark = 0;
    // Every second pixel of every second row is enough to tell a drawn page from a blank one; each
    // comparison adds 1 for a dark pixel and 0 for a light one.
    for (int y = 0; y < large.height(); y += 2)
        for (int x = 0; x < large.width(); x += 2) dark += qGray(large.pixel(x, y)) < 128;
    EXPECT_GT(dark, 100);
}

// The leftmost and rightmost columns of an image with something dark in a band of rows.
std::pair<int, int> inkColumns(const QImage& img, int top, int bottom) {
    // These starting values mark a band without ink: an image 800 pixels wide gives {800, -1}.
    // Callers can therefore test the second value for being below 0.
    int first = img.width(), last = -1;
    // The band is cut to the image, and its bottom row is not part of it, so rows computed from
    // millimetres may lie past the edges.
    for (int y = std::max(0, top); y < std::min(img.height(), bottom); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// A value longer than its box is cut at the box's edge, not drawn over the
// next column; a box that asks to wrap keeps it all, on more lines.
TEST(Clipping, TextStaysInsideItsBox) {
    report::Report r;
    const int page = r.addPage(QStringLiteral("A4"));
    const QString lengthy = QStringLiteral("INTERRUTTORE MAGNETOTERMICO DIFFERENZIALE 4 POLI 40A");
    r.addText(page, QRectF(0, 0, 30, 6), lengthy)->wrap = false;
    // Placed 20 mm down, clear of the first box that ends at 6 mm, so each can be examined in a
    // band of rows of its own.
    report::ReportObject* wrapped = r.addText(page, QRectF(0, 20, 30, 40), lengthy);
    wrapped->wrap = true;
    ASSERT_TRUE(r.prepare()) << r.errorText().toStdString();
    const report::PreparedPage& sheet = r.prepared().pages[0];
    const double dpi = 150;
    // Pixels per millimetre, about 5.9 at 150 dots per inch; the 30 mm box is thus about 177
    // pixels wide.
    const double k = dpi / 25.4;
    const QImage img = report::PageView::render(sheet, dpi);
    // Objects are placed from the corner inside the margins, while the image shows the whole
    // sheet, so the margins are added to each position.
    const QMarginsF m = r.layout().pages[0].margins;
    const int boxRight = qRound((m.left() + 30) * k);
    const auto [from, to] = inkColumns(img, qRound(m.top() * k), qRound((m.top() + 6) * k));
    // Checked first because a blank band gives -1, which would satisfy the limit on the right edge
    // below.
    ASSERT_GE(to, 0) << "something is drawn";
    EXPECT_LE(to, boxRight) << "the cut value ends at its box";
    EXPECT_GE(from, qRound(m.left() * k) - 1);
    const auto [wfrom, wto] = inkColumns(img, qRound((m.top() + 20) * k), qRound((m.top() + 60) * k));
    EXPECT_LE(wto, boxRight);
    EXPECT_GT(sheet.items[1].lines.size(), 1) << "wrapped over several lines";
    // A wrapped line may break at a space, so the spaces are dropped on both sides and the
    // remaining characters compared. The text is copied first, since remove() changes the string
    // it is called on.
    EXPECT_EQ(sheet.items[1].lines.join(QString()).remove(QLatin1Char(' ')), QString(lengthy).remove(QLatin1Char(' ')));
}

// With a page chosen in "Imposta Pagina", a sheet's contents go inside the
// chosen margins, scaled down only when they do not fit.
TEST(ChosenPage, ContentsGoInsideTheChosenMargins) {
    report::Report r;
    const int page = r.addPage(QStringLiteral("A4"));
    // Margins of 20 mm leave 170 x 257 mm of contents on an A4 sheet; these are the figures the
    // expected scales start from.
    r.editLayout().pages[0].margins = QMarginsF(20, 20, 20, 20);
    report::ReportObject* block = r.addText(page, QRectF(0, 0, 170, 10), QString());
    block->fill = Qt::black;  // a black bar across the whole contents' width
    ASSERT_TRUE(r.prepare()) << r.errorText().toStdString();
    QTemporaryDir tmp;
    // A4 with 5 mm margins has room for 200 x 287 mm, so 170 x 257 keeps its size. A5 leaves 138 x
    // 200: the width would allow 138 / 170 = 0.81, the height only 200 / 257 = 0.78, and the
    // smaller one counts, which makes the bar about 132 mm wide.
    const struct {
        QPageSize::PageSizeId paper;
        double left, width;  // where the bar lands, mm
    } cases[] = {
        {QPageSize::A4, 5, 170},                // fits at actual size: moved to the chosen margin
        {QPageSize::A5, 5, 170 * 200 / 257.0},  // A5, 200 mm tall inside its margins: scaled by 200 / 257
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.paper));
        report::PrintSetup setup;
        setup.page = QPageLayout(QPageSize(c.paper), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
        report::setPrintSetup(setup);
        const QString pdf = tmp.filePath(QStringLiteral("p.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const bool printed = r.printTo(printer, 1);
        // The setup is shared by the whole process, so it is put back before the assertion: a
        // failure there would otherwise leave the chosen page in force for later tests.
        report::setPrintSetup({});
        ASSERT_TRUE(printed) << r.errorText().toStdString();
        const QSizeF paper = QPageSize(c.paper).size(QPageSize::Millimeter);
        EXPECT_NEAR(printer.pageLayout().fullRect(QPageLayout::Millimeter).width(), paper.width(), 0.5);
        // Where the bar lands, by the same placement drawn on an image of the paper.
        QImage img(qRound(paper.width() * 4), qRound(paper.height() * 4), QImage::Format_RGB32);
        img.fill(Qt::white);
        // 4000 dots per metre are 4 pixels per millimetre, the scale used for the image size, for
        // the resolution given to paintOnPage() and for turning columns back into millimetres.
        img.setDotsPerMeterX(qRound(4000.0));
        img.setDotsPerMeterY(qRound(4000.0));
        QPainter p(&img);
        report::paintOnPage(p, r.prepared().pages[0], *setup.page, 4 * 25.4);
        // Painting has to be finished before the pixels are read.
        p.end();
        const auto [from, to] = inkColumns(img, 0, img.height());
        EXPECT_NEAR(from / 4.0, c.left, 0.6);
        // The last column belongs to the bar, hence the + 1: on A4 columns 20 to 699 mean 5 mm
        // from the left and 700 / 4 - 5 = 170 mm of width.
        EXPECT_NEAR((to + 1) / 4.0 - from / 4.0, c.width, 0.8);
    }
}

// ---------------------------------------------------------------- designer

class Designer : public Outputs {
protected:
    // Saves the template into the test's own folder and loads it again from there, so that saving
    // in the designer writes to this copy. Compression is switched on before saving, as the first
    // test checks that an edit keeps it.
    void SetUp() override {
        Outputs::SetUp();
        QDir().mkpath(file(QStringLiteral("Report")));
        path_ = file(QStringLiteral("Report/Elenco.Fr3"));
        r_.setCompressed(true);
        ASSERT_TRUE(r_.saveToFile(path_));
        ASSERT_TRUE(r_.loadFromFile(path_));
    }
    QByteArray stored() const {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString path_;
};

TEST_F(Designer, EditedTemplateIsPreparedAgainAndSavedBackCompressed) {
    // Both start at the value that fails, so a callback that did not run cannot pass for a
    // success.
    bool refreshed = false, saved = false;
    QString preparedText;
    whenShown<report::DesignerWindow>([&](report::DesignerWindow* w) {
        QString text = w->editor()->toPlainText();
        text.replace(QStringLiteral("Elenco articoli per categoria"), QStringLiteral("Listino per categoria"));
        w->editor()->setPlainText(text);
        refreshed = w->refresh();
        // Read between refresh() and save(), which shows that the edit reaches the prepared pages
        // before it is stored. The check for no pages guards the index in case the refresh failed.
        preparedText = r_.prepared().pages.empty() ? QString() : r_.prepared().pages[0].text();
        saved = w->save();
        w->reject();
    });
    r_.design();
    EXPECT_TRUE(refreshed);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(preparedText.contains(QStringLiteral("Listino per categoria")));
    const QByteArray data = stored();
    EXPECT_TRUE(report::isCompressed(data));
    EXPECT_TRUE(report::templateXml(data)->contains("Listino per categoria"));
    // Once the edit is saved, closing the window has nothing to ask.
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(Designer, ABrokenEditIsNeitherShownNorSavedAndClosingAsks) {
    // The stored bytes are kept to show that the refused save did not touch the file.
    const QByteArray before = stored();
    bool refreshed = true, saved = true;
    QString status;
    whenShown<report::DesignerWindow>([&](report::DesignerWindow* w) {
        w->editor()->setPlainText(QStringLiteral("<Report><Page><Banda/></Page></Report>"));
        refreshed = w->refresh();
        status = w->status();
        saved = w->save();
        w->reject();  // asks; the script answers no
    });
    // The answer is given ahead because the question comes up inside design(), when the callback
    // closes the window with the edit still unsaved.
    boxes_.answer(0);
    r_.design();
    EXPECT_FALSE(refreshed);
    EXPECT_FALSE(saved);
    EXPECT_EQ(status, QStringLiteral("Tracciato non valido, riga 1: elemento sconosciuto <Banda> in <Page>"));
    EXPECT_EQ(stored(), before);
    // Exactly one box, the question on closing: the failed refresh and the refused save report
    // through the status line or their result instead.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Il tracciato è stato modificato. Salvare le modifiche?"));
}

// ---------------------------------------------------------------- language

TEST_F(ReportTest, InstallationLanguageFileHoldsEveryTextOfTheEngine) {
    QString error;
    ASSERT_TRUE(report::loadLanguage(QStringLiteral(REPORT_INSTALLATION_DIR "/Lingua/Italian.xml"), &error))
        << error.toStdString();
    // After the load tx() gives the text in force and builtinText() the one in the program; a
    // wording changed on one side only fails with the id of the text.
    for (const QString& id : report::languageIds())
        EXPECT_EQ(report::tx(id.toLatin1().constData()), report::builtinText(id)) << id.toStdString();
}

TEST_F(Outputs, TextsComeFromTheInstallationsLanguageFileAndFallBackToTheBuiltIn) {
    QDir().mkpath(file(QStringLiteral("lingua")));
    QFile f(file(QStringLiteral("lingua/ITALIAN.XML")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds a single text, so the print button shows the new wording while the close
    // button shows the built-in one.
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Lingua><Testo id=\"preview.print\">Stampa ora</Testo></Lingua>\n");
    // Closed before loading, so that the buffered text is on disk when the file is read.
    f.close();
    ASSERT_TRUE(report::loadLanguage());
    QString print, close;
    whenShown<report::PreviewWindow>([&](report::PreviewWindow* w) {
        print = w->action(QStringLiteral("print"))->text();
        close = w->action(QStringLiteral("close"))->text();
        w->reject();
    });
    r_.preview();
    EXPECT_EQ(print, QStringLiteral("Stampa ora"));
    EXPECT_EQ(close, QStringLiteral("Chiudi"));

    // A load that fails also drops the texts loaded earlier: the print text goes back from "Stampa
    // ora" to the built-in "Stampa".
    EXPECT_FALSE(report::loadLanguage(file(QStringLiteral("manca.xml"))));
    EXPECT_EQ(report::tx("preview.print"), QStringLiteral("Stampa"));
}

}  // namespace
