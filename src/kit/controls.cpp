/*
 * Input controls that can be tied to one field of a data set, and the buttons beside them.
 * DataControl carries the traffic: the data set's signals lead to read and showValue, while the
 * user's input comes back through controlValue and commit, which writes the field and then shows
 * it afresh. Each control supplies its own showValue, controlValue and sameValue. Two members hold
 * this together: shown_ is the value last shown, against which changes are judged, and refreshing_
 * keeps a value being shown from being taken for input. For an edit, the field type and the
 * picture choose between number, date and text, and so the validator.
 */
#include "kit/controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QValidator>
#include <algorithm>
#include <optional>

#include "kit/errorwindow.h"
#include "kit/format.h"
#include "kit/messages.h"
#include "xbase/decimal.h"

namespace kit {

namespace {


// What the edits need to know of a picture; showing and reading numbers
// is format.h's.
struct Picture {
    // "@E 9,999.99" splits into functions "E" and tmpl "9,999.99"; "@!" leaves tmpl empty, and a
    // picture without '@' is all tmpl.
    QString functions;
    QString tmpl;

    explicit Picture(const QString& p = {}) {
        QString s = p;
        if (s.startsWith(QLatin1Char('@'))) {
            qsizetype i = 1;
            // A '9' or '#' ends the functions as a blank does, so "@E999" still yields the
            // template "999".
            while (i < s.size() && s.at(i) != QLatin1Char(' ') && s.at(i) != QLatin1Char('9') &&
                   s.at(i) != QLatin1Char('#'))
                ++i;
            functions = s.mid(1, i - 1).toUpper();
            while (i < s.size() && s.at(i) == QLatin1Char(' ')) ++i;
            s = s.mid(i);
        }
        tmpl = s;
    }
    bool has(char f) const { return functions.contains(QLatin1Char(f)); }
    bool numeric() const {
        // With no template only the E function makes a number: "@E" is numeric, "@!" is text.
        if (tmpl.isEmpty()) return has('E');
        bool digit = false;
        for (QChar c : tmpl) {
            if (c == QLatin1Char('9') || c == QLatin1Char('#'))
                digit = true;
            else if (c != QLatin1Char(',') && c != QLatin1Char('.') && c != QLatin1Char('-'))
                return false;
        }
        return digit;
    }
};

// Typing into a number edit: digits, the marks and a leading sign, no more
// decimals than the picture has, and nothing that would not show in the
// picture (the sign takes a place too). The decimal mark is told as
// ParseNumber tells it: the comma, or a lone point not followed by a group
// of three.
class NumberValidator : public QValidator {
public:
    NumberValidator(QString picture, QObject* parent)
        : QValidator(parent), picture_(std::move(picture)), decimals_(PictureDecimals(picture_)) {
        // A bare "@E" has no positions to count decimals from, so up to 18 may be typed.
        if (Picture(picture_).tmpl.isEmpty()) decimals_ = 18;
    }
    // The decimal mark is settled first, then the decimals are counted, and only then is the text
    // parsed. Qt refuses a keystroke that yields Invalid, while Intermediate lets an unfinished
    // number stand.
    State validate(QString& input, int&) const override {
        qsizetype mark = -1;
        int points = 0;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
                if (i != 0) return Invalid;
            } else if (c == QLatin1Char(',')) {
                if (mark >= 0) return Invalid;
                mark = i;
            } else if (c == QLatin1Char('.')) {
                // Once a comma is the decimal mark, no grouping point may follow: "1.234,5"
                // passes, "1,234.5" does not.
                if (mark >= 0) return Invalid;
                ++points;
            } else if (!c.isDigit()) {
                return Invalid;
            }
        }
        // In "12.5" one digit follows the point, so it is the decimal mark; in "1.234" three
        // follow, so it separates thousands and mark stays -1.
        if (mark < 0 && points == 1) {
            const qsizetype dot = input.indexOf(QLatin1Char('.'));
            if (input.size() - dot - 1 != 3) mark = dot;
        }
        if (mark >= 0 && decimals_ == 0) return Invalid;
        int fraction = 0;
        for (qsizetype i = mark + 1; mark >= 0 && i < input.size(); ++i)
            if (input.at(i).isDigit()) ++fraction;
        if (fraction > decimals_) return Invalid;
        // A complete number that overflows the picture is Invalid at once, so the digit too many
        // never appears.
        if (auto v = ParseNumber(input)) return FitsPicture(*v, picture_) ? Acceptable : Invalid;
        // Not a number yet ("-", "1.234.5" on the way to 1.234.567): only the
        // groups of three between points may still be completed.
        QString whole = mark >= 0 ? input.left(mark) : input;
        if (whole.startsWith(QLatin1Char('-')) || whole.startsWith(QLatin1Char('+'))) whole.remove(0, 1);
        const QStringList groups = whole.split(QLatin1Char('.'));
        // Inner groups need exactly three digits and the last may be shorter: "1.234.5" can go on,
        // "1.23.4" cannot.
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups[i].size() > 3 || (i + 1 < groups.size() && groups[i].size() != 3)) return Invalid;
        return Intermediate;
    }

