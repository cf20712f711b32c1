#pragma once
// The controls of the forms. Each works on its own or bound to a field of a
// data set (the TDB* names are the same controls built bound).
//
// A bound control shows the field of the data set's current record, or of
// its edit buffer, whenever the record, the data or the state changes. It
// can be changed only while the data set is editing or adding (Edit or
// Insert); in any other state it is read-only. What the user typed is
// written with Put when the control is left (check boxes and lists: as soon
// as they change), so the form's exit test sees it in the field too.

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <QVariant>
#include <vector>

#include "kit/dataset.h"
#include "kit/form.h"

namespace kit {

class DataControl : public Committable {
public:
    virtual ~DataControl();
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;

    // Binds the control to a field; nullptr unbinds.
    void setDataField(TDbfDataSet* dataSet, const QString& field);
    TDbfDataSet* oDataSet() const { return ds_; }
    QString cDataField() const { return field_; }
    bool isBound() const { return ds_ != nullptr; }
    // Unbound: unless made read-only. Bound: also only in Edit or Insert.
    bool acceptsInput() const;
    void setAlwaysReadOnly(bool on);
    // Writes the control's value to the field when it changed and the data
    // set is editing; an unbound control just shows its value tidied up.
    void commit() override;
    // Shows the field's value again.
    void refresh();

protected:
    explicit DataControl(QWidget* self);
    virtual QVariant controlValue() const = 0;
    virtual void showValue(const QVariant& v) = 0;
    virtual void applyEditable(bool on) = 0;
    // The bound field's type ('C', 'N', 'D', 'L', 'M'), width and decimals.
    virtual void fieldKnown(char type, int width, int decimals) {
        (void)type, (void)width, (void)decimals;
    }
    virtual bool sameValue(const QVariant& a, const QVariant& b) const { return a == b; }
    // After a change by the user: written at once (check boxes, lists), or put back when not editable.
    void userChanged();
    bool refreshing() const { return refreshing_; }
    const QVariant& shownValue() const { return shown_; }

private:
    void learnField();
    bool read(QVariant& v);
    void dataChanged();
    QWidget* self_;
    QPointer<TDbfDataSet> ds_;
    QString field_;
    bool fieldKnown_ = false;
    bool broken_ = false;
    bool readOnly_ = false;
    bool refreshing_ = false;
    QVariant shown_;  // what the field held when last shown or written
    std::vector<QMetaObject::Connection> links_;
};

// A one-line edit. Pictures:
//   numbers  "@E 9,999.99" (Italian: points between thousands, decimal
//            comma), "9999999999" (digits only), "@Z ..." (zero shows empty);
//   text     "@!" upper case; a template of 9 (digit), A (letter),
//            N (letter or digit), X (any), ! (any, upper case), one per character.
// Kind of value: the bound field's type; unbound, a number picture gives a
// number, else text. Value(): QString, xbase::Decimal or QDate.
class TEdit : public QLineEdit, public DataControl {
    Q_OBJECT
public:
    enum class Kind { Text, Number, Date };
    explicit TEdit(QWidget* parent = nullptr);
    void setPicture(const QString& picture);
    QString cPicture() const { return picture_; }
    Kind kind() const { return kind_; }
    void setKind(Kind k);
    QVariant Value() const { return controlValue(); }
    // Shows the value and, bound and editing, writes it.
    void setValue(const QVariant& v);

protected:
    QVariant controlValue() const override;
    void showValue(const QVariant& v) override;
    void applyEditable(bool on) override;
    void fieldKnown(char type, int width, int decimals) override;
    bool sameValue(const QVariant& a, const QVariant& b) const override;
    void keyPressEvent(QKeyEvent* e) override;

public:
    // A date that does not exist is refused with "Data non valida".
    bool acceptInput() override;
    void commit() override;

private:
    void setup();
    QString numberPicture() const;
    QString picture_;
    Kind kind_ = Kind::Text;
    bool kindFixed_ = false;
    char fieldType_ = 0;
    int fieldWidth_ = 0;
    int fieldDecimals_ = 0;
    xbase::Decimal lastNumber_;
};

// A number or text edit driven by its picture, numbers right-aligned.
class TMaskEdit : public TEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget* parent = nullptr, const QString& picture = {});
};

// A date typed into dd/mm/yyyy and shown so. Two-digit years: 60-99 are
// 1960-1999, 00-59 are 2000-2059. A blank field is the empty date; a date
// that does not exist (31/02/2026, 15/13/2026) is refused when the field is
// left, with "Data non valida": the focus and the text stay, nothing is written.
class TDateEdit : public TEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);
    // "1/2/24", "01/02/2024", "01-02-24", "010224", "01022024"; anything else: null.
    static QDate parse(const QString& text);
    // A date, or blank (separators only).
    static bool isDateText(const QString& text);
    static QString format(const QDate& d);  // "dd/mm/yyyy"; empty for the empty date
};

