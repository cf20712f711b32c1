/*
 * Drives scanners through SANE: lists and selects devices, reads and sets their options, acquires
 * an image and writes it to a file or the clipboard. Each public operation that needs a device
 * opens its own Session, which closes the device and SANE when it goes out of scope. An
 * acquisition picks the source, applies the pixel type, optionally shows the settings dialog,
 * reads the frames and assembles them into a QImage. The chosen source, the hide flag, the last
 * error and the two dialog replacements are globals without locking, shared by these calls.
 */
#include "staff/scanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstring>
#include <utility>

namespace staff {

namespace {

QString g_source;          // the device chosen in this run
bool g_hideUi = false;
// Cleared at the start of an acquisition and filled where it fails; a cancelled scan leaves it
// empty.
QString g_error;
// When set, this is called in place of the built-in source list.
SourceChoice g_choice;
// When set, this is called in place of the built-in settings dialog.
SourceDialog g_dialog;

// SANE strings may be null; those become empty strings.
QString text(SANE_String_Const s) { return s ? QString::fromUtf8(s) : QString(); }

// SANE open for one operation.
class Session {
public:
    Session() { ok_ = sane_init(nullptr, nullptr) == SANE_STATUS_GOOD; }
    // The device is closed before sane_exit, which ends the use of any handle. If sane_init failed
    // there is nothing to exit.
    ~Session() {
        if (handle_) sane_close(handle_);
        if (ok_) sane_exit();
    }
    // A copy would close the same handle and leave SANE a second time.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    bool ok() const { return ok_; }
    bool open(const QString& device) {
        const QByteArray name = device.toUtf8();
        const SANE_Status st = sane_open(name.constData(), &handle_);
        if (st != SANE_STATUS_GOOD) {
            // A null handle tells the destructor that there is no device to close.
            handle_ = nullptr;
            g_error = QStringLiteral("sorgente %1 non disponibile: %2").arg(device, text(sane_strstatus(st)));
            return false;
        }
        return true;
    }
    SANE_Handle handle() const { return handle_; }

private:
    bool ok_ = false;
    SANE_Handle handle_ = nullptr;
};

// Needs a live Session. The array and its strings belong to SANE, so the texts are copied into
// QStrings that outlive the session.
std::vector<ScanSource> listSources() {
    std::vector<ScanSource> out;
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for network devices as well as local ones.
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return out;
    // The list has no count; a null pointer ends it.
    for (int i = 0; list[i]; ++i)
        out.push_back({text(list[i]->name), text(list[i]->vendor), text(list[i]->model), text(list[i]->type)});
    return out;
}

// SANE fixed-point numbers carry 16 fractional bits: the word 98304 is 1.5.
double fromFixed(SANE_Word w) { return SANE_UNFIX(w); }

// The settable single-valued settings of the device, in its order.
std::vector<ScanOption> readOptions(SANE_Handle h) {
    std::vector<ScanOption> out;
    SANE_Int count = 0;
    // Option 0 holds the number of options, itself included. The loop therefore starts at 1 and
    // stops before count.
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return out;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        // Inactive options have no valid value at the moment, and read-only ones could not be
        // written back.
        if (!d || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) continue;
        ScanOption o;
        o.index = i;
        o.name = text(d->name);
        o.title = text(d->title);
        o.description = text(d->desc);
        switch (d->type) {
            case SANE_TYPE_BOOL: {
                // A larger size means an array of values, which ScanOption does not hold. The
                // continue inside the switch moves on to the next option, so nothing is added.
                if (d->size != sizeof(SANE_Word)) continue;
                SANE_Bool b = SANE_FALSE;
                if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &b, nullptr) != SANE_STATUS_GOOD) continue;
                o.kind = ScanOption::Kind::Bool;
                o.value = b == SANE_TRUE;
                break;
            }
            case SANE_TYPE_INT:
            case SANE_TYPE_FIXED: {
                if (d->size != sizeof(SANE_Word)) continue;  // arrays are left to the device's defaults
                SANE_Word w = 0;
                if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) continue;
                const bool fixed = d->type == SANE_TYPE_FIXED;
                o.kind = fixed ? ScanOption::Kind::Fixed : ScanOption::Kind::Int;
                o.value = fixed ? QVariant(fromFixed(w)) : QVariant(static_cast<int>(w));
                if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
                    const SANE_Range* r = d->constraint.range;
                    o.range = true;
                    o.min = fixed ? fromFixed(r->min) : r->min;
                    o.max = fixed ? fromFixed(r->max) : r->max;
                    // A step of 0 means that the device states no step; the dialog then keeps the
                    // default of its spin box.
                    o.step = fixed ? fromFixed(r->quant) : r->quant;
                } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
                    const SANE_Word* l = d->constraint.word_list;
                    // The first word is the length of the list: {3, 75, 150, 300} gives the
                    // choices 75, 150 and 300.
                    for (SANE_Word k = 1; k <= l[0]; ++k)
                        o.choices << (fixed ? QVariant(fromFixed(l[k])) : QVariant(static_cast<int>(l[k])));
                }
                break;
            }
            case SANE_TYPE_STRING: {
                // One byte more than the device's size, so the text ends in a zero even if the
                // device fills the whole buffer.
                QByteArray buf(d->size + 1, '\0');
                if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, buf.data(), nullptr) != SANE_STATUS_GOOD) continue;
                o.kind = ScanOption::Kind::String;
                o.value = QString::fromUtf8(buf.constData());
                if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list)
                    for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) o.choices << text(*s);
                break;
            }
            default:
                // Buttons and group headings carry no value to show or set.
                continue;
        }
        out.push_back(std::move(o));
    }
    return out;
}