private:
    QString picture_;
    int decimals_;
};

// A text template: one rule per character position.
class TextValidator : public QValidator {
public:
    TextValidator(QString tmpl, bool upper, QObject* parent) : QValidator(parent), tmpl_(std::move(tmpl)), upper_(upper) {}
    State validate(QString& input, int&) const override {
        // The input is changed in place through the reference, so the edit shows capitals as they
        // are typed.
        if (upper_) input = Transform(input, QStringLiteral("@!"));  // Windows-1252 letters only
        if (!tmpl_.isEmpty() && input.size() > tmpl_.size()) return Invalid;
        // A blank passes in the '9', '#', 'A' and 'N' positions, so a code can have gaps. Template
        // characters without a rule accept anything.
        for (qsizetype i = 0; i < input.size() && i < tmpl_.size(); ++i) {
            QChar c = input.at(i), t = tmpl_.at(i);
            if (t == QLatin1Char('!')) {
                input[i] = Transform(QString(c), QStringLiteral("@!")).at(0);
            } else if ((t == QLatin1Char('9') || t == QLatin1Char('#')) && !c.isDigit() && c != QLatin1Char(' ')) {
                return Invalid;
            } else if (t == QLatin1Char('A') && !c.isLetter() && c != QLatin1Char(' ')) {
                return Invalid;
            } else if (t == QLatin1Char('N') && !c.isLetterOrNumber() && c != QLatin1Char(' ')) {
                return Invalid;
            }
        }
        // A text shorter than its template is already acceptable; no position is compulsory.
        return Acceptable;
    }

private:
    QString tmpl_;
    bool upper_;
};

// The label under which errors of a control are reported: an edit named edNome on field NOME gives
// "edNome (NOME)", and an unnamed one gives its class name.
QString procedureOf(const QWidget* w, const QString& field) {
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return field.isEmpty() ? name : name + QStringLiteral(" (") + field + QLatin1Char(')');
}

