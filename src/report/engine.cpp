/*
 * Turns a template and its data into sheets of positioned items. Compiling binds the template's
 * expressions to cursors, variables and total slots; a pass then walks the data bands, lays each
 * band out at the current height and opens a new sheet when one is full. A second pass follows
 * when the total page count is used, since the first has to find it. Expressions read whatever row
 * their cursor stands on and whatever a slot holds at that moment, so the order of moving, feeding
 * totals and placing bands decides what is printed. Failures travel as exceptions up to
 * layoutReport, which returns their text.
 */
#include "report/engine.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "kit/dataset.h"
#include "kit/format.h"
#include "kit/paths.h"
#include "kit/processvalues.h"
#include "report/expression.h"
#include "report/language.h"
#include "report/richtext.h"
#include "report/prepared.h"
#include "xbase/error.h"

namespace report {

namespace {

// Carries a finished message that already names its place. It is unrelated to ExprError, so the
// handlers that add a place to an expression error let it through unchanged.
struct RunError {
    QString message;
};

struct CData;

// When a total starts again: Report at the start of a pass, Page with each sheet, Group when its
// group opens, Run when a walk over its data band begins.
enum class Owner { Report, Page, Group, Run };

// One running total: feed adds to it and an AggNode in some text reads it. Nodes and bands hold
// plain pointers to it, so the engine keeps each slot on the heap.
struct AggSlot {
    Aggregate kind;
    NodePtr arg;
    Owner owner;
    xbase::Decimal sum;
    long long count = 0;
    QString place;
    void reset() {
        sum = {};
        count = 0;
    }
};

class AggNode final : public Node {
public:
    explicit AggNode(const AggSlot* s) : s_(s) {}
    // Gives the total as it stands when the text is laid out: in a header the rows so far, in a
    // footer the finished sum.
    Value eval() const override { return s_->kind == Aggregate::Sum ? Value(s_->sum) : Value(s_->count); }

private:
    const AggSlot* s_;
};

// The field's index is found once at compile time; each eval reads the row the cursor is on then.
// Cursor and index are open to the engine, which fetches the raw key through them.
class FieldNode final : public Node {
public:
    FieldNode(Cursor* c, int i) : cursor(c), index(i) {}
    Value eval() const override { return Value::fromVariant(cursor->value(index)); }
    Cursor* cursor;
    int index;
};

class ValueNode final : public Node {
public:
    ValueNode(const QHash<QString, QVariant>* vars, QString name) : vars_(vars), name_(std::move(name)) {}
    Value eval() const override {
        // The report's own variables come first, under upper-case keys, then the process values.
        // Those are tested again here because they are read at each eval and may have changed
        // since compiling.
        auto it = vars_->constFind(name_.toUpper());
        if (it != vars_->constEnd()) return Value::fromVariant(*it);
        if (!kit::ProcessValues::has(name_)) throw ExprError(tx("expr.unknownValue").arg(name_));
        return Value::fromVariant(kit::ProcessValues::get(name_));
    }

private:
    const QHash<QString, QVariant>* vars_;
    QString name_;
};

class Engine;

class SpecialNode final : public Node {
public:
    SpecialNode(const Engine* e, Special s) : e_(e), s_(s) {}
    Value eval() const override;

private:
    const Engine* e_;
    Special s_;
};

struct CObject {
    const ReportObject* src = nullptr;
    std::vector<TextPart> parts;
    // True for a text without expressions: src->text is printed as it is and parts stays empty.
    bool plain = true;
    NodePtr visible;
    NodePtr expr;
    // Points into the engine's styles_. The prepared report holds shares of the same styles, so
    // its items stay valid after the engine is gone.
    const ItemStyle* style = nullptr;
    std::shared_ptr<const QImage> image;  // a picture from a fixed file
    QString fixedFile;                     // a rich text's fixed file, found
    QString place;
};

struct CBand {
    const Band* src = nullptr;
    NodePtr visible;
    std::vector<CObject> objects;
    QString place;
};

struct CGroup {
    const Group* src = nullptr;
    NodePtr condition;
    std::optional<CBand> header, footer;
    // The condition's value on the row that opened the group; a later row with another value
    // closes it.
    Value current;
    std::vector<AggSlot*> groupSlots;  // reset when the group starts
};

struct CData {
    const DataBand* src = nullptr;
    Cursor* cursor = nullptr;
    NodePtr filter, key;
    // Set when the key is a bare field and points into `key`. Such a key can be taken as the table
    // stores it, padding included.
    const FieldNode* keyField = nullptr;
    CBand band;
    std::vector<CGroup> groups;
    std::vector<std::unique_ptr<CData>> details;
    std::optional<CBand> footer;
    std::vector<AggSlot*> feeds;     // totals this band's rows add to
    std::vector<AggSlot*> runSlots;  // reset when a run over the band starts
    // Rows that passed the filter in the current run, the present one included.
    int line = 0;
};

struct CPage {
    const Page* src = nullptr;
    std::optional<CBand> title, header, summary, footer;
    // The template keeps the overlay as a bare list of objects. This band wraps them so that they
    // compile and lay out like any other; `overlay` points at it.
    Band overlaySrc;
    std::optional<CBand> overlay;
    std::vector<std::unique_ptr<CData>> data;
    std::shared_ptr<const QImage> background;
};

struct CRelation {
    Cursor* parent;
    int field;
    Cursor* child;
    QString order;
};

// What one band's objects look like once laid out, from the band's top.
struct Placed {
    std::vector<PreparedItem> items;
    double height = 0;
};

// Decides whether a row still belongs to a group. Trailing blanks do not count, so "ROMA  " equals
// "ROMA", and a null is compared with a text through its text(). Values of different kinds, such
// as a number and a date, differ.
bool sameValue(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) return a.number() == b.number();
    if (a.isDate() && b.isDate()) return a.date() == b.date();
    if (a.isLogical() && b.isLogical()) return a.logical() == b.logical();
    if (a.isArray() || b.isArray()) return a.display() == b.display();
    if ((a.isText() || a.isNull()) && (b.isText() || b.isNull())) {
        QString x = a.text(), y = b.text();
        while (x.endsWith(QLatin1Char(' '))) x.chop(1);
        while (y.endsWith(QLatin1Char(' '))) y.chop(1);
        return x == y;
    }
    return false;
}

// Builds a key when no raw field value is at hand. A text goes in without padding, unlike the one
// rawValue gives.
xbase::Value toEngineValue(const Value& v) {
    if (v.isNumber()) return v.number();
    if (v.isDate()) return kit::toXDate(v.date());
    if (v.isLogical()) return v.logical();
    return kit::toTable(v.isText() ? v.text() : v.display());
}

QString resolveFile(const QString& path) {
    QString s = path.trimmed();
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (s.isEmpty()) return {};
    // The colon test catches "C:/Logo/a.bmp" on platforms where a drive letter does not make a
    // path absolute.
    if (QFileInfo(s).isAbsolute() || (s.size() > 1 && s.at(1) == QLatin1Char(':'))) {
        // A stored picture path (no drive letter, any letter case), else one under the program folder.
        const QString stored = kit::StoredFilePath(s);
        if (QFileInfo::exists(stored)) return stored;
        const QString under = kit::ResolvePath(kit::WithoutDrive(s).mid(1));
        // When neither place has the file the stored path is returned, and a picture then simply
        // comes out without an image.
        return QFileInfo::exists(under) ? under : stored;
    }
    return kit::ResolvePath(s);
}

class Engine final : public Scope {
public:
    // Keeps references to all three arguments; they must outlive the engine.
    Engine(const Template& t, const std::vector<NamedCursor>& ds, const QHash<QString, QVariant>& vars)
        : t_(t), ds_(ds), vars_(vars) {}

