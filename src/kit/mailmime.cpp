// GMime pulls in GLib's gio, whose structs have members named like Qt's
// `signals` keyword: it goes before any Qt header.
#include <gmime/gmime.h>

#include "kit/mailmime.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSysInfo>
#include <mutex>

namespace kit {

namespace {

// Runs g_mime_init once however many threads or calls arrive. BuildMimeMessage, RecipientsText and
// ParseRecipients call it before anything else; the helpers below do not, so a new entry point
// that uses them must call it too.
void initGMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// A GObject reference released at the end of its scope.
template <class T>
class Ref {
public:
    // Takes over the reference it is given and adds none. Wrap only objects this code owns, such
    // as the result of a `_new` call; a pointer borrowed from another object would be released
    // once too often.
    explicit Ref(T* p = nullptr) : p_(p) {}
    ~Ref() {
        if (p_) g_object_unref(p_);
    }
    // A copy would release the same reference a second time.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return p_; }
    operator T*() const { return p_; }

private:
    T* p_;
};

// Line breaks would start new headers: they become blanks.
}  // namespace

QString MailHeaderText(QString text) {
    // The pair goes first, so that "a\r\nb" becomes "a b" with one blank; replacing the single
    // characters first would leave two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

namespace {

// Whatever is not Cc counts as To, Bcc included, so a blind copy must be filtered out before this
// is called, as BuildMimeMessage does.
GMimeAddressType addressType(MailRecipient::Kind kind) {
    return kind == MailRecipient::Cc ? GMIME_ADDRESS_TYPE_CC : GMIME_ADDRESS_TYPE_TO;
}

// Cleans both texts before GMime sees them, so a line break typed in a name or an address cannot
// reach a header.
void addMailbox(InternetAddressList* list, const QString& name, const QString& address) {
    const QByteArray n = MailHeaderText(name).trimmed().toUtf8();
    const QByteArray a = MailHeaderText(address).trimmed().toUtf8();
    InternetAddress* box = internet_address_mailbox_new(n.constData(), a.constData());
    // Names leave ASCII as UTF-8 encoded words, whatever narrower charset would do.
    internet_address_set_charset(box, "utf-8");
    // The list takes its own reference, so the one from the constructor is dropped right after and
    // the list alone keeps the mailbox alive.
    internet_address_list_add(list, box);
    g_object_unref(box);
}

QString listText(InternetAddressList* list) {
    // FALSE leaves names readable instead of as encoded words, since the user edits this text. The
    // string belongs to the caller: it is copied, then freed with g_free.
    char* text = internet_address_list_to_string(list, nullptr, FALSE);
    const QString out = QString::fromUtf8(text ? text : "");
    g_free(text);
    return out;
}

GMimeDataWrapper* contentOf(const QByteArray& bytes) {
    // The stream copies the bytes, so a caller may pass a temporary, as bodyPart does. The wrapper
    // keeps its own reference to the stream, and the caller owns the wrapper returned.
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    return g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
}

// The body as UTF-8 plain text, LF line ends; quoted-printable when it
// leaves ASCII or has long lines.
GMimeObject* bodyPart(const QString& body) {
    QString text = body;
    // Pairs before lone CRs: "a\r\nb\rc" becomes "a\nb\nc", while the other order would double the
    // first break.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_charset(part, "utf-8");
    Ref<GMimeDataWrapper> content(contentOf(text.toUtf8()));
    g_mime_part_set_content(GMIME_PART(part), content);
    // The encoding is chosen by scanning the content, so this must follow g_mime_part_set_content.
    // The 7-bit constraint asks for a form that passes through servers accepting ASCII only.
    g_mime_part_set_content_encoding(
        GMIME_PART(part), g_mime_part_get_best_content_encoding(GMIME_PART(part), GMIME_ENCODING_CONSTRAINT_7BIT));
    return GMIME_OBJECT(part);
}

// An attachment under its display name, its type guessed from that name.
GMimeObject* attachmentPart(const MailAttachment& a, const QByteArray& bytes) {
    // A blank display name falls back on the file's own name, so the attachment has a name in any
    // case where the path has one.
    const QString shown = MailHeaderText(a.name).trimmed().isEmpty() ? QFileInfo(a.path).fileName() : MailHeaderText(a.name).trimmed();
    // MatchExtension looks at the name alone and opens no file, which matters because `shown` is
    // not a path. "report.pdf" gives "application/pdf", split into "application" and "pdf"; an
    // unknown extension gives application/octet-stream.
    const QStringList type = QMimeDatabase().mimeTypeForFile(shown, QMimeDatabase::MatchExtension).name().split('/');
    const QByteArray major = type.value(0, QStringLiteral("application")).toLatin1();
    const QByteArray minor = type.value(1, QStringLiteral("octet-stream")).toLatin1();
    GMimePart* part = g_mime_part_new_with_type(major.constData(), minor.constData());
    g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    g_mime_part_set_filename(part, shown.toUtf8().constData());
    Ref<GMimeDataWrapper> content(contentOf(bytes));
    g_mime_part_set_content(part, content);
    // Base64 for text types too, so that the file's line ends and bytes arrive unchanged.
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return GMIME_OBJECT(part);
}

// One entry of a typed list: "name <address>", "address", "address (name)".
bool parseOne(const QString& entry, QString* name, QString* address) {
    // Asks for one '@' with something on both sides and no blank, bracket, separator or quote:
    // "a@b" passes, "a", "a@" and "a@b@c" do not. A dot in the domain is not required.
    static const QRegularExpression addressForm(QStringLiteral("^[^@\\s<>,;\"]+@[^@\\s<>,;\"]+$"));
    GMimeParserOptions* options = g_mime_parser_options_new();
    g_mime_parser_options_set_address_compliance_mode(options, GMIME_RFC_COMPLIANCE_STRICT);
    InternetAddressList* list = internet_address_list_parse(options, entry.toUtf8().constData());
    g_mime_parser_options_free(options);
    // GMime returns null when it finds no address at all, so there is nothing to release here.
    if (!list) return false;
    bool ok = internet_address_list_length(list) == 1;
    if (ok) {
        InternetAddress* ia = internet_address_list_get_address(list, 0);
        // A group is an address to GMime as well, but it has no mailbox address to read, so it is
        // refused before the cast.
        ok = INTERNET_ADDRESS_IS_MAILBOX(ia);
        if (ok) {
            const char* n = internet_address_get_name(ia);
            *name = QString::fromUtf8(n ? n : "");
            *address = QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia)));
            // The parser may accept forms that the pattern refuses, so the pattern decides. By now
            // `name` and `address` are already written: after a false result the caller must
            // ignore them.
            ok = addressForm.match(*address).hasMatch();
        }
    }
    g_object_unref(list);
    return ok;
}