QString toStoredLines(const QString& s) {
    QString t = s;
    // Down to bare line feeds first; otherwise a line end already stored as CR LF would become CR
    // CR LF.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

QString toShownLines(const QString& s) {
    QString t = s;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

}  // namespace

// --- DataControl ---------------------------------------------------------------

DataControl::DataControl(QWidget* self) : self_(self) {
    detail::ensureFocusManager();
    self->setProperty("kitControl", true);
}

DataControl::~DataControl() {
    // The connections belong to the widget self_, not to this object, so Qt would not cut them
    // when the DataControl part goes; a late signal would then call into a destroyed object.
    for (auto& c : links_) QObject::disconnect(c);
}

// Binding again starts clean: old links are cut, the field's type is learned anew and an earlier
// read failure is forgotten. A null data set unbinds the control, which keeps what it shows.
void DataControl::setDataField(TDbfDataSet* dataSet, const QString& field) {
    for (auto& c : links_) QObject::disconnect(c);
    links_.clear();
    ds_ = dataSet;
    field_ = field;
    fieldKnown_ = false;
    broken_ = false;
    if (!dataSet) {
        applyEditable(acceptsInput());
        return;
    }
    links_.push_back(QObject::connect(dataSet, &TDbfDataSet::recordChanged, self_, [this] { refresh(); }));
    // Only this signal goes through the comparing path; the others redraw the control whatever it
    // holds.
    links_.push_back(QObject::connect(dataSet, &TDbfDataSet::dataChanged, self_, [this] { dataChanged(); }));
    links_.push_back(QObject::connect(dataSet, &TDbfDataSet::stateChanged, self_, [this] { refresh(); }));
    links_.push_back(QObject::connect(dataSet, &TDbfDataSet::recordsChanged, self_, [this] { refresh(); }));
    // The field may have another type or width now, so the next refresh must learn it again.
    links_.push_back(QObject::connect(dataSet, &TDbfDataSet::structureChanged, self_, [this] {
        fieldKnown_ = false;
        refresh();
    }));
    refresh();
}

// An unbound control takes input unless made read-only. A bound one also needs an open data set in
// the Edit or Insert state.
bool DataControl::acceptsInput() const {
    if (readOnly_) return false;
    if (!ds_) return true;
    return ds_->lOpen() && (ds_->state() == DataSetState::Edit || ds_->state() == DataSetState::Insert);
}

void DataControl::setAlwaysReadOnly(bool on) {
    readOnly_ = on;
    applyEditable(acceptsInput());
}

void DataControl::learnField() {
    if (fieldKnown_ || !ds_ || !ds_->table()) return;
    // Set before the lookup, so a name the table lacks is not searched for at each refresh.
    fieldKnown_ = true;
    const int i = ds_->FieldIndex(field_);
    if (i < 0) return;
    const xbase::Field& f = ds_->table()->structure()[i];
    fieldKnown(f.type, f.width, f.decimals);
}

// False means v holds nothing usable. After a failure broken_ blocks further reads until
// setDataField clears it.
bool DataControl::read(QVariant& v) {
    if (!ds_ || !ds_->lOpen() || broken_) return false;
    // A field that cannot be read (a wrong name) is reported once, not at every move.
    if (runGuarded(procedureOf(self_, field_), 0, [&] { v = ds_->Get(field_); }) != GuardResult::Done) {
        broken_ = true;
        v = QVariant();
        return false;
    }
    return true;
}

void DataControl::refresh() {
    if (!ds_) return;
    QVariant v;
    // Comes before showValue, because the field's type decides how an edit formats the value.
    if (ds_->lOpen()) learnField();
    // The result is ignored on purpose: when nothing can be read, v stays invalid and the control
    // is blanked.
    read(v);
    refreshing_ = true;
    shown_ = v;
    showValue(v);
    applyEditable(acceptsInput());
    refreshing_ = false;
}

// Runs when any field of the record changes, so it rewrites the control only if its own value
// differs from shown_.
void DataControl::dataChanged() {
    QVariant v;
    if (!read(v)) return;
    if (sameValue(v, shown_)) return;  // not this field: leave what is being typed alone
    refreshing_ = true;
    shown_ = v;
    showValue(v);
    refreshing_ = false;
}

void DataControl::commit() {
    if (refreshing_) return;
    QVariant v = controlValue();
    if (!ds_) {
        showValue(v);  // tidied: "1/2/24" shows as 01/02/2024
        return;
    }
    // Comparing with shown_ keeps a control that was merely visited from writing to the record.
    if (!acceptsInput() || sameValue(v, shown_)) return;
    // A refused value (too wide: the data set says so) leaves the field as it
    // was; either way the control shows what the field holds now.
    runGuarded(procedureOf(self_, field_), 0, [&] { ds_->Put(field_, v); });
    refresh();
}

// For controls that change at the click itself, before anything can refuse it. If the data set is
// not being edited, the last shown value is put back; otherwise the choice is written at once.
void DataControl::userChanged() {
    if (refreshing_) return;
    if (ds_ && !acceptsInput()) {
        refreshing_ = true;
        showValue(shown_);
        refreshing_ = false;
        return;
    }
    commit();
}

// --- TEdit ---------------------------------------------------------------------

TEdit::TEdit(QWidget* parent) : QLineEdit(parent), DataControl(this) {
    // textChanged also comes when a refresh or setValue puts in a text, so OnChange is not limited
    // to typing.
    connect(this, &QLineEdit::textChanged, this, [this] { fireEvent(this, QStringLiteral("OnChange")); });
    setup();
}

void TEdit::setPicture(const QString& picture) {
    picture_ = picture;
    // The picture has the last say on the kind only while neither setKind nor a known field type
    // has decided it.
    if (!kindFixed_ && !fieldType_) kind_ = Picture(picture).numeric() ? Kind::Number : Kind::Text;
    setup();
}

void TEdit::setKind(Kind k) {
    kind_ = k;
    kindFixed_ = true;
    setup();
}

// The field type outranks the picture: a 'C' field with the picture "@E 999" is edited as text.
// Types other than 'N' and 'D' are text too, and only setKind overrides this.
void TEdit::fieldKnown(char type, int width, int decimals) {
    fieldType_ = type;
    fieldWidth_ = width;
    fieldDecimals_ = decimals;
    if (!kindFixed_) kind_ = type == 'N' ? Kind::Number : type == 'D' ? Kind::Date : Kind::Text;
    setup();
}

QString TEdit::numberPicture() const {
    if (!picture_.isEmpty()) return picture_;
    if (fieldType_ == 'N') {
        // A number field shown without a picture: its own width, Italian marks.
        const int whole = std::max(1, fieldWidth_ - (fieldDecimals_ > 0 ? fieldDecimals_ + 1 : 0));
        // A field 10 wide with 2 decimals gives 10 - 3 = 7 whole places, the point taking one,
        // hence "@E 9999999.99".
        QString t(whole, QLatin1Char('9'));
        if (fieldDecimals_ > 0) t += QLatin1Char('.') + QString(fieldDecimals_, QLatin1Char('9'));
        return QStringLiteral("@E ") + t;
    }
    return QStringLiteral("@E");
}

// Must run again whenever kind, picture or field type changes, since mask, validator and length
// all follow from them.
void TEdit::setup() {
    Picture p(picture_);
    // setValidator does not delete the validator it replaces; without this each call would leave
    // one more child on the edit.
    delete validator();
    // Dates are typed into dd/mm/yyyy: the digits fill it, a '/' moves on.
    const QString mask = kind_ == Kind::Date ? QStringLiteral("99/99/9999") : QString();
    // Set only when it differs, because setting a mask makes Qt rework the text already in the
    // edit.
    if (inputMask() != mask) setInputMask(mask);
    switch (kind_) {
    case Kind::Number: {
        const QString np = numberPicture();
        setValidator(new NumberValidator(np, this));
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Lifts any limit left from a spell as a text edit; the validator bounds a number instead.
        setMaxLength(32767);
        break;
    }
    case Kind::Date:
        setValidator(nullptr);
        break;
    case Kind::Text: {
        const bool upper = p.has('!');
        if (!p.tmpl.isEmpty() || upper)
            setValidator(new TextValidator(p.tmpl, upper, this));
        else
            setValidator(nullptr);
        // The tighter of field width and template wins: width 30 with a template of 10 allows 10
        // characters. Zero stands for no limit.
        int max = fieldType_ == 'C' ? fieldWidth_ : 0;
        if (!p.tmpl.isEmpty() && (max == 0 || p.tmpl.size() < max)) max = static_cast<int>(p.tmpl.size());
        setMaxLength(max > 0 ? max : 32767);
        break;
    }
    }
}

QVariant TEdit::controlValue() const {
    switch (kind_) {
    case Kind::Number: {
        const QString np = numberPicture();
        // Text that is not a number changes nothing: the last value stands.
        xbase::Decimal d = ParseNumber(text()).value_or(lastNumber_);
        // A number is cut to the decimals its picture can show, while a bare "@E" keeps them all.
        if (!Picture(np).tmpl.isEmpty()) d = d.rounded(PictureDecimals(np));
        return QVariant::fromValue(d);
    }
    case Kind::Date: return TDateEdit::parse(text());
    case Kind::Text: break;
    }
    return text();
}

// Accepts more than the field's own type: a number may come as Decimal, double or text, a date as
// QDate or text. Text that is no number shows as zero, and text that is no date as an empty date.
void TEdit::showValue(const QVariant& v) {
    switch (kind_) {
    case Kind::Number: {
        if (!v.isValid()) {  // no table, or no record: nothing to show
            lastNumber_ = xbase::Decimal{};
            setText(QString());
            break;
        }
        xbase::Decimal d;
        if (v.metaType() == QMetaType::fromType<xbase::Decimal>())
            d = v.value<xbase::Decimal>();
        else if (!v.isNull())
            d = v.metaType().id() == QMetaType::Double ? xbase::Decimal::fromDouble(v.toDouble())
                                                       : ParseNumber(v.toString()).value_or(xbase::Decimal{});
        // Kept for controlValue, which falls back on it when the text cannot be read as a number.
        lastNumber_ = d;
        const QString np = numberPicture();
        // With the Z function zero shows as blank, while lastNumber_ still holds the zero.
        setText(Picture(np).has('Z') && d.isZero() ? QString() : Transform(d, np).trimmed());
        break;
    }
    case Kind::Date: {
        QDate d = v.metaType() == QMetaType::fromType<QDate>() ? v.toDate() : TDateEdit::parse(v.toString());
        setText(TDateEdit::format(d));
        break;
    }
    case Kind::Text: setText(Picture(picture_).has('!') ? Transform(v.toString(), QStringLiteral("@!")) : v.toString()); break;
    }
    // A value longer than the control shows its beginning.
    if (!hasFocus()) setCursorPosition(0);
}

// False, after a message, only when a date edit open to input holds something that is neither
// blank nor a date.
bool TEdit::acceptInput() {
    if (kind_ != Kind::Date || !acceptsInput() || TDateEdit::isDateText(text())) return true;
    MSGALERT(QStringLiteral("Data non valida"), {}, window());
    return false;
}

void TEdit::commit() {
    // A date that does not exist is never written as the empty date: the
    // field keeps what it held and the control what was typed.
    if (kind_ == Kind::Date && !TDateEdit::isDateText(text())) return;
    DataControl::commit();
}

void TEdit::applyEditable(bool on) { setReadOnly(!on); }

bool TEdit::sameValue(const QVariant& a, const QVariant& b) const {
    switch (kind_) {
    case Kind::Number: {
        // Whatever is not a Decimal counts as zero here, so validity is compared as well: no
        // record and a stored 0 are different.
        auto num = [](const QVariant& v) {
            return v.metaType() == QMetaType::fromType<xbase::Decimal>() ? v.value<xbase::Decimal>() : xbase::Decimal{};
        };
        return a.isValid() == b.isValid() && num(a) == num(b);
    }
    case Kind::Date: return a.isValid() == b.isValid() && a.toDate() == b.toDate();
    case Kind::Text: break;
    }
    // Trailing blanks do not count, as character fields are padded to their width; otherwise the
    // typed text would always seem changed.
    return a.isValid() == b.isValid() && TrimRight(a.toString()) == TrimRight(b.toString());
}

void TEdit::keyPressEvent(QKeyEvent* e) {
    // The keypad's decimal key types the decimal comma.
    if (kind_ == Kind::Number && (e->modifiers() & Qt::KeypadModifier) &&
        (e->text() == QLatin1String(".") || e->text() == QLatin1String(","))) {
        // insert runs the validator, so a second comma is refused just as if typed. In a read-only
        // edit the key is swallowed.
        if (!isReadOnly()) insert(QStringLiteral(","));
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// Takes the same way as typed input: in a bound edit the value reaches the field only through
// commit and its checks.
void TEdit::setValue(const QVariant& v) {
    showValue(v);
    commit();
}

TMaskEdit::TMaskEdit(QWidget* parent, const QString& picture) : TEdit(parent) {
    if (!picture.isEmpty()) setPicture(picture);
}

// --- TDateEdit -------------------------------------------------------------------

TDateEdit::TDateEdit(QWidget* parent) : TEdit(parent) { setKind(Kind::Date); }

// Reads "1/2/24", "1-2-2024", "010224" and "01022024", the packed forms needing two digits each
// for day and month. All are rebuilt with slashes for ParseDate; anything else gives an invalid
// date.
QDate TDateEdit::parse(const QString& text) {
    // Other separators and the packed forms come down to the shared reading.
    static const QRegularExpression split(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d+)$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})$"));
    const QString s = text.trimmed();
    QRegularExpressionMatch m = split.match(s);
    if (!m.hasMatch()) m = packed.match(s);
    if (!m.hasMatch()) return {};
    return ParseDate(m.captured(1) + QLatin1Char('/') + m.captured(2) + QLatin1Char('/') + m.captured(3));
}

// A mask with nothing filled in leaves only separators and blanks; once these are removed it
// counts as the empty date, which is allowed.
bool TDateEdit::isDateText(const QString& text) {
    QString digits = text;
    digits.remove(QRegularExpression(QStringLiteral("[\\s/.-]")));
    return digits.isEmpty() || parse(text).isValid();
}

QString TDateEdit::format(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// --- TCheckBox -------------------------------------------------------------------

TCheckBox::TCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent), DataControl(this) {
    // clicked comes from the user, not from setChecked, so showing a value never writes it. The
    // field is written before OnClick runs, so a handler finds the new value there.
    connect(this, &QCheckBox::clicked, this, [this] {
        userChanged();
        fireEvent(this, QStringLiteral("OnClick"));
    });
    // toggled precedes clicked and also follows setChecked: OnChange runs before a click is
    // written, and on a refresh too.
    connect(this, &QCheckBox::toggled, this, [this] { fireEvent(this, QStringLiteral("OnChange")); });
}

void TCheckBox::setValue(bool on) {
    setChecked(on);
    commit();
}

// --- TComboBox -------------------------------------------------------------------

TComboBox::TComboBox(QWidget* parent, const QStringList& items) : QComboBox(parent), DataControl(this) {
    addItems(items);
    // activated is sent only for a choice made by the user; setCurrentIndex does not cause it, so
    // a refresh writes nothing.
    connect(this, &QComboBox::activated, this, [this] { userChanged(); });
    connect(this, &QComboBox::currentTextChanged, this, [this] { fireEvent(this, QStringLiteral("OnChange")); });
}

// Clearing the list loses the current text, so it is kept and looked up in the new items. Nothing
// is committed: the field stays as it was even if its text is no longer listed.
void TComboBox::SetItems(const QStringList& items) {
    QString keep = currentText();
    clear();
    addItems(items);
    showValue(keep);
}

QStringList TComboBox::aItems() const {
    QStringList out;
    for (int i = 0; i < count(); ++i) out << itemText(i);
    return out;
}

void TComboBox::setValue(const QString& text) {
    showValue(text);
    commit();
}

void TComboBox::showValue(const QVariant& v) {
    QString t = TrimRight(v.toString());
    int i = -1;
    // Trailing blanks are ignored, so a padded field value finds its item; among equal items the
    // first wins.
    for (int k = 0; k < count() && i < 0; ++k)
        if (TrimRight(itemText(k)) == t) i = k;
    // With no match -1 clears the choice, and an editable box then shows the text itself.
    setCurrentIndex(i);
    if (i < 0 && QComboBox::isEditable()) setEditText(t);
    if (lineEdit() && !lineEdit()->hasFocus()) lineEdit()->setCursorPosition(0);
}

QVariant TComboBox::controlValue() const {
    // A fixed list showing no choice (the field holds a text not in the
    // list) leaves the field alone.
    if (currentIndex() < 0 && !QComboBox::isEditable() && isBound()) return shownValue();
    return currentText();
}

void TComboBox::applyEditable(bool on) {
    // A fixed list has no line edit to lock; there userChanged undoes a choice made while input is
    // not accepted.
    if (lineEdit()) lineEdit()->setReadOnly(!on);
}

bool TComboBox::sameValue(const QVariant& a, const QVariant& b) const {
    return a.isValid() == b.isValid() && TrimRight(a.toString()) == TrimRight(b.toString());
}

// --- TMemo -------------------------------------------------------------------

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent), DataControl(this) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fireEvent(this, QStringLiteral("OnChange")); });
}