    std::function<void(int)> progress;

    void compile() {
        // The skeleton first, so that totals can name any data band.
        for (const Page& p : t_.pages) {
            // Pages live on the heap because bands, groups and contexts are pointed at while the
            // list still grows.
            auto cp = std::make_unique<CPage>();
            cp->src = &p;
            for (const DataBand& d : p.data) cp->data.push_back(skeleton(d));
            pages_.push_back(std::move(cp));
        }
        for (const Relation& r : t_.relations) {
            // Both ends of a relation must be open even if no band prints them, since the child
            // seeks each time the parent moves.
            Cursor* parent = requireCursor(r.parent);
            Cursor* child = requireCursor(r.child);
            const int f = parent->fieldIndex(r.field);
            if (f < 0) throw RunError{tx("expr.unknownField").arg(r.parent, r.field)};
            relations_.push_back({parent, f, child, r.order});
        }
        for (auto& cp : pages_) compilePage(*cp);
    }

    PreparedReport run() {
        runPass();
        if (usesTotalPages_) {
            // During the first pass the total reads 0. If that pass makes 7 sheets, the second one
            // prints 7.
            totalPages_ = static_cast<int>(out_.pages.size());
            runPass();
        }
        return std::move(out_);
    }

    // --- Scope
    bool isDataSet(const QString& name) const override { return findCursor(name) != nullptr; }
    NodePtr field(const QString& dataSet, const QString& field) override {
        Cursor* c = findCursor(dataSet);
        if (!c) throw ExprError(tx("expr.unknownDataSet").arg(dataSet));
        // A closed data set is not a mistake in the expression, so this leaves as a finished
        // RunError; unknown names go out as ExprError and get their place added by the caller.
        if (!c->available()) throw RunError{tx("engine.noDataSet").arg(dataSet)};
        const int i = c->fieldIndex(field);
        if (i < 0) throw ExprError(tx("expr.unknownField").arg(dataSet, field));
        return std::make_unique<FieldNode>(c, i);
    }
    NodePtr value(const QString& name) override {
        // An unknown name stops the report at compile time, before any row is read. The node still
        // looks the value up at each eval.
        if (!vars_.contains(name.toUpper()) && !kit::ProcessValues::has(name))
            throw ExprError(tx("expr.unknownValue").arg(name));
        return std::make_unique<ValueNode>(&vars_, name);
    }
    NodePtr aggregate(Aggregate kind, NodePtr arg, const QString& band) override {
        // The rows come from the named band, or else from the band of the present context. The
        // owner set below depends on where the expression stands instead: a sum in a group footer
        // adds its data band's rows and starts again with each group.
        CData* d = band.isEmpty() ? ctxBand_ : findBand(band);
        if (!d) throw ExprError(band.isEmpty() ? tx("expr.noDataBand") : tx("expr.unknownBand").arg(band));
        auto slot = std::make_unique<AggSlot>();
        slot->kind = kind;
        slot->arg = std::move(arg);
        slot->owner = ctxOwner_;
        AggSlot* s = slot.get();
        slots_.push_back(std::move(slot));
        d->feeds.push_back(s);
        if (ctxOwner_ == Owner::Group) ctxGroup_->groupSlots.push_back(s);
        if (ctxOwner_ == Owner::Run) ctxRun_->runSlots.push_back(s);
        return std::make_unique<AggNode>(s);
    }
    NodePtr special(Special which) override {
        // Noted while parsing, so run knows before the first pass that a second will follow.
        if (which == Special::TotalPages) usesTotalPages_ = true;
        return std::make_unique<SpecialNode>(this, which);
    }