// The entries of a typed list: split at commas and semicolons that are not
// inside quotes, angle brackets or a comment.
QStringList entries(const QString& text) {
    // `"B, V" <b@v>; c@d` gives two entries: the comma is inside quotes, while the semicolon comes
    // with both depths at zero. Quotes and brackets stay in the entry for parseOne to interpret.
    QStringList out;
    QString current;
    bool quoted = false;
    int angle = 0, comment = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // An escaped character is copied with its backslash and skipped, so `\"` does not end
            // the quoted text.
            if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                current += c;
                current += text[++i];
                continue;
            }
            if (c == QLatin1Char('"')) quoted = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('<')) {
            ++angle;
        } else if (c == QLatin1Char('>')) {
            // Held at zero: after a stray '>' a negative depth would stop later commas from
            // splitting. The same goes for ')' below.
            angle = qMax(0, angle - 1);
        } else if (c == QLatin1Char('(')) {
            ++comment;
        } else if (c == QLatin1Char(')')) {
            comment = qMax(0, comment - 1);
        } else if ((c == QLatin1Char(',') || c == QLatin1Char(';')) && angle == 0 && comment == 0) {
            out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // The last entry has no separator after it. An unclosed quote or bracket brings all the
    // remaining text here as one entry.
    out << current.trimmed();
    // Doubled or trailing separators leave empty entries, which are dropped: "a@b,, c@d;" gives
    // two.
    out.removeAll(QString());
    return out;
}

}  // namespace