// Writes one value back to the device and tells whether it was accepted. The descriptor is fetched
// again because setting another option may have made this one inactive since it was read.
bool setOption(SANE_Handle h, const ScanOption& o) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, o.index);
    if (!d || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) return false;
    // Starts as a failure, so a kind without a case below would return false.
    SANE_Status st = SANE_STATUS_INVAL;
    switch (o.kind) {
        case ScanOption::Kind::Bool: {
            SANE_Bool b = o.value.toBool() ? SANE_TRUE : SANE_FALSE;
            st = sane_control_option(h, o.index, SANE_ACTION_SET_VALUE, &b, nullptr);
            break;
        }
        case ScanOption::Kind::Int: {
            SANE_Word w = o.value.toInt();
            st = sane_control_option(h, o.index, SANE_ACTION_SET_VALUE, &w, nullptr);
            break;
        }
        case ScanOption::Kind::Fixed: {
            SANE_Word w = SANE_FIX(o.value.toDouble());
            st = sane_control_option(h, o.index, SANE_ACTION_SET_VALUE, &w, nullptr);
            break;
        }
        case ScanOption::Kind::String: {
            QByteArray buf = o.value.toString().toUtf8();
            // SANE takes a string buffer of the option's full size and may write the accepted
            // value back into it. "Gray" needs 5 bytes with its zero, but for an option of size 10
            // it is padded to 10.
            buf.resize(std::max<qsizetype>(buf.size() + 1, d->size), '\0');
            st = sane_control_option(h, o.index, SANE_ACTION_SET_VALUE, buf.data(), nullptr);
            break;
        }
    }
    return st == SANE_STATUS_GOOD;
}

// The pointer leads into the vector passed in and is valid until that vector is changed or
// reassigned.
const ScanOption* findOption(const std::vector<ScanOption>& options, const char* name) {
    for (const ScanOption& o : options)
        if (o.name == QLatin1String(name)) return &o;
    return nullptr;
}