    Value specialValue(Special s) const {
        switch (s) {
            case Special::Page: return static_cast<long long>(pageNo_);
            case Special::TotalPages: return static_cast<long long>(totalPages_);
            // The innermost running band counts: on row 1 of a detail under master row 3 this is
            // 1. Outside a data band, as in a title, it is 0.
            case Special::Line: return static_cast<long long>(active_.empty() ? 0 : active_.back()->line);
        }
        return {};
    }

private:
    // ------------------------------------------------------------ compiling

    Cursor* findCursor(const QString& name) const {
        for (const NamedCursor& n : ds_)
            if (n.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return n.cursor;
        return nullptr;
    }
    Cursor* requireCursor(const QString& name) const {
        Cursor* c = findCursor(name);
        if (!c || !c->available()) throw RunError{tx("engine.noDataSet").arg(name)};
        return c;
    }

    std::unique_ptr<CData> skeleton(const DataBand& d) {
        auto c = std::make_unique<CData>();
        c->src = &d;
        c->cursor = requireCursor(d.dataSet);
        // Sized once, here: pointers to these groups are kept later, and another resize would
        // break them.
        c->groups.resize(d.groups.size());
        for (size_t i = 0; i < d.groups.size(); ++i) c->groups[i].src = &d.groups[i];
        for (const DataBand& det : d.details) c->details.push_back(skeleton(det));
        return c;
    }

    // Searches depth first over all pages, so a total may add up a band of another page. With
    // duplicate names the first one found wins.
    CData* findBand(const QString& name) {
        std::function<CData*(CData&)> walk = [&](CData& d) -> CData* {
            if (d.src->name.compare(name, Qt::CaseInsensitive) == 0) return &d;
            for (auto& det : d.details)
                if (CData* f = walk(*det)) return f;
            return nullptr;
        };
        for (auto& cp : pages_)
            for (auto& d : cp->data)
                if (CData* f = walk(*d)) return f;
        return nullptr;
    }

    NodePtr compileExpr(const QString& text, const QString& place) {
        try {
            return parseExpression(text, *this);
        } catch (const ExprError& e) {
            throw RunError{tx("engine.expression").arg(place, text, e.message())};
        }
    }

    const ItemStyle* styleOf(const ReportObject& o) {
        auto s = std::make_shared<ItemStyle>();
        QFont f(o.font.family);
        f.setPointSizeF(o.font.size);
        f.setBold(o.font.bold);
        f.setItalic(o.font.italic);
        f.setUnderline(o.font.underline);
        // Metrics that scale with the device, and no ligatures: the PDF's
        // text must read back as it was written ("ffi" stays three letters).
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setStyleStrategy(QFont::PreferNoShaping);
        s->font = f;
        // Measured once for each style; layout multiplies it by the number of lines.
        s->lineHeight = lineHeightOf(f);
        s->color = o.color;
        s->fill = o.fill;
        s->frameLeft = o.frameLeft;
        s->frameTop = o.frameTop;
        s->frameRight = o.frameRight;
        s->frameBottom = o.frameBottom;
        s->frameWidth = o.frameWidth;
        s->frameColor = o.frameColor;
        s->align = o.align;
        s->valign = o.valign;
        s->padding = o.padding;
        s->lineWidth = o.lineWidth;
        s->radius = o.radius;
        s->keepAspect = o.keepAspect;
        s->center = o.center;
        styles_.push_back(s);
        return s.get();
    }

    void compileObject(CObject& c, const ReportObject& o, const QString& bandPlace) {
        c.src = &o;
        c.place = o.name.isEmpty() ? bandPlace : bandPlace + QStringLiteral(", ") + o.name;
        c.style = styleOf(o);
        // A blank condition leaves c.visible null, which visible() takes as true.
        if (!o.visible.trimmed().isEmpty()) c.visible = compileExpr(o.visible, c.place);
        switch (o.kind) {
            case ObjectKind::Text:
                if (hasExpressions(o.text)) {
                    c.plain = false;
                    try {
                        c.parts = parseText(o.text, *this);
                    } catch (const ExprError& e) {
                        throw RunError{tx("engine.text").arg(c.place, e.message())};
                    }
                }
                break;
            case ObjectKind::Picture:
                // A picture chosen by an expression is loaded row by row during layout; a fixed
                // one is loaded here, once.
                if (!o.expr.trimmed().isEmpty()) c.expr = compileExpr(o.expr, c.place);
                else c.image = image(o.file);
                break;
            case ObjectKind::RichText:
                if (!o.expr.trimmed().isEmpty()) c.expr = compileExpr(o.expr, c.place);
                else c.fixedFile = resolveFile(o.file);
                break;
            case ObjectKind::Line:
            case ObjectKind::Rect:
                break;
        }
    }

    void compileBand(CBand& c, const Band& b, const QString& place, bool named = true) {
        c.src = &b;
        c.place = !named || b.name.isEmpty() ? place : place + QStringLiteral(" ") + b.name;
        if (!b.visible.trimmed().isEmpty()) c.visible = compileExpr(b.visible, c.place);
        c.objects.resize(b.objects.size());
        for (size_t i = 0; i < b.objects.size(); ++i) compileObject(c.objects[i], b.objects[i], c.place);
    }

    // Totals compiled inside `fn` belong to `owner` and add up `band`'s rows.
    void withContext(Owner owner, CGroup* group, CData* band, const std::function<void()>& fn) {
        // Kept and put back so that contexts can nest.
        const Owner o = ctxOwner_;
        CGroup* g = ctxGroup_;
        CData* r = ctxRun_;
        CData* b = ctxBand_;
        ctxOwner_ = owner;
        ctxGroup_ = group;
        ctxRun_ = owner == Owner::Run ? band : nullptr;
        ctxBand_ = band;
        fn();
        ctxOwner_ = o;
        ctxGroup_ = g;
        ctxRun_ = r;
        ctxBand_ = b;
    }

    void compileData(CData& d) {
        const QString place = tx("band.data").arg(d.src->name.isEmpty() ? d.src->dataSet : d.src->name);
        // Totals in the filter, the band and its footer start again with each run. In a detail
        // that means once for each master row.
        withContext(Owner::Run, nullptr, &d, [&] {
            if (!d.src->filter.trimmed().isEmpty()) d.filter = compileExpr(d.src->filter, place);
            compileBand(d.band, *d.src, place, false);
            if (d.src->footer) {
                d.footer.emplace();
                compileBand(*d.footer, *d.src->footer, tx("band.dataFooter").arg(d.src->dataSet));
            }
        });
        // Compiled outside withContext: a key is worked out before its band has a row, so a total
        // in it must name its band.
        if (!d.src->key.trimmed().isEmpty()) {
            d.key = compileExpr(d.src->key, place);
            d.keyField = dynamic_cast<const FieldNode*>(d.key.get());
        }
        for (CGroup& g : d.groups) {
            withContext(Owner::Group, &g, &d, [&] {
                g.condition = compileExpr(g.src->condition, tx("band.group"));
                if (g.src->header) {
                    g.header.emplace();
                    compileBand(*g.header, *g.src->header, tx("band.groupHeader"));
                }
                if (g.src->footer) {
                    g.footer.emplace();
                    compileBand(*g.footer, *g.src->footer, tx("band.groupFooter"));
                }
            });
        }
        for (auto& det : d.details) compileData(*det);
    }

    void compilePage(CPage& cp) {
        const Page& p = *cp.src;
        // Totals on the page's own bands that name no band add up this one. On a page without data
        // bands it is null, and such a total is an error.
        CData* first = cp.data.empty() ? nullptr : cp.data.front().get();
        if (!p.background.isEmpty()) cp.background = image(p.background);
        // Totals in the title and summary run through the whole pass. Those in the header, footer
        // and overlay below start again on each sheet.
        withContext(Owner::Report, nullptr, first, [&] {
            if (p.title) compileBand(cp.title.emplace(), *p.title, tx("band.title"));
            if (p.summary) compileBand(cp.summary.emplace(), *p.summary, tx("band.summary"));
        });
        withContext(Owner::Page, nullptr, first, [&] {
            if (p.header) compileBand(cp.header.emplace(), *p.header, tx("band.header"));
            if (p.footer) compileBand(cp.footer.emplace(), *p.footer, tx("band.footer"));
            if (!p.overlay.empty()) {
                cp.overlaySrc.objects = p.overlay;
                compileBand(cp.overlay.emplace(), cp.overlaySrc, tx("band.overlay"));
            }
        });
        for (auto& d : cp.data) compileData(*d);
    }

    std::shared_ptr<const QImage> image(const QString& path) {
        const QString file = resolveFile(path);
        if (file.isEmpty()) return nullptr;
        auto it = images_.find(file);
        if (it != images_.end()) return it->second;
        std::shared_ptr<const QImage> img;
        QImage i(file);
        // A file that cannot be read is remembered as null too, so it is tried once and not for
        // every row.
        if (!i.isNull()) img = std::make_shared<const QImage>(std::move(i));
        images_.emplace(file, img);
        return img;
    }

    // A rich text laid out for a width, kept for the run: a report shows
    // the same file in every row, and prepares twice for its page count.
    std::shared_ptr<const RichDoc> richText(const QString& file, double width) {
        // The width is rounded to hundredths, so 180.004 and 180.0 share one layout under the key
        // 18000.
        const auto key = std::make_pair(file, std::lround(width * 100));
        auto it = texts_.find(key);
        if (it != texts_.end()) return it->second;
        auto d = layoutRichText(file, width);
        texts_.emplace(key, d);
        return d;
    }

    // ------------------------------------------------------------ laying out

    bool visible(const NodePtr& cond, const QString& place) {
        if (!cond) return true;
        try {
            return cond->eval().logical();
        } catch (const ExprError& e) {
            throw RunError{tx("engine.evaluate").arg(place, e.message())};
        }
    }

    Value eval(const NodePtr& n, const QString& place) {
        try {
            return n->eval();
        } catch (const ExprError& e) {
            throw RunError{tx("engine.evaluate").arg(place, e.message())};
        }
    }

    QString textOf(const CObject& o) {
        if (o.plain) return o.src->text;
        QString s;
        for (const TextPart& part : o.parts) {
            if (!part.expr) {
                s += part.literal;
                continue;
            }
            try {
                const Value v = part.expr->eval();
                // The object's picture formats numbers; other values get their default display.
                s += v.display(v.isNumber() ? o.src->picture : QString());
            } catch (const ExprError& e) {
                throw RunError{tx("engine.evaluate").arg(o.place, QStringLiteral("[%1] ").arg(part.source) +
                                                                      e.message())};
            }
        }
        return s;
    }

    // Works out where a band's objects go, measured from the band's top, without touching the
    // sheet. It can therefore be called again after a sheet change, when page numbers and page
    // totals read differently.
    Placed layout(const CBand& b) {
        struct Laid {
            const CObject* o;
            PreparedItem item;
            double grow = 0;
            double shift = 0;
        };
        std::vector<Laid> laid;
        laid.reserve(b.objects.size());
        for (const CObject& o : b.objects) {
            // A hidden object drops out here, so it neither stretches the band nor pushes others
            // down.
            if (!visible(o.visible, o.place)) continue;
            const ReportObject& src = *o.src;
            Laid l{&o, {}, 0, 0};
            l.item.rect = src.rect;
            l.item.style = o.style;
            switch (src.kind) {
                case ObjectKind::RichText: {
                    l.item.kind = ItemKind::RichText;
                    const ItemStyle& st = *o.style;
                    const QString file = o.expr ? resolveFile(eval(o.expr, o.place).display()) : o.fixedFile;
                    l.item.rich = richText(file, std::max(1.0, src.rect.width() - 2 * st.padding));
                    const double need = l.item.rich->height + 2 * st.padding;
                    double shown = src.rect.height() - 2 * st.padding;
                    // Both the object and its band must allow stretching. In a box 20 high with
                    // padding 1, a text 50 high needs 52 and grows by 32.
                    if (src.stretch && b.src->stretch && need > src.rect.height() + 1e-6) {
                        l.grow = need - src.rect.height();
                        l.item.rect.setHeight(need);
                        shown = l.item.rich->height;
                    }
                    l.item.lines = richLines(*l.item.rich, 0, shown);
                    break;
                }
                case ObjectKind::Text: {
                    l.item.kind = ItemKind::Text;
                    const QString text = textOf(o);
                    const ItemStyle& st = *o.style;
                    const double inner = src.rect.width() - 2 * st.padding;
                    l.item.lines = breakLines(text, st.font, inner, src.wrap);
                    const double need = static_cast<double>(l.item.lines.size()) * st.lineHeight + 2 * st.padding;
                    if (src.stretch && b.src->stretch && need > src.rect.height() + 1e-6) {
                        l.grow = need - src.rect.height();
                        l.item.rect.setHeight(need);
                    } else {
                        // A box that does not stretch keeps the whole lines that fit, and at least
                        // one. Height 10, padding 1 and line height 4 give 8 / 4 = 2 lines; the
                        // small addition keeps an exact fit from being rounded down to 1.
                        const auto fit = static_cast<qsizetype>(
                            std::max(1.0, std::floor((src.rect.height() - 2 * st.padding) / st.lineHeight + 1e-6)));
                        if (l.item.lines.size() > fit) l.item.lines = l.item.lines.mid(0, fit);
                    }
                    break;
                }
                case ObjectKind::Line:
                    l.item.kind = ItemKind::Line;
                    break;
                case ObjectKind::Rect:
                    l.item.kind = ItemKind::Rect;
                    break;
                case ObjectKind::Picture:
                    l.item.kind = ItemKind::Image;
                    l.item.image = o.expr ? image(eval(o.expr, o.place).display()) : o.image;
                    break;
            }
            laid.push_back(std::move(l));
        }

        // Objects below a stretched one move down with it.
        std::vector<size_t> byTop(laid.size());
        for (size_t i = 0; i < laid.size(); ++i) byTop[i] = i;
        // Goes through the original tops from high to low on the sheet, so a shift is final before
        // objects further down use it. Only indices are sorted: the items keep their template
        // order, in which they reach the sheet.
        std::stable_sort(byTop.begin(), byTop.end(),
                         [&](size_t a, size_t c) { return laid[a].o->src->rect.top() < laid[c].o->src->rect.top(); });
        bool grew = false;
        for (const Laid& l : laid) grew = grew || l.grow > 0;
        if (grew) {
            for (size_t k = 0; k < byTop.size(); ++k) {
                Laid& j = laid[byTop[k]];
                const QRectF rj = j.o->src->rect;
                for (size_t m = 0; m < k; ++m) {
                    const Laid& i = laid[byTop[m]];
                    const QRectF ri = i.o->src->rect;
                    // Judged on the template's positions, not the moved ones. Edges that merely
                    // touch count as below, but not as overlapping sideways.
                    const bool below = ri.bottom() <= rj.top() + 0.01;
                    const bool overlap = ri.left() < rj.right() - 0.01 && rj.left() < ri.right() - 0.01;
                    // The largest push counts, not the sum, because i.shift already carries what
                    // lies above. If A grows 10 and B under it grows 5, B moves 10 and C under
                    // both moves max(10, 15) = 15.
                    if (below && overlap) j.shift = std::max(j.shift, i.shift + i.grow);
                }
                j.item.rect.translate(0, j.shift);
            }
        }

        Placed p;
        p.height = b.src->height;
        // A stretching band reaches down to its lowest object but does not shrink below its
        // declared height.
        if (b.src->stretch)
            for (const Laid& l : laid) p.height = std::max(p.height, l.item.rect.bottom());
        p.items.reserve(laid.size());
        const double growth = p.height - b.src->height;
        for (Laid& l : laid) {
            // Moves the object by the band's full growth, less what it has already moved: growth
            // 12 after a shift of 5 leaves 7.
            if (l.o->src->atBottom && growth > 0) l.item.rect.translate(0, growth - l.shift);
            // Waits until the band's height is final, so that a frame or vertical line spans all
            // of it.
            if (l.o->src->fitBand) l.item.rect.setBottom(p.height);
            p.items.push_back(std::move(l.item));
        }
        return p;
    }

    // Moves the items out of `p`; a band placed again has to be laid out again.
    void put(Placed& p, double x, double y) {
        for (PreparedItem& it : p.items) {
            it.rect.translate(x, y);
            sheet_->items.push_back(std::move(it));
        }
    }

    double left() const { return cp_->src->margins.left(); }

    // Places a band at the current position, starting a new sheet when it
    // does not fit (unless the sheet has nothing but its header yet).
    bool placeBand(const CBand& b, const std::function<void()>& beforePlace = {}) {
        if (!visible(b.visible, b.place)) return false;
        Placed p = layout(b);
        if (y_ + p.height > limit_ + 1e-6) {
            // Tested before the sheet change: a long rich text fills the rest of this sheet first.
            if (runsOver(p)) {
                if (beforePlace) beforePlace();
                placeRunningOver(p);
                return true;
            }
            // On a sheet with nothing but headers a new one would offer no more room, so the band
            // is placed there although it runs past the limit.
            if (y_ > bodyTop_ + 1e-6) {
                newSheet();
                // The new sheet changes the page number and resets the page totals, so texts and
                // even the height may differ.
                p = layout(b);
            }
        }
        // Runs once the sheet is settled, so a row's page totals go to the sheet the row is
        // printed on.
        if (beforePlace) beforePlace();
        put(p, left(), y_);
        y_ += p.height;
        return true;
    }

    // The band's stretched rich text, when it has one that may run over.
    static PreparedItem* runningItem(Placed& p) {
        // A box at least as high as its whole text qualifies. One cut to its declared height does
        // not: its text ends there.
        for (PreparedItem& it : p.items)
            if (it.kind == ItemKind::RichText && it.rich &&
                it.rect.height() - 2 * it.style->padding >= it.rich->height - 1e-6 && it.rich->height > 0)
                return &it;
        return nullptr;
    }
    static bool runsOver(Placed& p) { return runningItem(p) != nullptr; }

    // A band whose rich text does not fit: the text goes on from sheet to
    // sheet, cut between lines; what lay below it follows its last part.
    void placeRunningOver(Placed& p) {
        PreparedItem* r = runningItem(p);
        const double pad = r->style->padding;
        const double fullBottom = r->rect.bottom();
        const double total = r->rich->height;
        std::vector<PreparedItem> below;
        std::vector<PreparedItem> here;
        for (PreparedItem& it : p.items) {
            // What starts at or under the text's full bottom waits for the last part; everything
            // else stays beside its first part.
            if (&it != r && it.rect.top() >= fullBottom - 1e-6) below.push_back(std::move(it));
            else if (&it != r) here.push_back(std::move(it));
        }
        PreparedItem part = std::move(*r);
        const double top = part.rect.top();
        // The room left for text: with limit 280, y 200, top 5 and padding 1 that is 280 - 200 - 5
        // - 2 = 73.
        double cut = richCut(*part.rich, 0, limit_ - y_ - top - 2 * pad);
        if (cut <= 0 && y_ > bodyTop_ + 1e-6) {
            newSheet();
            cut = richCut(*part.rich, 0, limit_ - y_ - top - 2 * pad);
        }
        // No line fits even now, so the text is cut at the sheet's end, at least 1 down, to make
        // sure the loop below advances.
        if (cut <= 0) cut = std::min(total, std::max(1.0, limit_ - y_ - top - 2 * pad));
        auto slice = [&](double from, double to, double x, double y) {
            PreparedItem it = part;
            // Tells where in the whole text this slice begins; the rectangle is just as high as
            // the slice and its padding.
            it.richFrom = from;
            it.rect = QRectF(it.rect.left() + x, y, it.rect.width(), to - from + 2 * pad);
            it.lines = richLines(*it.rich, from, to);
            sheet_->items.push_back(std::move(it));
        };
        for (PreparedItem& it : here) {
            it.rect.translate(left(), y_);
            sheet_->items.push_back(std::move(it));
        }
        slice(0, cut, left(), y_ + top);
        double yEnd = y_ + top + cut + 2 * pad;
        double from = cut;
        while (from < total - 1e-6) {
            newSheet();
            // Further parts start right under the headers, without the text's offset in its band.
            // A text of 500 cut at 73 with 250 free on each sheet runs 73, 323, 500.
            const double room = std::max(1.0, limit_ - y_ - 2 * pad);
            double to = richCut(*part.rich, from, from + room);
            if (to <= from + 1e-6) to = std::min(total, from + room);
            slice(from, to, left(), y_);
            yEnd = y_ + to - from + 2 * pad;
            from = to;
        }
        for (PreparedItem& it : below) {
            // Keeps the distance to the text: an object that lay 3 below its full bottom lands 3
            // below the last part.
            it.rect.translate(left(), yEnd - fullBottom);
            sheet_->items.push_back(std::move(it));
        }
        y_ = yEnd + (p.height - fullBottom);
    }

    void resetPageSlots() {
        for (auto& s : slots_)
            if (s->owner == Owner::Page) s->reset();
    }
    void resetSlots(const std::vector<AggSlot*>& list) {
        for (AggSlot* s : list) s->reset();
    }

    // Called twice for a row: once for the page totals, when its sheet is known, and once for all
    // the others. The cursor must stand on that row, since the summed expression is evaluated
    // here.
    void feed(const CData& d, bool pageSlots) {
        for (AggSlot* s : d.feeds) {
            if ((s->owner == Owner::Page) != pageSlots) continue;
            ++s->count;
            if (s->kind == Aggregate::Sum) s->sum += eval(s->arg, d.band.place).number();
        }
    }

    void startSheet() {
        ++pageNo_;
        out_.pages.emplace_back();
        // Taken again for each sheet, as adding a page may move the earlier ones.
        sheet_ = &out_.pages.back();
        const Page& p = *cp_->src;
        sheet_->size = p.sheetSize();
        sheet_->margins = p.margins;
        sheet_->background = cp_->background;
        y_ = p.margins.top();
        bodyTop_ = y_;
        const double footer = cp_->footer ? cp_->footer->src->height : 0;
        // The footer's declared height stays reserved even where it is hidden: 297 less a margin
        // of 10 and a footer of 15 gives 272.
        limit_ = sheet_->size.height() - p.margins.bottom() - footer;
        resetPageSlots();
    }

    void finishSheet() {
        const Page& p = *cp_->src;
        // Laid out when the sheet closes, so its page totals hold the rows placed on it. It goes
        // at limit_, however far down the body came.
        if (cp_->footer && visible(cp_->footer->visible, cp_->footer->place)) {
            Placed f = layout(*cp_->footer);
            put(f, left(), limit_);
        }
        if (cp_->overlay) {
            // Beneath everything else on the sheet.
            Placed o = layout(*cp_->overlay);
            for (PreparedItem& it : o.items) it.rect.translate(p.margins.left(), p.margins.top());
            sheet_->items.insert(sheet_->items.begin(), std::make_move_iterator(o.items.begin()),
                                 std::make_move_iterator(o.items.end()));
        }
    }

    void pageHeader() {
        if (cp_->header) placeBand(*cp_->header);
    }

    // The order matters: the old sheet's footer needs the page totals that startSheet then resets.
    // Headers of open groups follow from the outermost in, those of enclosing bands included, and
    // bodyTop_ is set last so that a sheet with headers alone still counts as empty.
    void newSheet() {
        finishSheet();
        startSheet();
        pageHeader();
        for (const auto& [g, d] : openGroups_)
            if (g->src->repeatHeader && g->header) placeBand(*g->header);
        bodyTop_ = y_;
    }

    // Must follow every move of a cursor, or looked-up fields keep the previous row's match. It
    // goes on through the child's own relations, so relations must not form a ring.
    void moved(Cursor* c) {
        for (const CRelation& r : relations_) {
            if (r.parent != c) continue;
            std::optional<xbase::Value> k = r.parent->rawValue(r.field);
            const xbase::Value key = k ? *k : toEngineValue(Value::fromVariant(r.parent->value(r.field)));
            // The result is not needed: a parent without a match is no error.
            r.child->seek(key, r.order);
            moved(r.child);
        }
    }

    bool passes(const CData& d) { return !d.filter || visible(d.filter, d.band.place); }

    // Moves to the next row that passes the filter; the number of steps.
    int advance(CData& d) {
        Cursor& c = *d.cursor;
        // Counts the rows the filter skips too, so runData can walk back exactly: two skipped rows
        // before the next good one make 3.
        int steps = 0;
        do {
            c.next();
            moved(&c);
            ++steps;
        } while (!c.eof() && !passes(d));
        return steps;
    }

    void runData(CData& d) {
        Cursor& c = *d.cursor;
        if (d.key) {
            std::optional<xbase::Value> raw;
            // For a detail this reads the master's current row, so the master must not move until
            // the detail is done.
            if (d.keyField) raw = d.keyField->cursor->rawValue(d.keyField->index);
            const xbase::Value key = raw ? *raw : toEngineValue(eval(d.key, d.band.place));
            // An error, because without the limit every master row would print all the detail's
            // rows.
            if (!c.setScope(key, d.src->order)) throw RunError{tx("engine.noScope").arg(d.src->dataSet)};
        }
        active_.push_back(&d);
        resetSlots(d.runSlots);
        d.line = 0;
        c.first();
        moved(&c);
        while (!c.eof() && !passes(d)) {
            c.next();
            moved(&c);
        }
        const size_t n = d.groups.size();
        // The outermost group to open on the coming row: 0 opens all of them, as on the first row,
        // and n none.
        size_t startFrom = 0;
        bool any = false;
        while (!c.eof()) {
            for (size_t i = startFrom; i < n; ++i) {
                CGroup& g = d.groups[i];
                // Without `any` the first group would leave an empty sheet behind. The group is
                // not yet in openGroups_, so the new sheet does not repeat its header.
                if (g.src->newPage && any) newSheet();
                resetSlots(g.groupSlots);
                g.current = eval(g.condition, g.condition ? tx("band.group") : QString());
                openGroups_.emplace_back(&g, &d);
                if (g.header) placeBand(*g.header);
            }
            ++d.line;
            if (d.src->newPage && any) newSheet();
            // Fed before the band is laid out, so a running total printed in the row includes that
            // row.
            feed(d, false);
            // A hidden band returns false without running the callback, so its row is added to the
            // page totals here: hidden rows count as well.
            if (!placeBand(d.band, [&] { feed(d, true); })) feed(d, true);
            for (auto& det : d.details) runData(*det);
            any = true;
            // Reports rows of outermost bands only. In a second pass the number goes on from the
            // first.
            if (progress && active_.size() == 1) progress(++rowsDone_);

            const int steps = advance(d);
            startFrom = n;
            if (n == 0) continue;
            if (c.eof()) {
                startFrom = 0;
            } else {
                for (size_t i = 0; i < n; ++i) {
                    // The outermost change decides: if group 1 of 0 to 2 changes, groups 2 and 1
                    // close and 0 stays open.
                    if (!sameValue(eval(d.groups[i].condition, tx("band.group")), d.groups[i].current)) {
                        startFrom = i;
                        break;
                    }
                }
            }
            if (startFrom == n) continue;
            // Footers show the group's last row: step back to it and return.
            for (int k = 0; k < steps; ++k) {
                c.prior();
                moved(&c);
            }
            // Closes from the innermost outward. A group leaves openGroups_ after its footer, so
            // its repeated header still appears if the footer starts a new sheet.
            for (size_t i = n; i-- > startFrom;) {
                CGroup& g = d.groups[i];
                if (g.footer) placeBand(*g.footer);
                openGroups_.pop_back();
            }
            // Returns to the new group's first row, on which the loop then opens the groups.
            for (int k = 0; k < steps; ++k) {
                c.next();
                moved(&c);
            }
        }
        // Printed for a run without rows too. The cursor is at its end, but the totals and the
        // line count still hold the whole run.
        if (d.footer) placeBand(*d.footer);
        active_.pop_back();
    }

    void runPage(CPage& cp) {
        cp_ = &cp;
        startSheet();
        if (cp.title) placeBand(*cp.title);
        // The page header can be left out of the first sheet; later ones get it from newSheet.
        if (cp.header && cp.src->headerOnFirstPage) placeBand(*cp.header);
        bodyTop_ = y_;
        for (auto& d : cp.data) runData(*d);
        if (cp.summary && visible(cp.summary->visible, cp.summary->place)) {
            if (cp.src->summaryAtBottom) {
                Placed s = layout(*cp.summary);
                // With limit 272 and a summary 40 high the body may reach 232; beyond that the
                // summary takes a new sheet. It is laid out again there, as page values have
                // changed.
                if (y_ > limit_ - s.height + 1e-6) {
                    newSheet();
                    s = layout(*cp.summary);
                }
                put(s, left(), limit_ - s.height);
                y_ = limit_;
            } else {
                placeBand(*cp.summary);
            }
        }
        finishSheet();
    }

    void runPass() {
        // Throws away the first pass's sheets when a second one runs.
        out_ = PreparedReport{};
        out_.styles = styles_;
        pageNo_ = 0;
        openGroups_.clear();
        active_.clear();
        // The one place where totals owned by the report are cleared; without it a second pass
        // would add to the first.
        for (auto& s : slots_) s->reset();
        std::vector<Cursor*> saved;
        for (const NamedCursor& n : ds_) {
            n.cursor->save();
            saved.push_back(n.cursor);
        }
        auto restore = [&] {
            // Restores in reverse order, so saves of a cursor listed twice unwind as they were
            // nested.
            for (auto it = saved.rbegin(); it != saved.rend(); ++it) (*it)->restore();
        };
        try {
            for (auto& cp : pages_) runPage(*cp);
        } catch (...) {
            // An error too must put the form's data sets back on their row, order and scope before
            // it travels on.
            restore();
            throw;
        }
        restore();
    }

    int rowsDone_ = 0;  // rows of the outermost data band, for progress

    const Template& t_;
    const std::vector<NamedCursor>& ds_;
    const QHash<QString, QVariant>& vars_;

    std::vector<std::unique_ptr<CPage>> pages_;
    std::vector<CRelation> relations_;
    std::vector<std::unique_ptr<AggSlot>> slots_;
    std::vector<std::shared_ptr<const ItemStyle>> styles_;
    std::map<QString, std::shared_ptr<const QImage>> images_;
    std::map<std::pair<QString, long>, std::shared_ptr<const RichDoc>> texts_;
    bool usesTotalPages_ = false;

    // compile context
    Owner ctxOwner_ = Owner::Report;
    CGroup* ctxGroup_ = nullptr;
    CData* ctxRun_ = nullptr;
    CData* ctxBand_ = nullptr;

    // pass state
    PreparedReport out_;
    PreparedPage* sheet_ = nullptr;
    CPage* cp_ = nullptr;
    int pageNo_ = 0;
    int totalPages_ = 0;
    // From the sheet's top: where the next band goes, where the body begins below the headers, and
    // where it has to end above the footer.
    double y_ = 0, bodyTop_ = 0, limit_ = 0;
    // The data bands now running, outermost first; its depth tells master rows from detail rows.
    std::vector<CData*> active_;
    std::vector<std::pair<CGroup*, CData*>> openGroups_;
};

Value SpecialNode::eval() const { return e_->specialValue(s_); }

}  // namespace

LayoutResult layoutReport(const Template& tmpl, const std::vector<NamedCursor>& dataSets,
                          const QHash<QString, QVariant>& variables, const std::function<void(int rows)>& progress) {
    LayoutResult r;
    try {
        // A template without pages is refused here, before any cursor is touched.
        if (tmpl.pages.empty()) {
            r.error = tx("engine.noPages");
            return r;
        }
        Engine e(tmpl, dataSets, variables);
        e.progress = progress;
        e.compile();
        // Assigned when both compiling and running succeed; after a failure the report stays empty
        // and error holds the reason.
        r.report = e.run();
    } catch (const RunError& e) {
        r.error = e.message;
    } catch (const ExprError& e) {
        r.error = e.message();
    } catch (const xbase::Error& e) {
        r.error = tx("engine.data").arg(QString::fromStdString(e.what()));
    }
    return r;
}

}  // namespace report
