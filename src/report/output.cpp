/*
 * Sends a prepared report's sheets to a PDF file or a printer. Both paths walk the sheets in order
 * and draw them through paintPage(), which the printing path reaches by way of paintOnPage() when
 * the user has chosen a page. The PDF is first built in memory, then goes through setPdfInfo() for
 * its document information, and only the finished bytes reach the disk. Failures come back as
 * false or nullopt, with the reason in the optional `error`.
 */
#include "report/output.h"

// qpdf's smart pointers are std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>

#include "report/language.h"
#include "report/printsetup.h"

namespace report {

namespace {

// A landscape sheet is given as its portrait size plus an orientation: 297 x 210 becomes 210 x 297
// with Landscape. An invalid size falls back to A4. The zero margins put the painter's origin at
// the sheet's corner, where paintPage() expects it.
QPageLayout layoutOf(const PreparedPage& page) {
    QSizeF s = page.size.isValid() ? page.size : QSizeF(210, 297);
    const bool landscape = s.width() > s.height();
    if (landscape) s.transpose();
    return QPageLayout(QPageSize(s, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

void paintOnPage(QPainter& p, const PreparedPage& page, const QPageLayout& chosen, double dpi) {
    const QSizeF sheet = page.size.isValid() ? page.size : QSizeF(210, 297);
    const QRectF contents = QRectF(QPointF(0, 0), sheet).marginsRemoved(page.margins);
    const QRectF area = chosen.paintRect(QPageLayout::Millimeter);
    // Nothing to place or nowhere to place it: the sheet stays blank, and the divisions below
    // never see a zero size.
    if (contents.isEmpty() || area.isEmpty()) return;
    // Contents 190 mm wide on an area 170 mm wide give 170 / 190 = 0.89; the 1.0 in the list keeps
    // small contents from being enlarged.
    const double scale = std::min({1.0, area.width() / contents.width(), area.height() / contents.height()});
    const double k = dpi / 25.4;  // device pixels per millimetre
    p.save();
    // Set before the transforms, so it is in plain device pixels: whatever paintPage() draws
    // beyond the chosen margins is cut.
    p.setClipRect(QRectF(area.left() * k, area.top() * k, area.width() * k, area.height() * k));
    // The transform set last applies first: the contents' corner moves to the origin, is scaled
    // there, then moves to the chosen margin's corner. In another order the offsets would be
    // scaled wrongly.
    p.translate(area.left() * k, area.top() * k);
    p.scale(scale, scale);
    p.translate(-contents.left() * k, -contents.top() * k);
    paintPage(p, page);
    p.restore();
}

namespace {

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

}  // namespace

std::optional<QByteArray> setPdfInfo(const QByteArray& pdf, const PdfInfo& info, QString* error) {
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        // qpdf reads from this memory without copying it, so `pdf` has to stay alive as long as
        // `q`.
        q.processMemoryFile("report", pdf.constData(), static_cast<size_t>(pdf.size()));
        QPDFObjectHandle trailer = q.getTrailer();
        QPDFObjectHandle dict = trailer.getKey("/Info");
        // A missing key reads as a null object, which is no dictionary either. An existing
        // dictionary is kept, with its other entries.
        if (!dict.isDictionary()) {
            dict = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", dict);
        }
        dict.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(info.title.toStdString()));
        dict.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(info.author.toStdString()));
        dict.replaceKey("/Subject", QPDFObjectHandle::newUnicodeString(info.subject.toStdString()));
        dict.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(info.creator.toStdString()));
        QPDFWriter w(q);
        w.setOutputMemory();
        w.write();
        std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(b->getBuffer()), static_cast<qsizetype>(b->getSize()));
    } catch (const std::exception& e) {
        setError(error, tx("output.pdfInfo").arg(QString::fromLocal8Bit(e.what())));
        return std::nullopt;
    }
}

bool writePdf(const PreparedReport& report, const QString& file, const PdfInfo& info, QString* error) {
    if (report.pages.empty()) {
        setError(error, tx("output.noPages"));
        return false;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // This block ends before the buffer is read, so the painter and then the writer are gone
        // and the PDF is complete.
        QPdfWriter w(&buffer);
        // The resolution at which line breaks are measured, so the text comes out as wide as it
        // was when it was broken.
        w.setResolution(1200);
        w.setTitle(info.title);
        w.setCreator(info.creator);
        w.setPageLayout(layoutOf(report.pages.front()));
        QPainter p;
        if (!p.begin(&w)) {
            setError(error, tx("output.pdfWrite").arg(file));
            return false;
        }
        for (size_t i = 0; i < report.pages.size(); ++i) {
            // begin() has already opened the first page. A layout takes effect with the next page,
            // so it is set before newPage().
            if (i > 0) {
                w.setPageLayout(layoutOf(report.pages[i]));
                w.newPage();
            }
            paintPage(p, report.pages[i]);
        }
        p.end();
    }
    std::optional<QByteArray> pdf = setPdfInfo(buffer.data(), info, error);
    if (!pdf) return false;
    QSaveFile out(file);
    // The tests stop at the first failure; without a successful commit() the temporary file is
    // dropped and an existing `file` stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(*pdf) != pdf->size() || !out.commit()) {
        setError(error, tx("output.pdfWrite").arg(file) + QStringLiteral(": ") + out.errorString());
        return false;
    }
    return true;
}

bool printPrepared(const PreparedReport& report, QPrinter& printer, int copies, QString* error) {
    if (report.pages.empty()) {
        setError(error, tx("output.noPages"));
        return false;
    }
    copies = std::max(1, copies);
    // A PDF file gets its copies from us; a real printer makes them itself.
    const bool ours = printer.outputFormat() == QPrinter::PdfFormat || !printer.supportsMultipleCopies();
    // With two copies of three sheets made here, the loop below paints 1 2 3 1 2 3.
    printer.setCopyCount(ours ? 1 : copies);
    // Puts the origin at the paper's corner instead of the printable area's, as both painting
    // functions assume.
    printer.setFullPage(true);
    // The page "Imposta Pagina" chose, for every sheet; else each sheet's own paper.
    const std::optional<QPageLayout> chosen = printSetup().page;
    printer.setPageLayout(chosen ? *chosen : layoutOf(report.pages.front()));
    QPainter p;
    if (!p.begin(&printer)) {
        setError(error, tx("output.printer"));
        return false;
    }
    // Spans all copies: a later copy starts on a new page, but no empty page comes before the very
    // first sheet.
    bool first = true;
    for (int c = 0; c < (ours ? copies : 1); ++c) {
        for (const PreparedPage& page : report.pages) {
            if (!first) {
                if (!chosen) printer.setPageLayout(layoutOf(page));
                if (!printer.newPage()) {
                    p.end();
                    setError(error, tx("output.printer"));
                    return false;
                }
            }
            first = false;
            if (chosen)
                paintOnPage(p, page, *chosen, printer.resolution());
            else
                paintPage(p, page);
        }
    }
    if (!p.end()) {
        setError(error, tx("output.printer"));
        return false;
    }
    return true;
}

}  // namespace report