// The device's mode for a pixel-type mask: the first of the named modes it
// offers. Black and white falls back to grey at depth 1 on devices that have
// no line-art mode.
void applyPixelType(SANE_Handle h, int pixelType) {
    // With no type asked for, the device keeps its own mode and depth.
    if (pixelType == kPixelQualsiasi) return;
    std::vector<ScanOption> options = readOptions(h);
    const ScanOption* mode = findOption(options, SANE_NAME_SCAN_MODE);
    QStringList wanted;
    // The names are in order of preference. The default case serves RGB and palette alike: a
    // palette image is scanned in colour and reduced in acquire().
    switch (pixelType) {
        case kPixelBiancoNero: wanted = {QStringLiteral("Lineart"), QStringLiteral("Binary"), QStringLiteral("Halftone"), QStringLiteral("Gray")}; break;
        case kPixelGrigi: wanted = {QStringLiteral("Gray"), QStringLiteral("Grayscale")}; break;
        default: wanted = {QStringLiteral("Color"), QStringLiteral("RGB")}; break;
    }
    QString chosen;
    if (mode) {
        // The outer loop runs over the wanted names, so their order wins over the device's. For
        // black and white, a device listing Color, Gray, Lineart gets Lineart. The device's own
        // spelling is kept, since that is what it expects back.
        for (const QString& w : wanted)
            for (const QVariant& c : mode->choices)
                if (chosen.isEmpty() && c.toString().compare(w, Qt::CaseInsensitive) == 0) chosen = c.toString();
        if (!chosen.isEmpty()) {
            // A copy is changed, leaving the list as it was read.
            ScanOption o = *mode;
            o.value = chosen;
            setOption(h, o);
        }
    }
    // Changing the mode can activate the depth option or alter its choices, so the options are
    // read again. From here on mode points into the old list and must not be used.
    options = readOptions(h);
    if (const ScanOption* depth = findOption(options, SANE_NAME_BIT_DEPTH)) {
        ScanOption o = *depth;
        // Three cases: black and white through a grey mode asks for depth 1, black and white
        // through another mode keeps the current depth, and the rest ask for 8.
        const int want = pixelType == kPixelBiancoNero && chosen.compare(QStringLiteral("Gray"), Qt::CaseInsensitive) == 0
                             ? 1
                             : (pixelType == kPixelBiancoNero ? o.value.toInt() : 8);
        // The depth is set if the device lists it, or if it gives no list at all. A grey-only
        // device with depths 8 and 16 does not list 1, so its depth stays and acquire() makes the
        // image two-coloured afterwards.
        if (o.choices.isEmpty() || o.choices.contains(QVariant(want))) {
            o.value = want;
            setOption(h, o);
        }
    }
}

// One SANE frame: a whole grey or RGB image, or a single colour plane from a three-pass scanner.
struct Frame {
    SANE_Parameters p{};
    QByteArray data;
};

// One sample of a row: depth 1, 8 or 16 (machine byte order), as 0-255.
int sample(const uchar* row, int index, int depth) {
    switch (depth) {
        // Bits are packed from the highest down: sample 10 is in byte 1 at bit 7 - 2 = 5, so a
        // byte of 0x20 there gives 255.
        case 1: return (row[index / 8] >> (7 - index % 8)) & 1 ? 255 : 0;
        case 16: {
            quint16 v = 0;
            // Copied rather than read through a cast pointer, because the row need not be aligned
            // for 16-bit access. The high byte is kept: 0x1234 gives 0x12.
            std::memcpy(&v, row + 2 * index, 2);
            return v >> 8;
        }
        default: return row[index];
    }
}