void TMemo::setValue(const QString& text) {
    showValue(text);
    commit();
}

QVariant TMemo::controlValue() const { return toStoredLines(toPlainText()); }

void TMemo::showValue(const QVariant& v) {
    QString t = toShownLines(v.toString());
    // setPlainText resets the cursor and the undo history, so an identical text is not set again.
    if (t != toPlainText()) setPlainText(t);
}

bool TMemo::sameValue(const QVariant& a, const QVariant& b) const {
    // Both sides are compared with bare line feeds, so a difference in line ends alone does not
    // rewrite the field.
    return a.isValid() == b.isValid() && toShownLines(TrimRight(a.toString())) == toShownLines(TrimRight(b.toString()));
}

// --- TButton -------------------------------------------------------------------

TButton::TButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setProperty("kitControl", true);
    detail::ensureFocusManager();
    connect(this, &QPushButton::clicked, this, [this] { clickedByUser(); });
}

void TButton::clickedByUser() {
    // A button pressed without taking the focus (Escape, a shortcut) still
    // sees the edit in progress, and is held up by one that cannot be written.
    if (!detail::commitFocused(this)) return;
    // The handler may destroy the button, for instance by closing its form; no member may be
    // touched after that.
    QPointer<TButton> self(this);
    fireEvent(this, QStringLiteral("OnClick"));
    // Read after OnClick, so the handler can still set the result, or put it back to mrNone to
    // keep the window open.
    if (!self || nModalResult == mrNone) return;
    if (auto* form = qobject_cast<TForm*>(window()))
        form->Close(nModalResult);
    else if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->done(nModalResult);
}

