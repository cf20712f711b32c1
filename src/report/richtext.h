#pragma once
// Rich-text objects show an RTF file. Until the project's RTF reader comes,
// a report shows the file's plain text: paragraphs and characters, without
// fonts, colours or pictures.

#include <QByteArray>
#include <QString>

namespace report {

// The text of an RTF document; bytes that are not RTF are taken as plain
// Windows-1252 text.
QString rtfPlainText(const QByteArray& rtf);

}  // namespace report