// Turns the raw frames into one image: 8-bit grey for a single grey frame, RGB otherwise. The
// result is null when there are no frames or no usable size.
QImage assemble(const std::vector<Frame>& frames) {
    if (frames.empty()) return {};
    const SANE_Parameters& first = frames.front().p;
    const int width = first.pixels_per_line;
    int lines = 0;
    for (const Frame& f : frames) {
        const int bpl = f.p.bytes_per_line;
        if (bpl <= 0) return {};
        // The height comes from the bytes received, since a device may not know it beforehand and
        // SANE then reports -1 lines. An incomplete last row is dropped: 2050 bytes at 100 per
        // line give 20 lines.
        const int l = static_cast<int>(f.data.size() / bpl);
        lines = lines == 0 ? l : std::min(lines, l);
    }
    if (width <= 0 || lines <= 0) return {};
    const bool gray = frames.size() == 1 && first.format == SANE_FRAME_GRAY;
    QImage img(width, lines, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    // Separate colour planes each write one channel, so a plane that did not arrive leaves its
    // channel at 0 instead of random memory.
    if (!gray) img.fill(Qt::black);
    for (const Frame& f : frames) {
        const int bpl = f.p.bytes_per_line;
        const auto* base = reinterpret_cast<const uchar*>(f.data.constData());
        for (int y = 0; y < lines; ++y) {
            const uchar* row = base + static_cast<qsizetype>(y) * bpl;
            // Rows are addressed through scanLine because QImage may pad them, while the device's
            // rows have their own length in bpl.
            uchar* out = img.scanLine(y);
            for (int x = 0; x < width; ++x) {
                switch (f.p.format) {
                    case SANE_FRAME_GRAY: {
                        int v = sample(row, x, f.p.depth);
                        if (f.p.depth == 1) v = 255 - v;  // a set bit is black
                        if (gray) {
                            out[x] = static_cast<uchar>(v);
                        } else {
                            for (int c = 0; c < 3; ++c) out[3 * x + c] = static_cast<uchar>(v);
                        }
                        break;
                    }
                    case SANE_FRAME_RGB:
                        // The three samples of a pixel lie side by side: the green of pixel 2 is
                        // sample 3 * 2 + 1 = 7.
                        for (int c = 0; c < 3; ++c) out[3 * x + c] = static_cast<uchar>(sample(row, 3 * x + c, f.p.depth));
                        break;
                    case SANE_FRAME_RED: out[3 * x] = static_cast<uchar>(sample(row, x, f.p.depth)); break;
                    case SANE_FRAME_GREEN: out[3 * x + 1] = static_cast<uchar>(sample(row, x, f.p.depth)); break;
                    case SANE_FRAME_BLUE: out[3 * x + 2] = static_cast<uchar>(sample(row, x, f.p.depth)); break;
                }
            }
        }
    }
    return img;
}

// Reads frames until the last one; empty when cancelled or failed.
std::vector<Frame> readFrames(SANE_Handle h) {
    std::vector<Frame> frames;
    for (;;) {
        // Called again for every frame, as SANE requires for scanners that deliver the colours in
        // separate passes.
        SANE_Status st = sane_start(h);
        if (st != SANE_STATUS_GOOD) {
            // A cancelled scan is the user's choice and leaves no error text.
            if (st != SANE_STATUS_CANCELLED) g_error = QStringLiteral("scansione non avviata: ") + text(sane_strstatus(st));
            sane_cancel(h);
            return {};
        }
        Frame f;
        // Asked after sane_start, when the values are exact; before it they are estimates.
        if (sane_get_parameters(h, &f.p) != SANE_STATUS_GOOD) {
            g_error = QStringLiteral("parametri della scansione non disponibili");
            sane_cancel(h);
            return {};
        }
        // Reserving avoids repeated growth, and is skipped when the height is unknown and reported
        // as -1.
        if (f.p.lines > 0 && f.p.bytes_per_line > 0) f.data.reserve(static_cast<qsizetype>(f.p.lines) * f.p.bytes_per_line);
        QByteArray buf(64 * 1024, '\0');
        for (;;) {
            SANE_Int len = 0;
            // A read may return fewer bytes than the buffer holds, so len decides how much is
            // appended.
            st = sane_read(h, reinterpret_cast<SANE_Byte*>(buf.data()), static_cast<SANE_Int>(buf.size()), &len);
            // The end of the data ends this frame, not necessarily the scan.
            if (st == SANE_STATUS_EOF) break;
            if (st != SANE_STATUS_GOOD) {
                if (st != SANE_STATUS_CANCELLED) g_error = QStringLiteral("scansione interrotta: ") + text(sane_strstatus(st));
                sane_cancel(h);
                return {};
            }
            f.data.append(buf.constData(), len);
        }
        const bool last = f.p.last_frame == SANE_TRUE;
        frames.push_back(std::move(f));
        // Three frames are the most a scan can need, one each for red, green and blue. The limit
        // ends the loop even if the device never marks a last frame.
        if (last || frames.size() >= 3) break;
    }
    // Also called after a complete scan: SANE needs it to bring the device back to idle.
    sane_cancel(h);
    return frames;
}

// The whole acquisition, shared by the image and the clipboard functions. A null image with an
// empty g_error means that the user cancelled; a failure to reach the source or read it leaves a
// text there.
QImage acquire(QWidget* owner, int pixelType) {
    g_error.clear();
    Session s;
    if (!s.ok()) {
        g_error = QStringLiteral("SANE non disponibile");
        return {};
    }
    QString device = g_source;
    if (device.isEmpty()) {
        const std::vector<ScanSource> sources = listSources();
        if (sources.empty()) {
            g_error = QStringLiteral("nessuna sorgente trovata");
            return {};
        }
        // Without a choice the first device found is used for this scan, and g_source stays empty.
        device = sources.front().name;
    }
    if (!s.open(device)) return {};
    // Comes before the options are read for the dialog, so the user sees the settings that belong
    // to this mode and can still change them.
    applyPixelType(s.handle(), pixelType);
    if (!g_hideUi) {
        std::vector<ScanOption> options = readOptions(s.handle());
        const SourceDialog& dialog = g_dialog;
        bool accepted = false;
        if (dialog) {
            accepted = dialog(owner, device, options);
        } else {
            QDialog d(owner);
            d.setWindowTitle(device);
            auto* form = new QFormLayout;
            // One function per row, run after acceptance, copies the widget's value into its
            // option and marks it changed if it differs. Untouched settings are therefore not
            // written to the device.
            std::vector<std::function<void()>> readBack;
            for (ScanOption& o : options) {
                QWidget* w = nullptr;
                // The functions keep this pointer, so the options vector must not grow or shrink
                // before they have run.
                ScanOption* op = &o;
                if (o.kind == ScanOption::Kind::Bool) {
                    auto* c = new QCheckBox(&d);
                    c->setChecked(o.value.toBool());
                    readBack.push_back([c, op] { if (c->isChecked() != op->value.toBool()) { op->value = c->isChecked(); op->changed = true; } });
                    w = c;
                } else if (!o.choices.isEmpty()) {
                    auto* c = new QComboBox(&d);
                    for (const QVariant& v : o.choices) c->addItem(v.toString(), v);
                    // indexOf gives -1 when the current value is not among the choices; the first
                    // entry is then shown.
                    c->setCurrentIndex(std::max(0, static_cast<int>(o.choices.indexOf(o.value))));
                    readBack.push_back([c, op] { if (c->currentData() != op->value) { op->value = c->currentData(); op->changed = true; } });
                    w = c;
                } else if (o.kind == ScanOption::Kind::Int && o.range) {
                    auto* c = new QSpinBox(&d);
                    c->setRange(static_cast<int>(o.min), static_cast<int>(o.max));
                    if (o.step > 0) c->setSingleStep(static_cast<int>(o.step));
                    c->setValue(o.value.toInt());
                    readBack.push_back([c, op] { if (c->value() != op->value.toInt()) { op->value = c->value(); op->changed = true; } });
                    w = c;
                } else if (o.kind == ScanOption::Kind::Fixed && o.range) {
                    auto* c = new QDoubleSpinBox(&d);
                    c->setRange(o.min, o.max);
                    if (o.step > 0) c->setSingleStep(o.step);
                    c->setValue(o.value.toDouble());
                    readBack.push_back([c, op] { if (c->value() != op->value.toDouble()) { op->value = c->value(); op->changed = true; } });
                    w = c;
                } else if (o.kind == ScanOption::Kind::String) {
                    auto* c = new QLineEdit(o.value.toString(), &d);
                    readBack.push_back([c, op] { if (c->text() != op->value.toString()) { op->value = c->text(); op->changed = true; } });
                    w = c;
                } else {
                    // Numbers with neither a range nor a list get no row and keep the device's
                    // value.
                    continue;
                }
                w->setToolTip(o.description);
                form->addRow(o.title.isEmpty() ? o.name : o.title, w);
            }
            auto* v = new QVBoxLayout(&d);
            v->addLayout(form);
            auto* box = new QDialogButtonBox(&d);
            box->addButton(QStringLiteral("Scansiona"), QDialogButtonBox::AcceptRole);
            box->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
            QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
            QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
            v->addWidget(box);
            accepted = d.exec() == QDialog::Accepted;
            // Must run while the dialog exists, because the functions read widgets that it owns.
            if (accepted)
                for (auto& f : readBack) f();
        }
        // Leaving here writes nothing from the dialog to the device; the Session closes it on
        // return.
        if (!accepted) return {};
        // In the device's order: a mode set first makes its own settings active.
        for (const ScanOption& o : options)
            if (o.changed) setOption(s.handle(), o);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<Frame> frames = readFrames(s.handle());
    // Restored straight after reading, which returns here on failure too, so the wait cursor does
    // not stay.
    QApplication::restoreOverrideCursor();
    QImage img = assemble(frames);
    // Frames that arrived but give no picture get a text of their own, unless an earlier one
    // explains it.
    if (img.isNull() && !frames.empty() && g_error.isEmpty()) g_error = QStringLiteral("immagine vuota");
    if (!img.isNull() && pixelType == kPixelPalette) img = img.convertToFormat(QImage::Format_Indexed8);
    // A grey result is cut at the middle without a dot pattern: 200 becomes white and 60 black. A
    // colour result stays as it is.
    if (!img.isNull() && pixelType == kPixelBiancoNero && img.format() == QImage::Format_Grayscale8)
        img = img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    return img;
}

}  // namespace

// Gives "vendor model (name)". The trim removes the stray space when one of the two is missing;
// with both missing the name stands alone.
QString ScanSource::label() const {
    const QString who = (vendor + QLatin1Char(' ') + model).trimmed();
    return who.isEmpty() ? name : who + QStringLiteral(" (") + name + QLatin1Char(')');
}

// Opens and closes SANE for this one query, so it must not be called while another Session is
// alive: its sane_exit would end that one too.
std::vector<ScanSource> ScanSources() {
    Session s;
    return s.ok() ? listSources() : std::vector<ScanSource>{};
}

// A chosen device is returned without checking that it is still connected. The fallback to the
// first one found is not stored.
QString CurrentSource() {
    if (!g_source.isEmpty()) return g_source;
    const std::vector<ScanSource> sources = ScanSources();
    return sources.empty() ? QString() : sources.front().name;
}

// Returns the chosen device name, or an empty string on cancel, in which case the earlier choice
// stays in force.
QString SELECTSOURCE(QWidget* owner) {
    const std::vector<ScanSource> sources = ScanSources();
    const QString current = CurrentSource();
    QString chosen;
    if (g_choice) {
        chosen = g_choice(owner, sources, current);
    } else {
        QDialog d(owner);
        d.setWindowTitle(QStringLiteral("Seleziona sorgente"));
        auto* v = new QVBoxLayout(&d);
        auto* list = new QListWidget(&d);
        for (const ScanSource& src : sources) {
            auto* item = new QListWidgetItem(src.label(), list);
            // The list shows the label, but the name is kept with the item because that is what
            // sane_open needs.
            item->setData(Qt::UserRole, src.name);
            if (src.name == current) list->setCurrentItem(item);
        }
        if (sources.empty()) v->addWidget(new QLabel(QStringLiteral("Nessuna sorgente trovata"), &d));
        v->addWidget(list);
        auto* box = new QDialogButtonBox(&d);
        QPushButton* ok = box->addButton(QStringLiteral("Seleziona"), QDialogButtonBox::AcceptRole);
        box->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
        ok->setEnabled(!sources.empty());
        QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        QObject::connect(list, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
        v->addWidget(box);
        // The current item can be missing if nothing was selected, which counts as no choice.
        if (d.exec() == QDialog::Accepted && list->currentItem()) chosen = list->currentItem()->data(Qt::UserRole).toString();
    }
    if (!chosen.isEmpty()) g_source = chosen;
    return chosen;
}

// Applies to the acquisitions that follow, until the next call or resetScanner().
void FHIDEUI(int hide) { g_hideUi = hide != 0; }

QImage ACQUIRENATIVE(QWidget* owner, int pixelType) { return acquire(owner, pixelType); }

// Returns 1 when the image is on the clipboard and 0 otherwise, whether the scan failed or was
// cancelled.
int ACQUIRETOCLIPBOARD(QWidget* owner, int pixelType) {
    const QImage img = acquire(owner, pixelType);
    if (img.isNull()) return 0;
    QClipboard* clip = QGuiApplication::clipboard();
    if (!clip) return 0;
    clip->setImage(img);
    return 1;
}

// Returns 0 on success and -4 for a null image or a failed write; callers compare against -1. The
// format is fixed to BMP whatever the file's extension.
int WRITENATIVETOFILENAME(const QImage& image, const QString& file) {
    if (image.isNull()) return -4;
    QImageWriter w(file, "bmp");
    return w.write(image) ? 0 : -4;
}

// Empty for images without a palette, such as grey or RGB ones.
QVector<QRgb> CREATEDIBPALETTE(const QImage& image) { return image.colorTable(); }

// Returns false if the BMP cannot be read or the JPEG cannot be written. The source file is left
// in place.
bool BMP2JPG(const QString& bmp, const QString& jpg) {
    QImageReader r(bmp, "bmp");
    const QImage img = r.read();
    if (img.isNull()) return false;
    QImageWriter w(jpg, "jpeg");
    w.setQuality(90);
    // An indexed or one-bit image as true colour: JPEG keeps no palette.
    const QImage out = img.format() == QImage::Format_Grayscale8 ? img : img.convertToFormat(QImage::Format_RGB888);
    return w.write(out);
}

// Speaks of the last acquisition; listing or selecting sources does not change it.
QString lastScanError() { return g_error; }

// Hands back the previous function so that a caller can restore it later. Passing an empty one
// brings the built-in list back.
SourceChoice setSourceChoice(SourceChoice fn) { return std::exchange(g_choice, std::move(fn)); }
SourceDialog setSourceDialog(SourceDialog fn) { return std::exchange(g_dialog, std::move(fn)); }

// Forgets the source, the hide flag and the error text. The two replacement functions stay
// installed and have to be removed through their setters.
void resetScanner() {
    g_source.clear();
    g_hideUi = false;
    g_error.clear();
}

}  // namespace staff