// --- TSplitButton -------------------------------------------------------------

TSplitButton::TSplitButton(const QString& text, QWidget* parent) : QToolButton(parent), menu_(new QMenu(this)) {
    setText(text);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setPopupMode(QToolButton::MenuButtonPopup);
    setMenu(menu_);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A throwaway push button with the same text is measured, so that both sorts of button line up
    // in a row.
    setMinimumHeight(QPushButton(text).sizeHint().height());
    // In this popup mode Qt opens the menu only from the arrow; this makes the rest of the button
    // open it too.
    connect(this, &QToolButton::clicked, this, &QToolButton::showMenu);
}

// The menu owns the action; the caller gets it to connect to.
QAction* TSplitButton::AddItem(const QString& text, const QString& name) {
    QAction* a = menu_->addAction(text);
    if (!name.isEmpty()) a->setObjectName(name);
    return a;
}

void ShowPicture(QLabel* box, const QString& file) {
    QPixmap pm;
    if (!file.isEmpty()) pm.load(file);
    // Covers both no file name, which empties the box, and a file that cannot be loaded, which
    // shows a notice.
    if (pm.isNull()) {
        box->setPixmap(QPixmap());
        box->setText(file.isEmpty() ? QString() : QStringLiteral("Foto non trovata"));
        return;
    }
    // Must come before setPixmap: a label holds either text or picture, and setting the text
    // afterwards would remove the picture.
    box->setText(QString());
    // Scaled once, to the box's size at this moment; a box resized later needs another call.
    box->setPixmap(pm.scaled(box->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace kit