QByteArray BuildMimeMessage(const MailMessage& m, QString* error) {
    initGMime();
    // Every attachment read first: one that cannot be read stops the message.
    std::vector<QByteArray> contents;
    for (const MailAttachment& a : m.attachments) {
        QFile f(a.path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error) *error = QStringLiteral("Impossibile leggere l'allegato %1").arg(a.name);
            return {};
        }
        // `contents` runs parallel to `m.attachments`; the parts built further down pair the two
        // by index.
        contents.push_back(f.readAll());
    }

    Ref<GMimeMessage> message(g_mime_message_new(TRUE));
    for (const MailRecipient& r : m.recipients) {
        // A recipient with only a name, which the compose line shows as `Name <>`, is skipped here
        // as well as blind copies.
        if (r.kind == MailRecipient::Bcc || MailHeaderText(r.address).trimmed().isEmpty()) continue;
        // The address list belongs to the message, so it is not wrapped in a Ref.
        addMailbox(g_mime_message_get_addresses(message, addressType(r.kind)), r.name, r.address);
    }
    g_mime_message_set_subject(message, MailHeaderText(m.subject).toUtf8().constData(), "utf-8");
    GDateTime* now = g_date_time_new_now_local();
    g_mime_message_set_date(message, now);
    g_date_time_unref(now);
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    // The host name is the part of the ID after '@'; "localhost" stands in when the machine
    // reports none. The message copies the ID, so it is freed here.
    char* id = g_mime_utils_generate_message_id(host.isEmpty() ? "localhost" : host.constData());
    g_mime_message_set_message_id(message, id);
    g_free(id);

    // Without attachments the text is the whole content; with them it is the first part of a
    // multipart/mixed, followed by the files in list order. The containers take their own
    // references, so each Ref can release its own at the end of its scope.
    Ref<GMimeObject> body(bodyPart(m.body));
    if (m.attachments.empty()) {
        g_mime_message_set_mime_part(message, body);
    } else {
        Ref<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed, body);
        for (size_t i = 0; i < m.attachments.size(); ++i) {
            Ref<GMimeObject> part(attachmentPart(m.attachments[i], contents[i]));
            g_mime_multipart_add(mixed, part);
        }
        g_mime_message_set_mime_part(message, GMIME_OBJECT(mixed.get()));
    }

    Ref<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), nullptr, out);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    // The byte array belongs to the stream, so it is copied into the result before `out` is
    // released on return.
    return QByteArray(reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len));
}

QString RecipientsText(const std::vector<MailRecipient>& recipients, MailRecipient::Kind kind) {
    initGMime();
    InternetAddressList* list = internet_address_list_new();
    for (const MailRecipient& r : recipients) {
        if (r.kind != kind) continue;
        // Only an entry blank in both parts is left out; a name without an address must stay
        // visible for the user to complete.
        if (MailHeaderText(r.name).trimmed().isEmpty() && MailHeaderText(r.address).trimmed().isEmpty()) continue;
        addMailbox(list, r.name, r.address);
    }
    const QString text = listText(list);
    g_object_unref(list);
    return text;
}

bool ParseRecipients(const QString& text, MailRecipient::Kind kind, std::vector<MailRecipient>* out, QString* bad) {
    initGMime();
    // Entries gather here and reach `out` only when all have parsed, which keeps `out` unchanged
    // on failure. They are appended, not assigned: the compose window passes one vector through
    // three calls, for To, Cc and Bcc. Blank text succeeds and adds nothing. `bad` may be null,
    // `out` may not.
    std::vector<MailRecipient> found;
    for (const QString& entry : entries(MailHeaderText(text))) {
        MailRecipient r;
        r.kind = kind;
        if (!parseOne(entry, &r.name, &r.address)) {
            if (bad) *bad = entry;
            return false;
        }
        found.push_back(r);
    }
    out->insert(out->end(), found.begin(), found.end());
    return true;
}

}  // namespace kit