class TCheckBox : public QCheckBox, public DataControl {
    Q_OBJECT
public:
    explicit TCheckBox(const QString& text = {}, QWidget* parent = nullptr);
    bool Value() const { return isChecked(); }
    void setValue(bool on);

protected:
    QVariant controlValue() const override { return isChecked(); }
    void showValue(const QVariant& v) override { setChecked(v.toBool()); }
    void applyEditable(bool) override {}
};

// A drop-down list of texts; bound to a text field, the chosen text is the
// field's value. A value that is not among the items shows in an editable
// list, and as no choice in a fixed one.
class TComboBox : public QComboBox, public DataControl {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr, const QStringList& items = {});
    void SetItems(const QStringList& items);
    QStringList aItems() const;
    QString Value() const { return currentText(); }
    void setValue(const QString& text);

protected:
    QVariant controlValue() const override;
    void showValue(const QVariant& v) override;
    void applyEditable(bool on) override;
    bool sameValue(const QVariant& a, const QVariant& b) const override;
};

// A multi-line edit: Enter starts a new line, Tab moves on. Line breaks are
// stored as CR LF.
class TMemo : public QPlainTextEdit, public DataControl {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);
    QString Value() const { return toPlainText(); }
    void setValue(const QString& text);

protected:
    QVariant controlValue() const override;
    void showValue(const QVariant& v) override;
    void applyEditable(bool on) override { setReadOnly(!on); }
    bool sameValue(const QVariant& a, const QVariant& b) const override;
};

// A push button: OnClick runs its method, then a modal result other than
// mrNone closes the form with that value. lCancel marks a button that closes
// or cancels: it is not held up by the exit test of the field being left,
// and Escape presses it. A button that only must not be held up (a reset of
// filters) is marked with setCancelControl instead: Escape leaves it alone.
class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(const QString& text = {}, QWidget* parent = nullptr);
    int nModalResult = mrNone;
    void setCancel(bool on) {
        setCancelControl(this, on);
        setProperty("kitEscape", on);
    }
    bool lCancel() const { return isCancelControl(this); }

private:
    void clickedByUser();
};

// A split button ("Stampa" with its prints): a click on the button or on its
// arrow opens the menu; it is as tall as the push buttons beside it.
class TSplitButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSplitButton(const QString& text = {}, QWidget* parent = nullptr);
    QMenu* oMenu() const { return menu_; }
    // An item of the menu, named for tests and events.
    QAction* AddItem(const QString& text, const QString& name = {});

private:
    QMenu* menu_;
};

// --- the same controls, built bound
class TDBEdit : public TEdit {
    Q_OBJECT
public:
    TDBEdit(QWidget* parent, TDbfDataSet* ds, const QString& field) : TEdit(parent) { setDataField(ds, field); }
};
class TDBMaskEdit : public TMaskEdit {
    Q_OBJECT
public:
    TDBMaskEdit(QWidget* parent, TDbfDataSet* ds, const QString& field, const QString& picture = {})
        : TMaskEdit(parent, picture) {
        setDataField(ds, field);
    }
};
class TDBDateEdit : public TDateEdit {
    Q_OBJECT
public:
    TDBDateEdit(QWidget* parent, TDbfDataSet* ds, const QString& field) : TDateEdit(parent) {
        setDataField(ds, field);
    }
};
class TDBCheckBox : public TCheckBox {
    Q_OBJECT
public:
    TDBCheckBox(QWidget* parent, TDbfDataSet* ds, const QString& field, const QString& text = {})
        : TCheckBox(text, parent) {
        setDataField(ds, field);
    }
};
class TDBComboBox : public TComboBox {
    Q_OBJECT
public:
    TDBComboBox(QWidget* parent, TDbfDataSet* ds, const QString& field, const QStringList& items = {})
        : TComboBox(parent, items) {
        setDataField(ds, field);
    }
};
class TDBMemo : public TMemo {
    Q_OBJECT
public:
    TDBMemo(QWidget* parent, TDbfDataSet* ds, const QString& field) : TMemo(parent) { setDataField(ds, field); }
};

// A record's picture in its box, fitted inside the frame; a file named but not
// readable says so, no file leaves the box empty.
void ShowPicture(QLabel* box, const QString& file);

}  // namespace kit
